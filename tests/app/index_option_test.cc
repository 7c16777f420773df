// --index: indexes other programs keep, opened with the table. Edits and
// appends keep every one of them true, as independent readers see the
// files; an index that is missing or does not fit the table is refused
// before the screen is taken, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_line.h"
#include "app/open_indexes.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "support/file_bytes.h"
#include "support/headless_session.h"
#include "support/run_command.h"
#include "support/table_builder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessSession;
using testing::ReadFile;

TEST(IndexOptionLine, NamesTheIndexesInTheirOrder) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::vector<std::string> indexes;
    std::string table;
  };
  const Case cases[] = {
      {{"t"}, CommandLine::Action::kBrowse, {}, "t"},
      {{"--index", "a.ntx", "t"}, CommandLine::Action::kBrowse, {"a.ntx"}, "t"},
      {{"--index=a", "--codepage", "866", "--index", "b", "t"},
       CommandLine::Action::kBrowse,
       {"a", "b"},
       "t"},
      {{"t", "--index", "a"}, CommandLine::Action::kBrowse, {}, "t"},  // after the table: ignored
      {{"--index"}, CommandLine::Action::kRefuse, {}, ""},
      {{"--index", "", "t"}, CommandLine::Action::kRefuse, {}, ""},
      {{"--index=", "t"}, CommandLine::Action::kRefuse, {}, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& arg : c.args) shown += "[" + arg + "]";
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.indexes, c.indexes) << shown;
    EXPECT_EQ(line.table, c.table) << shown;
    if (c.action == CommandLine::Action::kRefuse) {
      EXPECT_EQ(line.refusal, "--index needs the name of an index file.") << shown;
    }
  }
  EXPECT_EQ(CompleteIndexName("byname"), "byname.ntx");
  EXPECT_EQ(CompleteIndexName("../dir.d/byname"), "../dir.d/byname.ntx");
  EXPECT_EQ(CompleteIndexName("byname.idx"), "byname.idx");
}

// Record numbers of an index in its order, as Perl's XBase::Index reads it.
std::string WalkedOrder(const std::string& index) {
  testing::CommandResult walk =
      testing::RunCommand(testing::ToolsDir() + "/ntx-walk " + index + " | cut -f1 | paste -sd' '");
  EXPECT_EQ(walk.status, 0) << walk.output;
  return walk.output;
}

// Record numbers of the table sorted by `sort_key` (a Python expression
// over the record `r`), then by number, as python3-dbfread reads the table.
std::string SortedOrder(const std::string& table, const std::string& sort_key) {
  testing::CommandResult sorted = testing::RunCommand(
      "/usr/bin/python3 -c \"import dbfread; rs = list(enumerate(dbfread.DBF('" + table +
      "', load=True).records, 1)); print(' '.join(str(n) for n, r in sorted(rs, key=lambda e: (" + sort_key +
      ", e[0]))))\" 2>&1");
  EXPECT_EQ(sorted.status, 0) << "python3-dbfread is needed as an independent reader: " << sorted.output;
  return sorted.output;
}

// The fixture table and its index, written by another program, copied
// into the scratch folder.
class IndexOptionTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    const std::string fixtures = testing::FixturesDir() + "/dbd-xbase/";
    for (const char* name : {"ntx-char.dbf", "ntx-char.ntx"}) {
      fs::copy_file(fixtures + name, name);
      fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
    }
  }
};

TEST_F(IndexOptionTest, AKeyEditedToSortFirstTakesTheHighlightToTheTop) {
  // The fifth row in key order is record 1 ("10"); "0" sorts before all,
  // and the grid shows the record where the index now has it.
  HeadlessSession session;
  session.screen().Type("<Down><Down><Down><Down><Enter>0 <Enter>");
  EXPECT_EQ(session.Run({"--index", "ntx-char.ntx", "ntx-char"}), std::nullopt);
  EXPECT_EQ(session.Row(4).find("║0 "), 0u) << session.Row(4);
  EXPECT_EQ(session.ColourAt(4, 1), testing::kBlackOnWhite);
  EXPECT_EQ(session.Row(5).find("║1 "), 0u) << session.Row(5);
  EXPECT_NE(session.Row(0).find("Record:      1/    68"), std::string::npos) << session.Row(0);
}

