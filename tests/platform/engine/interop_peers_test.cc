// Our writes read back identically in programs no one here wrote
// (python3-dbfread through dbf-dump, Perl's XBase), and a table with memos
// written by python3-dbf reads correctly in ours.
#include <gtest/gtest.h>

#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/interop_views.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::ShellQuote;

// Edits, appends and marks through the engine, as a user would.
std::string EditedTable(const std::string& dir) {
  // Starts from two builder rows and edits them through the engine: record 1 gets a new name and
  // memo, record 2 is marked deleted, record 3 is appended and filled, and record 4 is appended
  // and left blank. Both tests below expect exactly these four records.
  DbfBuilder b(testing::SampleFields());
  b.Row({"SMITH", "12.50", "T", "20240131", "Paid by cheque"}).Row({"ADAMS", "-3.00", "F", "", ""});
  std::string path = b.WriteTo(dir, "edited");
  auto t = Table::Open(path);
  EXPECT_TRUE(t.ok());
  Table& table = **t;
  EXPECT_OK(table.GoTo(1));
  EXPECT_TRUE(table.FieldPut(1, Value::Character("SMYTHE")).ok());
  // The CR LF inside this memo is why the Perl view splits record 1 across two lines.
  EXPECT_TRUE(table.FieldPut(5, Value::Memo("Paid in cash\r\nthen refunded")).ok());
  EXPECT_OK(table.GoTo(2));
  EXPECT_TRUE(table.Delete().ok());
  EXPECT_TRUE(table.AppendBlank().ok());
  EXPECT_TRUE(table
                  .FieldPut(1, Value::Character("\x8E"
                                                "BERG"))
                  .ok());  // cp437 A-umlaut
  // Both views show 1234.57, so this value is stored rounded to the field's decimals.
  EXPECT_TRUE(table.FieldPut(2, Value::Numeric(1234.567)).ok());
  EXPECT_TRUE(table.FieldPut(3, Value::Logical(false)).ok());
  EXPECT_TRUE(table.FieldPut(4, Value::OfDate(*Date::FromYmd(2000, 2, 29))).ok());
  // This memo is long, so the dbfread check compares only its first bytes.
  EXPECT_TRUE(table.FieldPut(5, Value::Memo(std::string(1500, 'm'))).ok());
  EXPECT_TRUE(table.AppendBlank().ok());  // left blank
  // Releases the locks the edits took before another program reads the file.
  table.UnlockAll();
  return path;
}

