// Copying records out to SDF, delimited text and a new table: layouts,
// scopes, default names, refusals, failures that leave no file, and a
// table copy read back by two independent readers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/forwarding_env.h"
#include "support/forwarding_file.h"
#include "support/interop_views.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::BlockOk;
using testing::DbfBuilder;
using testing::OpenOk;
using testing::ReadFile;
using testing::RunCommand;
// The people table has odd bytes on purpose: a blank number, "1234.5" with
// one decimal, "y" and "?" logicals, a zero date.
using testing::WritePeopleTable;

CopyResult CopyOk(Table& table, const CopyOptions& options) {
  Result<CopyResult> r = CopyOut(table, options);
  EXPECT_TRUE(r.ok()) << r.status().message();
  return r.ok() ? *r : CopyResult{};
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

TEST(CopyOut, SdfWritesEveryFieldAtItsWidthAndLeavesMemosOut) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/out";
  options.kind = CopyKind::kSdf;
  CopyResult r = CopyOk(*t, options);
  EXPECT_EQ(r.path, dir + "/out.txt");
  EXPECT_EQ(r.records, 5u);
  EXPECT_EQ(ReadFile(dir + "/out.txt"),
            "SMITH        12.50T20240131\r\n"
            "ADAMS        -3.00F        \r\n"
            "JONES         0.00F        \r\n"
            "BROWN      1234.50T19991231\r\n"
            "WHITE         0.00F20000229\r\n");
}

TEST(CopyOut, SdfLineIsRecordLengthMinusOne) {
  std::string dir = testing::ScratchDir();
  DbfBuilder b({{"CODE", 'C', 7},
                {"QTY", 'N', 5},
                {"PRICE", 'N', 12, 3},
                {"OK", 'L', 1},
                {"WHEN", 'D', 8},
                {"LONG", 'C', 300}});
  for (int i = 0; i < 50; ++i) {
    b.Row({"C" + std::to_string(i), std::to_string(i * 7), std::to_string(i) + ".125", i % 2 ? "T" : "F",
           "2001010" + std::to_string(i % 9 + 1), std::string(i * 5, 'x')});
  }
  auto t = OpenOk(b.WriteTo(dir, "items"));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/items.sdf";
  options.kind = CopyKind::kSdf;
  CopyOk(*t, options);
  std::string text = ReadFile(dir + "/items.sdf");
  size_t line_length = t->RecordSize() - 1;
  ASSERT_EQ(text.size(), 50 * (line_length + 2));
  for (size_t at = 0; at < text.size(); at += line_length + 2) {
    EXPECT_EQ(text.substr(at + line_length, 2), "\r\n");
    EXPECT_EQ(text.substr(at, line_length).find('\n'), std::string::npos);
  }
}

TEST(CopyOut, DelimitedTrimsAndEncloses) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/out";
  options.kind = CopyKind::kDelimited;
  options.delimiter = ' ';  // blank means the double quote
  CopyOk(*t, options);
  EXPECT_EQ(ReadFile(dir + "/out.txt"),
            "\"SMITH\",12.50,T,20240131\r\n"
            "\"ADAMS\",-3.00,F,\r\n"
            "\"JONES\",0.00,F,\r\n"
            "\"BROWN\",1234.50,T,19991231\r\n"
            "\"WHITE\",0.00,F,20000229\r\n");
  options.delimiter = '|';
  options.fields = {"due", " name ", "", "NOTES"};
  CopyOk(*t, options);
  EXPECT_EQ(ReadFile(dir + "/out.txt"),
            "20240131,|SMITH|\r\n,|ADAMS|\r\n,|JONES|\r\n19991231,|BROWN|\r\n20000229,|WHITE|\r\n");
}

// One field's stored bytes and its text in SDF and in delimited text.
struct FieldCase {
  std::string stored, sdf, delimited;
};