TEST_F(IndexOptionTest, AnEditAndAnAppendKeepTheFixtureIndexInTheOrderOfTheValues) {
  const std::string by_value = "e[1]['V1'].ljust(78)";
  ASSERT_EQ(WalkedOrder("ntx-char.ntx"), SortedOrder("ntx-char.dbf", by_value));

  // The first record in key order ("1", record 4) becomes "77": the grid
  // follows it to its new place (the index names its key under an alias
  // the table does not have), between the keys "7" and "7w".
  HeadlessSession edit;
  edit.screen().Type("<Enter>77<Enter>");
  EXPECT_EQ(edit.Run({"--index", "ntx-char.ntx", "ntx-char"}), std::nullopt);
  int edited_row = 0;
  for (int row = 4; row < 23 && edited_row == 0; ++row) {
    if (edit.Row(row).find("║77 ") == 0) edited_row = row;
  }
  ASSERT_GT(edited_row, 4) << edit.Row(4);
  EXPECT_EQ(edit.Row(edited_row - 1).find("║7 "), 0u) << edit.Row(edited_row - 1);
  EXPECT_EQ(edit.Row(edited_row + 1).find("║7w "), 0u) << edit.Row(edited_row + 1);
  EXPECT_EQ(edit.ColourAt(edited_row, 1), testing::kBlackOnWhite);  // highlighted
  EXPECT_NE(edit.Row(0).find("Record:      4/    68"), std::string::npos) << edit.Row(0);

  // A new record 69 gets "45".
  HeadlessSession session;
  session.screen().Type("<F12><Enter>45<Enter><Esc>");
  EXPECT_EQ(session.Run({"--index", "ntx-char.ntx", "ntx-char"}), 0);

  testing::CommandResult dump = testing::RunCommand(testing::ToolsDir() + "/dbf-dump ntx-char.dbf");
  EXPECT_NE(dump.output.find("{\"recno\": 4, \"deleted\": false, \"values\": {\"V1\": \"77\"}}"),
            std::string::npos)
      << dump.output;
  EXPECT_NE(dump.output.find("{\"recno\": 69, \"deleted\": false, \"values\": {\"V1\": \"45\"}}"),
            std::string::npos)
      << dump.output;
  const std::string walked = WalkedOrder("ntx-char.ntx");
  EXPECT_EQ(walked, SortedOrder("ntx-char.dbf", by_value));
  EXPECT_EQ(walked.substr(0, 9), "20 32 48 ") << walked;
}

// t.dbf: NAME C(10), AMOUNT N(8,2), and two indexes built over it.
class TwoIndexesTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    testing::WriteTestTable(
        "t.dbf", {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}},
        {{{"SMITH", "   12.50"}}, {{"ADAMS", "   -3.00"}}, {{"JONES", "    0.00"}}, {{"BAKER", "    7.25"}}});
    Build("byname", "NAME");
    Build("byamount", "AMOUNT");
  }
  void Build(const std::string& name, const std::string& key) {
    Result<std::unique_ptr<Table>> t = Table::Open("t.dbf");
    ASSERT_TRUE(t.ok()) << t.status().message();
    IndexBuildRequest request;
    request.file_name = name;
    request.key_text = key;
    Result<Evaluator> compiled = Compile(**t, key);
    ASSERT_TRUE(compiled.ok());
    request.key = *compiled;
    Status built = CreateIndex(**t, request);
    ASSERT_TRUE(built.ok()) << built.message();
  }
};