TEST(InteropPeers, EditedTableReadsTheSameInDbfread) {
  if (!testing::HavePython3Module("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  std::string path = EditedTable(testing::ScratchDir());
  auto theirs = testing::DbfreadView(path);
  ASSERT_EQ(theirs.status, 0) << theirs.output;
  auto t = Table::Open(path, OpenMode::kReadOnly);
  ASSERT_TRUE(t.ok());
  std::vector<std::string> ours = testing::EngineView(**t);
  EXPECT_EQ(ours, testing::SplitLines(theirs.output));
  // And what they read is what we wrote, not merely what we read back.
  ASSERT_EQ(ours.size(), 4u);
  // Hex-encodes the memo byte by byte, high nibble first, in the lowercase form the dbfread view
  // uses for text. For example, 'P' (0x50) becomes "50" and CR becomes "0d".
  std::string cash = "Paid in cash\r\nthen refunded";
  std::string cash_hex;
  for (unsigned char c : cash) {
    const char* digits = "0123456789abcdef";
    cash_hex += digits[c >> 4];
    cash_hex += digits[c & 15];
  }
  // Each view line reads: record number, deletion mark, name in hex, number, logical, date, memo
  // in hex.
  EXPECT_EQ(ours[0], "1| |534d59544845|12.5|T|20240131|" + cash_hex);
  // A blank date reads as null and an empty memo as an empty field.
  EXPECT_EQ(ours[1], "2|*|4144414d53|-3|F|null|");
  // The first 38 characters run through "6d6d", the first two memo bytes. The full memo would be
  // 3000 hex digits.
  EXPECT_EQ(ours[2].substr(0, 38), "3| |8e42455247|1234.57|F|20000229|6d6d");
  // In the blank appended record the name is empty and the number, logical and date are null.
  EXPECT_EQ(ours[3], "4| ||null|null|null|");
}

TEST(InteropPeers, EditedTableReadsTheSameInPerlXBase) {
  if (!testing::HavePerlXBase()) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  std::string path = EditedTable(testing::ScratchDir());
  auto view = testing::PerlXBaseView(path);
  ASSERT_EQ(view.status, 0) << view.output;
  std::vector<std::string> lines = testing::SplitLines(view.output);
  // The memo's CR LF breaks record 1 after the CR, so four records give five lines.
  ASSERT_EQ(lines.size(), 5u) << view.output;  // the memo holds one line break
  EXPECT_EQ(lines[0], "1|0|SMYTHE|12.5|1|20240131|Paid in cash\r");
  EXPECT_EQ(lines[1], "then refunded");
  // Perl's view prints the deletion flag and logicals as 0/1 and blanks as undef.
  EXPECT_EQ(lines[2], "2|1|ADAMS|-3|0|undef|undef");
  EXPECT_EQ(lines[3],
            "3|0|\x8E"
            "BERG|1234.57|0|20000229|" +
                std::string(1500, 'm'));
  EXPECT_EQ(lines[4], "4|0||undef|undef|undef|undef");
}

TEST(InteropPeers, TableWithMemosWrittenByPythonDbfReadsInOurs) {
  if (!testing::HavePython3Module("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  std::string dir = testing::ScratchDir();
  // Builds a dBase III table with a memo field in python3-dbf and marks the second record deleted,
  // since t[1] is zero-based.
  std::string script =
      "import dbf\n"
      "t = dbf.Table("
      "'" +
      dir +
      "/made.dbf', 'name C(10); notes M; amt N(8,2); due D; ok L', dbf_type='db3')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('abc', 'memo text\\r\\nline two', 1.5, dbf.Date(2024, 1, 2), True))\n"
      "t.append(('second', '', -2.25, None, False))\n"
      "t.append(('third', 'x' * 600, 0, dbf.Date(1999, 12, 31), None))\n"
      "t.append(('fourth', 'last memo', 7, None, True))\n"
      "dbf.delete(t[1])\n"
      "t.close()\n";
  // Merging stderr puts any Python error into the assertion message.
  auto made = testing::RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  auto t = Table::Open(dir + "/made.dbf");
  ASSERT_TRUE(t.ok()) << t.status().message();
  Table& table = **t;
  ASSERT_EQ(table.RecCount(), 4u);
  // The reads start without a positioning call, so they rely on Open leaving the table at record
  // 1. Character values keep their padding to the field width.
  EXPECT_EQ(table.FieldGet(1).text, "abc       ");
  EXPECT_EQ(table.FieldGet(2).text, "memo text\r\nline two");
  EXPECT_DOUBLE_EQ(table.FieldGet(3).number, 1.5);
  EXPECT_EQ(table.FieldGet(4).date, *Date::FromYmd(2024, 1, 2));
  EXPECT_TRUE(table.FieldGet(5).logical);
  EXPECT_OK(table.Skip());
  EXPECT_TRUE(table.Deleted());
  EXPECT_EQ(table.FieldGet(2).text, "");
  EXPECT_DOUBLE_EQ(table.FieldGet(3).number, -2.25);
  // A None date from python3-dbf reads as an empty date.
  EXPECT_TRUE(table.FieldGet(4).date.empty());
  EXPECT_OK(table.Skip());
  EXPECT_EQ(table.FieldGet(2).text, std::string(600, 'x'));
  EXPECT_OK(table.Skip());
  EXPECT_EQ(table.FieldGet(2).text, "last memo");
  // Our memo write after theirs lands past their last memo.
  ASSERT_TRUE(table.FieldPut(2, Value::Memo("ours")).ok());
  EXPECT_OK(table.GoTo(3));
  EXPECT_EQ(table.FieldGet(2).text, std::string(600, 'x'));
  EXPECT_OK(table.GoTo(4));
  EXPECT_EQ(table.FieldGet(2).text, "ours");
}

}  // namespace
}  // namespace quillon