// Stored bytes that already are their field's text go out as stored, the
// others as the text their cells show. The table spans several read blocks and
// is copied through the whole-table pass and through the record-by-record
// pass (a FOR condition that holds on every record): both give exactly the
// expected bytes.
TEST(CopyOut, StoredAndRemadeTextsThroughBothPasses) {
  const std::string twenty_digits = "12345678901234567890";
  const std::vector<std::vector<FieldCase>> columns = {
      // CODE C(5)
      {{"AB", "AB   ", "\"AB\""}, {"", "     ", "\"\""}, {"x y", "x y  ", "\"x y\""}},
      // AMOUNT N(10,2)
      {{"     12.50", "     12.50", "12.50"},
       {"  1234.5  ", "   1234.50", "1234.50"},
       {"       1,5", "      1.50", "1.50"},
       {"          ", "      0.00", "0.00"},
       {"  -1234.56", "  -1234.56", "-1234.56"},
       // Text that is no number goes out as stored, as its cell shows it.
       {"    12.5.0", "    12.5.0", "12.5.0"},
       {"   - 12.00", "   - 12.00", "- 12.00"},
       {"**********", "**********", "**********"},
       {"-1234567.8", "-1234567.8", "-1234567.8"},
       {"   -0012.5", "    -12.50", "-12.50"}},
      // QTY N(6)
      {{"   -12", "   -12", "-12"},
       {"12    ", "    12", "12"},
       {"    +5", "     5", "5"},
       {"     7", "     7", "7"}},
      // WIDE N(70): a number wider than 15 digits must keep every digit.
      {{std::string(50, ' ') + twenty_digits, std::string(50, ' ') + twenty_digits, twenty_digits},
       {std::string(69, ' ') + "3", std::string(69, ' ') + "3", "3"},
       {twenty_digits + std::string(50, ' '), std::string(50, ' ') + twenty_digits, twenty_digits}},
      // WHEN D
      {{"20240131", "20240131", "20240131"},
       {"00000000", "        ", ""},
       {"        ", "        ", ""},
       {"2024013 ", "        ", ""}},
      // OK L
      {{"T", "T", "T"}, {"y", "T", "T"}, {"?", "F", "F"}, {" ", "F", "F"}, {"N", "F", "F"}},
      // NOTE C(20)
      {{"first note", "first note          ", "\"first note\""},
       {std::string(20, 'z'), std::string(20, 'z'), "\"" + std::string(20, 'z') + "\""},
       {"  lead", "  lead              ", "\"  lead\""}},
  };
  DbfBuilder b({{"CODE", 'C', 5},
                {"AMOUNT", 'N', 10, 2},
                {"QTY", 'N', 6},
                {"WIDE", 'N', 70},
                {"WHEN", 'D', 8},
                {"OK", 'L', 1},
                {"NOTE", 'C', 20}});
  std::string sdf, delimited;
  constexpr int kRecords = 6000;  // about 800 KB: several blocks
  for (int i = 0; i < kRecords; ++i) {
    std::vector<std::string> row;
    for (size_t c = 0; c < columns.size(); ++c) {
      // Different strides, so that the cases of the columns mix.
      const FieldCase& f = columns[c][static_cast<size_t>(i * (c + 1) + i / 7) % columns[c].size()];
      row.push_back(f.stored);
      sdf += f.sdf;
      delimited += (c > 0 ? "," : "") + f.delimited;
    }
    sdf += "\r\n";
    delimited += "\r\n";
    b.Row(row, i % 5 == 0);
  }
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(b.WriteTo(dir, "mixed"));
  ASSERT_TRUE(t);
  for (bool whole_table : {true, false}) {
    CopyOptions options;
    if (!whole_table) options.scope.for_condition = BlockOk(*t, "RECNO() > 0");
    options.file = dir + "/out.sdf";
    options.kind = CopyKind::kSdf;
    EXPECT_EQ(CopyOk(*t, options).records, static_cast<uint64_t>(kRecords));
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(ReadFile(dir + "/out.sdf") == sdf) << (whole_table ? "whole table" : "record by record");
    options.file = dir + "/out.csv";
    options.kind = CopyKind::kDelimited;
    EXPECT_OK(t->GoTop());
    EXPECT_EQ(CopyOk(*t, options).records, static_cast<uint64_t>(kRecords));
    EXPECT_TRUE(ReadFile(dir + "/out.csv") == delimited)
        << (whole_table ? "whole table" : "record by record");
  }
}