TEST_F(TwoIndexesTest, BothOpenedIndexesAreKeptTrueAndTheFirstSetsTheOrder) {
  HeadlessSession session;
  // In name order the first row is ADAMS (record 2): it becomes ZED with
  // 50.00; then a record is appended with 1.00 and no name.
  // (typing overwrites the name in place).
  session.screen().Type("<Enter>ZED  <Enter><Right><Enter>50<Enter><F12><Enter>1<Enter>");
  EXPECT_EQ(session.Run({"--index", "byname", "--index", "byamount.ntx", "t"}), std::nullopt);
  // The grid runs in name order: the blank name first, ZED last.
  EXPECT_EQ(session.Row(4).find("║           │"), 0u) << session.Row(4);
  EXPECT_EQ(session.Row(5).find("║BAKER      │"), 0u) << session.Row(5);
  EXPECT_EQ(session.Row(8).find("║ZED        │"), 0u) << session.Row(8);

  EXPECT_EQ(WalkedOrder("byname.ntx"), "5 4 3 1 2\n");
  EXPECT_EQ(WalkedOrder("byname.ntx"), SortedOrder("t.dbf", "e[1]['NAME'].ljust(10)"));
  EXPECT_EQ(WalkedOrder("byamount.ntx"), "3 5 4 1 2\n");
  EXPECT_EQ(WalkedOrder("byamount.ntx"), SortedOrder("t.dbf", "e[1]['AMOUNT'] or 0"));
}

TEST_F(TwoIndexesTest, RefusalsAtStartNameTheIndexAndWriteNothing) {
  // Another table, whose index has another key.
  testing::WriteTestTable("other.dbf", {{"CITY", 'C', 10}}, {{{"ROME"}}});
  {
    Result<std::unique_ptr<Table>> other = Table::Open("other.dbf");
    ASSERT_TRUE(other.ok());
    IndexBuildRequest request;
    request.file_name = "bycity";
    request.key_text = "CITY";
    request.key = *Compile(**other, "CITY");
    ASSERT_TRUE(CreateIndex(**other, request).ok());
  }
  std::string damaged = ReadFile("byname.ntx");
  damaged[1024] = '\x7F';  // the root page's key count
  testing::WriteFile("damaged.ntx", damaged);
  testing::WriteFile("notes.ntx", "This is not an index.\n");

  struct Case {
    std::vector<std::string> args;
    std::string index_shown;
    std::string reason_part;
  };
  // The fixture index, whose key names its own table's alias and field.
  fs::copy_file(testing::FixturesDir() + "/dbd-xbase/ntx-char.ntx", "fixture.ntx");
  const Case cases[] = {
      {{"--index", "missing", "t"}, "missing.ntx", " doesn't exist. Check it out."},
      {{"--index", "fixture", "t"},
       "fixture.ntx",
       " can't be used: the key expression \"ntx_char->v1\" cannot be used: unknown name v1."},
      {{"--index", "byname", "--index", "gone.ntx", "t"}, "gone.ntx", " doesn't exist. Check it out."},
      {{"--index", "bycity", "t"},
       "bycity.ntx",
       " can't be used: the key expression \"CITY\" cannot be used"},
      {{"--index", "damaged", "t"}, "damaged.ntx", " can't be used: "},
      {{"--index", "notes", "t"}, "notes.ntx", " can't be used: "},
      {{"--index", "byname", "--index", "./byname.ntx", "t"},
       "./byname.ntx",
       " can't be used: it is named more than once."},
  };
  const std::string table_before = ReadFile("t.dbf");
  const std::string name_before = ReadFile("byname.ntx");
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& arg : c.args) shown += "[" + arg + "]";
    HeadlessSession session;
    EXPECT_EQ(session.Run(c.args), 1) << shown;
    const std::string text = session.screen().line_output();
    EXPECT_EQ(text.find("\n Index " + c.index_shown + c.reason_part), 0u) << shown << text;
    EXPECT_EQ(text.back(), '\n') << shown;
    EXPECT_FALSE(session.screen().taken_over()) << shown;
    EXPECT_EQ(session.screen().present_count(), 0) << shown;
    EXPECT_EQ(ReadFile("t.dbf"), table_before) << shown;
    EXPECT_EQ(ReadFile("byname.ntx"), name_before) << shown;
  }
}

TEST_F(TwoIndexesTest, HelpNamesTheOption) {
  HeadlessSession session;
  EXPECT_EQ(session.Run({"--help"}), 0);
  EXPECT_NE(session.screen().line_output().find("--index NAME"), std::string::npos);
}

}  // namespace
}  // namespace quillon
