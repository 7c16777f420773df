// The page made from a table's records in blocks against the page made
// row by row through the browser's columns: the same bytes for every kind
// of field content, code page and date format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/html_table.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::ReadFile;
using testing::Station;

using namespace std::string_literals;

// Every field type, and in them what the record path must hand to the
// general cells or write the same way: code page bytes (NUL, control and
// markup bytes among them), trailing NULs, blanks, deleted records, numbers
// padded, signed, with a decimal comma, too long for a double, as
// asterisks or a negative zero, and dates blank, zero, impossible, at the
// calendar's ends or written with separators.
std::string WriteEveryKindTable(const std::string& dir) {
  std::string path = dir + "/kinds.dbf";
  testing::WriteTestTable(
      path,
      {{"NAME", 'C', 10},
       {"AMOUNT", 'N', 9, 2},
       {"QTY", 'N', 17},
       {"BORN", 'D', 8},
       {"PAID", 'L', 1},
       {"NOTES", 'M', 10},
       {"RAW", 'F', 6, 1},
       {"WIDE", 'D', 10}},
      {
          {{"Smith & Co", "    12.50", "                5", "19840229", "T", "memo", "  1.5", "20240131  "}},
          {{"", "", "", "", "", "", "", ""}, true},
          {{"M\x81ller\x01<b>", "    -3.25", "-0", "00000000", "y", "", "\0\0\0\0\0\0"s, "          "}},
          {{"AB\0C\0\0\0\0\0\0"s, "   -0.00", "      00012", "20230229", "F", "", "abc", "1999123100"}},
          {{"\0\0\0\0\0\0\0\0\0\0"s, "  +5.00  ", "1234567890123456", "00010101", "?", "", "",
            "19991231\0\0"s}},
          {{"\xff\xe9\x7f\x1b\xb0 >>&&", "     1,50", "  12  ", "99991231", "t", "", "", ""}},
          {{"  lead", "     .50", "*****************", "2024-1-1", "N", "", "", ""}, true},
          {{"tail    \0\0"s, "123456.78", "   -123456789012345", "15821010", "Y", "", "", ""}},
          {{"x", "1234567.8", "              -0", "20000229", " ", "", "", ""}},
          {{"z", "   0.00", "0", "        ", "T", "", "", ""}},
      });
  return path;
}

struct PagePair {
  std::string by_rows, by_records;
  int record_path_skips = 0;
};

// The page both ways; the record path is told the columns are the table's
// fields, and counts the browser skips it made (none: it read blocks).
PagePair WriteBothWays(Station& s, const std::string& dir) {
  PagePair pages;
  Browser& browser = s.session().browser();
  EXPECT_TRUE(
      WriteBrowserAsHtml(s.console(), &browser, dir + "/rows.html", "Kinds & <more>", s.table().RecCount()));
  auto skip = browser.skip_rows;
  browser.skip_rows = [&](long n) {
    ++pages.record_path_skips;
    return skip(n);
  };
  EXPECT_TRUE(WriteBrowserAsHtml(s.console(), &browser, dir + "/records.html", "Kinds & <more>",
                                 s.table().RecCount(), s.table()));
  browser.skip_rows = skip;
  pages.by_rows = ReadFile(dir + "/rows.html");
  pages.by_records = ReadFile(dir + "/records.html");
  return pages;
}

TEST(HtmlRecordRowsTest, RecordPagesEqualRowPagesForEveryKindOfContent) {
  const std::string dir = testing::ScratchDir();
  const std::string path = WriteEveryKindTable(dir);
  struct Case {
    const char* code_page;  // as a .cpg file names it; "" keeps the table's own
    const char* date_format;
  };
  for (const Case& c :
       {Case{"", "dd-mm-yyyy"}, Case{"", "dd-mm-yy"}, Case{"1252", "yyyy.mm.dd"},
        Case{"866", "MM/DD/YYYYYY & <y>"}, Case{"UTF-8", "dd-mm-yyyy"}, Case{"850", "d m y"}}) {
    SCOPED_TRACE(std::string(c.code_page) + " " + c.date_format);
    Station s(path);
    if (*c.code_page) {
      std::optional<CodePage> page = CodePageFromCpgText(c.code_page);
      ASSERT_TRUE(page.has_value());
      s.table().OverrideCodePage(*page);
      s.console().SetTextCodePage(*page);
    }
    s.console().settings().date_format = c.date_format;
    s.Start();
    EXPECT_OK(s.table().GoTo(4));
    const PagePair pages = WriteBothWays(s, dir);
    EXPECT_EQ(pages.by_records, pages.by_rows);
    EXPECT_EQ(pages.record_path_skips, 0);
    // Both leave the table on its first record; the page has every record.
    EXPECT_EQ(s.table().RecNo(), 1u);
    size_t rows = 0;
    for (size_t at = pages.by_records.find("</TR>"); at != std::string::npos;
         at = pages.by_records.find("</TR>", at + 1))
      ++rows;
    EXPECT_EQ(rows, 10u);
  }
}

// Columns that show the fields in another order, or only some of them:
// the page follows the columns, as the rows give them, not the records.
TEST(HtmlRecordRowsTest, ColumnsThatAreNotTheFieldsInOrderAreWrittenAsShown) {
  const std::string dir = testing::ScratchDir();
  const std::string path = WriteEveryKindTable(dir);
  for (const std::vector<int>& shown :
       {std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3}, {1, 1, 3, 4, 5, 6, 7, 8}}) {
    Station s(path);
    s.Start();
    s.session().ReplaceBrowser(MainBrowser(s.console(), s.table(), nullptr, shown));
    const PagePair pages = WriteBothWays(s, dir);
    EXPECT_EQ(pages.by_records, pages.by_rows) << shown.size() << " columns, first " << shown[0];
    EXPECT_GT(pages.record_path_skips, 0);
  }
}

// A table of many records: rows from more than one block, and the page
// still the same.
TEST(HtmlRecordRowsTest, RecordPagesSpanBlocks) {
  const std::string dir = testing::ScratchDir();
  std::vector<testing::TestRecord> records;
  for (int i = 0; i < 5000; ++i) {
    const std::string amount = std::to_string(i % 977) + ".25";
    records.push_back({{"name " + std::to_string(i) + "\xe4<", std::string(12 - amount.size(), ' ') + amount,
                        "2024" + std::to_string(10 + i % 3) + std::to_string(10 + i % 19), i % 2 ? "T" : "F"},
                       i % 13 == 0});
  }
  const std::string path = dir + "/many.dbf";
  testing::WriteTestTable(path, {{"NAME", 'C', 200}, {"N", 'N', 12, 2}, {"D", 'D', 8}, {"L", 'L', 1}},
                          records);
  Station s(path);
  s.Start();
  const PagePair pages = WriteBothWays(s, dir);
  EXPECT_EQ(pages.by_records, pages.by_rows);
  EXPECT_EQ(pages.record_path_skips, 0);
  EXPECT_GT(pages.by_records.size(), 5000u * 200u);
}

}  // namespace
}  // namespace quillon