TEST(CopyOut, ScopeWithForWhileAndRest) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/part.txt";
  options.kind = CopyKind::kSdf;
  options.fields = {"NAME"};
  options.scope.for_condition = BlockOk(*t, "AMOUNT <> 0");
  options.scope.while_condition = BlockOk(*t, "NAME <> \"WHITE\"");
  EXPECT_OK(t->GoTo(2));
  options.scope.rest = true;
  EXPECT_EQ(CopyOk(*t, options).records, 2u);
  EXPECT_EQ(ReadFile(dir + "/part.txt"), "ADAMS     \r\nBROWN     \r\n");
  options.scope.rest = false;
  EXPECT_OK(t->GoTo(4));
  EXPECT_EQ(CopyOk(*t, options).records, 3u);
  EXPECT_EQ(ReadFile(dir + "/part.txt"), "SMITH     \r\nADAMS     \r\nBROWN     \r\n");
}

TEST(CopyOut, NoRecordInScopeStillMakesTheFile) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.scope.for_condition = BlockOk(*t, ".F.");
  options.file = dir + "/none";
  options.kind = CopyKind::kDelimited;
  EXPECT_EQ(CopyOk(*t, options).records, 0u);
  EXPECT_EQ(ReadFile(dir + "/none.txt"), "");
  struct stat st {};
  EXPECT_EQ(stat((dir + "/none.txt").c_str(), &st), 0);
  options.kind = CopyKind::kTable;
  EXPECT_EQ(CopyOk(*t, options).path, dir + "/none.dbf");
  auto copy = OpenOk(dir + "/none.dbf");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->RecCount(), 0u);
  EXPECT_EQ(copy->FieldCount(), 5);
}

TEST(CopyOut, DefaultExtensions) {
  EXPECT_EQ(CopyTargetPath("OUT", CopyKind::kSdf), "OUT.txt");
  EXPECT_EQ(CopyTargetPath("OUT", CopyKind::kDelimited), "OUT.txt");
  EXPECT_EQ(CopyTargetPath("OUT", CopyKind::kTable), "OUT.dbf");
  EXPECT_EQ(CopyTargetPath("OUT", CopyKind::kCsv), "OUT.csv");
  EXPECT_EQ(CopyTargetPath("OUT.CSV", CopyKind::kDelimited), "OUT.CSV");
  EXPECT_EQ(CopyTargetPath("a.b/OUT", CopyKind::kTable), "a.b/OUT.dbf");
}

TEST(CopyOut, TableCopyKeepsListOrderMemosAndDeletionMarks) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/sub";
  options.fields = {"notes", "NAME", "name", "PAID"};
  CopyResult r = CopyOk(*t, options);
  EXPECT_EQ(r.path, dir + "/sub.dbf");
  auto copy = OpenOk(dir + "/sub.dbf");
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->FieldCount(), 3);
  EXPECT_EQ(copy->FieldName(1), "NOTES");
  EXPECT_EQ(copy->FieldName(2), "NAME");
  EXPECT_EQ(copy->FieldName(3), "PAID");
  EXPECT_EQ(copy->RecordSize(), 1u + 10 + 10 + 1);
  ASSERT_EQ(copy->RecCount(), 5u);
  std::vector<std::string> memos, names, paid;
  std::vector<bool> deleted;
  for (EXPECT_OK(copy->GoTop()); !copy->Eof(); EXPECT_OK(copy->Skip(1))) {
    memos.push_back(copy->FieldGet(1).text);
    names.push_back(copy->FieldGet(2).text);
    paid.push_back(copy->FieldBytes(3));
    deleted.push_back(copy->Deleted());
  }
  EXPECT_EQ(memos, (std::vector<std::string>{"Paid by cheque", "", "", "second memo", ""}));
  EXPECT_EQ(names[3], "BROWN     ");
  EXPECT_EQ(paid, (std::vector<std::string>{"T", "F", " ", "y", "?"}));  // bytes as stored
  EXPECT_EQ(deleted, (std::vector<bool>{false, true, false, false, false}));
  std::string bytes = ReadFile(dir + "/sub.dbf");
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x83);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(ReadFile(dir + "/sub.dbt").size() % 512, 0u);
  // Without a memo field there is no memo file.
  options.file = dir + "/plain";
  options.fields = {"NAME"};
  CopyOk(*t, options);
  EXPECT_EQ(static_cast<unsigned char>(ReadFile(dir + "/plain.dbf")[0]), 0x03);
  EXPECT_FALSE(FilesIn(dir).count("plain.dbt"));
}

TEST(CopyOut, TableCopyKeepsTheCodePage) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(DbfBuilder({{"A", 'C', 5}}).LanguageDriver(0x65).Row({"x"}).WriteTo(dir, "ru"));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/ru_copy";
  CopyOk(*t, options);
  auto copy = OpenOk(dir + "/ru_copy.dbf");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->code_page().number, 866);
  EXPECT_FALSE(FilesIn(dir).count("ru_copy.cpg"));
  t.reset();
  testing::WriteFile(dir + "/ru.cpg", "UTF-8\n");
  t = OpenOk(dir + "/ru.dbf");
  ASSERT_TRUE(t);
  CopyOk(*t, options);
  EXPECT_EQ(ReadFile(dir + "/ru_copy.cpg"), "UTF-8\n");
  copy = OpenOk(dir + "/ru_copy.dbf");
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->code_page().is_utf8());
  // The copy finds the .cpg file by the rule the table opened with.
  t.reset();
  ASSERT_EQ(std::rename((dir + "/ru.cpg").c_str(), (dir + "/ru.CpG").c_str()), 0);
  t = OpenOk(dir + "/ru.dbf");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->code_page().is_utf8());
  options.file = dir + "/other_copy";
  CopyOk(*t, options);
  EXPECT_EQ(ReadFile(dir + "/other_copy.cpg"), "UTF-8\n");
}

TEST(CopyOut, IndependentReadersSeeTheSameValuesInTheCopy) {
  std::string dir = testing::ScratchDir();
  std::string source = WritePeopleTable(dir);
  auto t = OpenOk(source);
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/copy.dbf";
  CopyOk(*t, options);
  std::string dump = testing::ToolsDir() + "/dbf-dump ";
  std::string source_view = RunCommand(dump + source + " 2>&1").output;
  std::string copy_view = RunCommand(dump + dir + "/copy.dbf 2>&1").output;
  EXPECT_NE(source_view.find("Paid by cheque"), std::string::npos) << source_view;
  EXPECT_NE(source_view.find("\"deleted\": true"), std::string::npos) << source_view;
  EXPECT_EQ(copy_view, source_view);

  const std::string perl =
      "perl -MXBase -e '$t = XBase->new($ARGV[0]) or die XBase->errstr; "
      "for $i (0 .. $t->last_record) { print join(\"|\", map { defined $_ ? $_ : \"<undef>\" } "
      "$t->get_record($i)), \"\\n\" }' ";
  std::string source_perl = RunCommand(perl + source + " 2>&1").output;
  std::string copy_perl = RunCommand(perl + dir + "/copy.dbf 2>&1").output;
  EXPECT_NE(source_perl.find("second memo"), std::string::npos) << source_perl;
  EXPECT_EQ(std::count(source_perl.begin(), source_perl.end(), '\n'), 5);
  EXPECT_EQ(copy_perl, source_perl);
}

TEST(CopyOut, RefusesTheOpenTableItsMemoAndIndexFiles) {
  std::string dir = testing::ScratchDir();
  std::string source = WritePeopleTable(dir);
  std::string before = ReadFile(source);
  std::string memo_before = ReadFile(dir + "/people.dbt");
  auto t = OpenOk(source);
  ASSERT_TRUE(t);
  struct Attempt {
    std::string file;
    CopyKind kind;
  };
  for (const Attempt& a :
       {Attempt{source, CopyKind::kTable}, Attempt{dir + "/./people", CopyKind::kTable},
        Attempt{source, CopyKind::kSdf}, Attempt{dir + "/people.dbt", CopyKind::kDelimited},
        Attempt{dir + "/people.xyz", CopyKind::kTable},  // its memo would be people.dbt
        Attempt{dir + "/people.ntx", CopyKind::kSdf}, Attempt{dir + "/other.dbt", CopyKind::kTable},
        Attempt{dir + "/NAMES.NTX", CopyKind::kTable}}) {
    CopyOptions options;
    options.file = a.file;
    options.kind = a.kind;
    Result<CopyResult> r = CopyOut(*t, options);
    ASSERT_FALSE(r.ok()) << a.file;
    EXPECT_EQ(r.status().code(), Status::Code::kInvalidArgument) << a.file;
    EXPECT_FALSE(r.status().message().empty());
  }
  EXPECT_EQ(ReadFile(source), before);
  EXPECT_EQ(ReadFile(dir + "/people.dbt"), memo_before);
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"people.dbf", "people.dbt"}));
}

TEST(CopyOut, UnknownFieldNameIsRefusedBeforeWriting) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/out";
  options.fields = {"NAME", "SURNAME"};
  Result<CopyResult> r = CopyOut(*t, options);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.status().message().find("SURNAME"), std::string::npos);
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"people.dbf", "people.dbt"}));
}

TEST(CopyOut, UnwritableFolderIsAClearErrorAndLeavesNothing) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/missing/out";
  options.kind = CopyKind::kSdf;
  Result<CopyResult> r = CopyOut(*t, options);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code(), Status::Code::kIOError);
  EXPECT_NE(r.status().message().find("missing/out.txt"), std::string::npos) << r.status().message();
  // A file where the folder should be.
  testing::WriteFile(dir + "/plainfile", "x");
  options.file = dir + "/plainfile/out";
  EXPECT_FALSE(CopyOut(*t, options).ok());
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"people.dbf", "people.dbt", "plainfile"}));
}

// The system refuses every read of the memo file.
class RefusedMemoReadEnv final : public testing::ForwardingEnv {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) override {
    Result<std::unique_ptr<File>> file = ForwardingEnv::Open(path, writable);
    if (!file.ok() || path.size() < 4 || path.compare(path.size() - 4, 4, ".dbt") != 0) return file;
    return std::unique_ptr<File>(std::make_unique<RefusedReads>(std::move(*file)));
  }

 private:
  class RefusedReads final : public testing::ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    Result<size_t> ReadAt(uint64_t, char*, size_t) override {
      return Status::IOError("memo.dbt: read: Input/output error");
    }
  };
};

// A memo that cannot be read (the system refuses the read; its block lies
// beyond the end of the memo file) fails a table copy with the reason, and
// no file is left; a copy without the memo field goes on.
TEST(CopyOut, AMemoThatCannotBeReadFailsATableCopyAndLeavesNoFile) {
  struct Case {
    bool refuse_reads;
    const char* record;  // whose memo cannot be read
    const char* reason;
  };
  for (const Case& c :
       {Case{true, "record 1 ", "Input/output error"}, Case{false, "record 2 ", "beyond the end"}}) {
    const std::string dir = testing::ScratchDir();
    DbfBuilder b({{"NAME", 'C', 4}, {"NOTES", 'M', 10}});
    b.Row({"A", "first"}).Row({"B", "second"});
    const std::string path = b.WriteTo(dir, "memo");
    if (!c.refuse_reads) {
      std::string dbf = ReadFile(path);
      dbf.replace(32 + 64 + 1 + 15 + 1 + 4, 10, "     99999");  // record 2's memo block
      testing::WriteFile(path, dbf);
    }
    RefusedMemoReadEnv refusing;
    auto t = Table::Open(path, OpenMode::kShared, c.refuse_reads ? &refusing : Env::Default());
    ASSERT_TRUE(t.ok()) << t.status().message();
    const std::set<std::string> before = FilesIn(dir);
    CopyOptions options;
    options.file = dir + "/copy";
    Result<CopyResult> r = CopyOut(**t, options);
    ASSERT_FALSE(r.ok()) << c.reason;
    const std::string& message = r.status().message();
    EXPECT_NE(message.find(std::string("The memo of ") + c.record + "cannot be read"), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(FilesIn(dir), before) << c.reason;
    options.fields = {"NAME"};
    EXPECT_TRUE(CopyOut(**t, options).ok()) << c.reason;
  }
}

// A memo that has lost its end mark runs to the end of the memo file; the
// copy takes it in many pieces and gives it its end mark.
TEST(CopyOut, AMemoOfManyPiecesIsCopiedByteForByte) {
  const std::string dir = testing::ScratchDir();
  DbfBuilder b({{"NAME", 'C', 4}, {"NOTES", 'M', 10}});
  b.Row({"A", "short"}).Row({"B", "second"});
  const std::string path = b.WriteTo(dir, "memo");
  std::string dbt = ReadFile(dir + "/memo.dbt");
  const size_t second = dbt.rfind("second");
  std::string tail;
  for (size_t i = 0; tail.size() < (3u << 20) + 7; ++i) tail += static_cast<char>('a' + i % 26);
  testing::WriteFile(dir + "/memo.dbt", dbt.substr(0, second) + tail);
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  CopyOptions options;
  options.file = dir + "/copy";
  CopyOk(*t, options);
  const std::string copied = ReadFile(dir + "/copy.dbt");
  EXPECT_EQ(copied.size() % 512, 0u);
  EXPECT_EQ(copied.substr(1024, tail.size() + 2), tail + "\x1A\x1A");
  auto copy = OpenOk(dir + "/copy.dbf");
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy->GoTo(2).ok());
  EXPECT_TRUE(copy->FieldGet(2) == Value::Memo(tail));
}

// A source table with memos and a .cpg file, and older files under every
// name a copy writes: what failures must leave as they were.
struct FailureScene {
  std::string dir;
  std::string source;
  std::map<std::string, std::string> before;  // file name -> bytes

  FailureScene() : dir(testing::ScratchDir()) {
    DbfBuilder b({{"TEXT", 'C', 200}, {"NOTE", 'M', 10}});
    for (int i = 0; i < 3000; ++i) b.Row({std::string(150, 't') + std::to_string(i), std::string(300, 'm')});
    source = b.WriteTo(dir, "big");
    testing::WriteFile(dir + "/big.cpg", "1252");
    testing::WriteFile(dir + "/out.txt", "older file");
    testing::WriteFile(dir + "/copy.dbf", "older table");
    testing::WriteFile(dir + "/copy.dbt", "older memo");
    for (const std::string& name : FilesIn(dir)) before[name] = ReadFile(dir + "/" + name);
  }

  // Every file of the folder holds what it held, and there is no other.
  void ExpectUnchanged(const std::string& what) const {
    std::map<std::string, std::string> now;
    for (const std::string& name : FilesIn(dir)) now[name] = ReadFile(dir + "/" + name);
    EXPECT_TRUE(now == before) << what;
  }
};

struct FailingCopy {
  CopyKind kind;
  const char* file;
};
const FailingCopy kFailingCopies[] = {
    {CopyKind::kSdf, "/out.txt"}, {CopyKind::kDelimited, "/out.txt"}, {CopyKind::kTable, "/copy.dbf"}};

// The message names the file that could not be written: the target, or
// one of the files beside a table copy.
void ExpectFailureNamesAFileOfTheCopy(const Status& status, const std::string& dir, const std::string& what) {
  EXPECT_EQ(status.code(), Status::Code::kIOError) << what;
  const std::string& message = status.message();
  bool named = false;
  for (const char* name : {"/out.txt", "/copy.dbf", "/copy.dbt", "/copy.cpg"})
    named = named || message.find(dir + name) != std::string::npos;
  EXPECT_TRUE(named) << what << ": " << message;
}

// A disk that fills up at each write in turn, a part of the bytes put down
// by the failing one: the copy fails with a clear error, leaves no file
// behind, and older files under the target names and the source stay as
// they were; with the disk no longer full, the same copy succeeds.
TEST(CopyOut, FullDiskAtAnyWriteLeavesEveryFileAsItWas) {
  FailureScene scene;
  auto t = OpenOk(scene.source);
  ASSERT_TRUE(t);
  for (const FailingCopy& copy : kFailingCopies) {
    CopyOptions options;
    options.file = scene.dir + copy.file;
    options.kind = copy.kind;
    for (int writes = 0;; ++writes) {
      ASSERT_LT(writes, 100) << "the copy never succeeded";
      std::string what = options.file + " failing at write " + std::to_string(writes);
      testing::FaultyEnv env;
      env.writes_until_failure = writes;
      env.partial_bytes = 100;
      Result<CopyResult> r = CopyOut(*t, options, &env);
      if (r.ok()) {
        // Several writes failed in turn before this one had room.
        EXPECT_GT(writes, 2) << options.file;
        break;
      }
      ExpectFailureNamesAFileOfTheCopy(r.status(), scene.dir, what);
      scene.ExpectUnchanged(what);
    }
    // The copy that succeeded replaced the older files; put them back.
    for (const auto& [name, bytes] : scene.before) testing::WriteFile(scene.dir + "/" + name, bytes);
    for (const std::string& name : FilesIn(scene.dir))
      if (!scene.before.count(name)) std::remove((scene.dir + "/" + name).c_str());
  }
}

// Renames refused onto every name, or only onto the table's own name once
// its memo and .cpg files have taken theirs.
class RefusedRenameEnv final : public testing::ForwardingEnv {
 public:
  explicit RefusedRenameEnv(std::string only_onto) : only_onto_(std::move(only_onto)) {}
  Status Rename(const std::string& from, const std::string& to) override {
    if (only_onto_.empty() || to == only_onto_) return Status::IOError(to + ": cannot take its name: EIO");
    return ForwardingEnv::Rename(from, to);
  }

 private:
  std::string only_onto_;
};

TEST(CopyOut, RefusedRenameLeavesNoFileBehind) {
  FailureScene scene;
  auto t = OpenOk(scene.source);
  ASSERT_TRUE(t);
  for (const FailingCopy& copy : kFailingCopies) {
    CopyOptions options;
    options.file = scene.dir + copy.file;
    options.kind = copy.kind;
    testing::FaultyEnv env;
    env.fail_renames = true;
    Result<CopyResult> r = CopyOut(*t, options, &env);
    ASSERT_FALSE(r.ok()) << options.file;
    ExpectFailureNamesAFileOfTheCopy(r.status(), scene.dir, options.file);
    scene.ExpectUnchanged(options.file);
  }
  // The table's rename fails after its memo and .cpg files took their new
  // names: they are taken away again.
  RefusedRenameEnv env(scene.dir + "/fresh.dbf");
  CopyOptions options;
  options.file = scene.dir + "/fresh";
  Result<CopyResult> r = CopyOut(*t, options, &env);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.status().message().find(scene.dir + "/fresh.dbf"), std::string::npos) << r.status().message();
  scene.ExpectUnchanged("fresh.dbf refused");
}

TEST(CopyOut, ReplacesAnOlderFileWhole) {
  std::string dir = testing::ScratchDir();
  auto t = OpenOk(WritePeopleTable(dir));
  ASSERT_TRUE(t);
  testing::WriteFile(dir + "/out.txt", std::string(10000, 'z'));
  CopyOptions options;
  options.file = dir + "/out.txt";
  options.kind = CopyKind::kSdf;
  options.fields = {"PAID"};
  CopyOk(*t, options);
  EXPECT_EQ(ReadFile(dir + "/out.txt"), "T\r\nF\r\nF\r\nT\r\nF\r\n");
}

}  // namespace
}  // namespace quillon
