// --codepage: a table whose code page no mark names is read and written in
// the page the user gives, and nothing about the table changes for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/command_line.h"
#include "support/file_bytes.h"
#include "support/headless_session.h"
#include "support/run_command.h"
#include "support/table_builder.h"

namespace quillon {
namespace {

using testing::HeadlessSession;
using testing::ReadFile;

// Only arguments before the table name are options, so whatever follows it, even --codepage or
// --export, is ignored. A page is a number, a "CP" number or utf-8; an unknown, empty or missing
// one refuses the line. --help wins over a table. The argument after --index is the index's name
// even when it reads --export. --fields without --export, --export without a table or with a blank
// target, and --structure with --export all refuse.
TEST(CommandLineTest, OptionsComeBeforeTheTable) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::string table;
    std::optional<int> page;
  };
  const Case cases[] = {
      {{}, CommandLine::Action::kBrowse, "", std::nullopt},
      {{"t"}, CommandLine::Action::kBrowse, "t", std::nullopt},
      {{"t", "--codepage", "866"},
       CommandLine::Action::kBrowse,
       "t",
       std::nullopt},  // after the table: ignored
      {{"--codepage", "866", "t", "x"}, CommandLine::Action::kBrowse, "t", 866},
      {{"--codepage=1251", "t"}, CommandLine::Action::kBrowse, "t", 1251},
      {{"--codepage", "utf-8", "t"}, CommandLine::Action::kBrowse, "t", CodePage::kUtf8},
      {{"--codepage", "CP852", "t"}, CommandLine::Action::kBrowse, "t", 852},
      {{"--codepage", "437"}, CommandLine::Action::kBrowse, "", 437},
      {{"--codepage", "999", "t"}, CommandLine::Action::kRefuse, "", std::nullopt},
      {{"--codepage", "", "t"}, CommandLine::Action::kRefuse, "", std::nullopt},
      {{"--codepage"}, CommandLine::Action::kRefuse, "", std::nullopt},
      {{"--help", "t"}, CommandLine::Action::kHelp, "", std::nullopt},
      {{"--version"}, CommandLine::Action::kVersion, "", std::nullopt},
      {{"t", "--export", "x.csv"}, CommandLine::Action::kBrowse, "t", std::nullopt},  // after the table
      {{"--codepage", "866", "--export", "x.csv", "t"}, CommandLine::Action::kExport, "t", 866},
      {{"--export=-", "--deleted", "t"}, CommandLine::Action::kExport, "t", std::nullopt},
      {{"--structure", "t"}, CommandLine::Action::kStructure, "t", std::nullopt},
      {{"--index", "--export", "t"}, CommandLine::Action::kBrowse, "t", std::nullopt},  // an index named so
      {{"--weird", "--export", "x.csv", "t"}, CommandLine::Action::kRefuse, "", std::nullopt},
      {{"--structure", "--export", "x.csv", "t"}, CommandLine::Action::kRefuse, "", std::nullopt},
      {{"--fields", "A", "t"}, CommandLine::Action::kRefuse, "", std::nullopt},
      {{"--export", "x.csv"}, CommandLine::Action::kRefuse, "", std::nullopt},
      {{"--export", " ", "t"}, CommandLine::Action::kRefuse, "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets make empty and blank arguments visible in failure messages.
    for (const auto& arg : c.args) shown += "[" + arg + "]";
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.table, c.table) << shown;
    // Compared as the page number, or nullopt when no page was given.
    EXPECT_EQ(line.code_page ? std::optional<int>(line.code_page->number) : std::nullopt, c.page) << shown;
    // A refusal comes with its text, and only a refusal does.
    EXPECT_EQ(line.refusal.empty(), c.action != CommandLine::Action::kRefuse) << shown;
  }
}

// "ПРИВЕТ" in code page 866, in a table with no code page mark at all.
const std::string kHello866 = "\x8F\x90\x88\x82\x85\x92";

class CodePageOptionTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    // Record 1 holds the page-866 bytes, and record 2 holds a blank name for the typing test.
    testing::WriteTestTable("t.dbf", {{"NAME", 'C', 10}}, {{{kHello866}}, {{""}}});
    bytes_before_ = ReadFile("t.dbf");
  }
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename());
    return names;
  }
  std::string bytes_before_;
};

TEST_F(CodePageOptionTest, TheTableIsShownInTheGivenPage) {
  HeadlessSession plain;
  EXPECT_EQ(plain.Run({"t"}), std::nullopt);
  // Without the option, the bytes are not read as page 866.
  EXPECT_EQ(plain.Row(4).find("ПРИВЕТ"), std::string::npos);

  HeadlessSession cyrillic;
  EXPECT_EQ(cyrillic.Run({"--codepage", "866", "t"}), std::nullopt);
  // The ║ is the grid frame's left edge, just before the field.
  EXPECT_NE(cyrillic.Row(4).find("║ПРИВЕТ    "), std::string::npos) << cyrillic.Row(4);
}

TEST_F(CodePageOptionTest, TypedLettersAreStoredInTheGivenPage) {
  HeadlessSession session;
  // Down to the blank second record, Enter to edit it, the word typed and stored, then Esc to
  // leave, which ends with status 0.
  session.screen().Type("<Down><Enter>МИР<Enter><Esc>");
  EXPECT_EQ(session.Run({"--codepage", "866", "t"}), 0);
  std::string bytes = ReadFile("t.dbf");
  // The file ends with the end-of-file mark after record 2's 11 bytes: one deletion flag and 10
  // for NAME. The +1 skips the flag.
  const size_t record2 = bytes.size() - 1 - 11;  // before the end-of-file mark
  // Three bytes for the typed letters, then seven blanks filling the field.
  EXPECT_EQ(bytes.substr(record2 + 1, 10), std::string("\x8C\x88\x90") + "       ");
  testing::CommandResult read = testing::RunCommand(
      "/usr/bin/python3 -c \"import dbfread; print('|'.join(r['NAME'] for r in dbfread.DBF('t.dbf', "
      "encoding='cp866')))\"");
  ASSERT_EQ(read.status, 0) << "python3-dbfread is needed as an independent reader";
  EXPECT_EQ(read.output, "ПРИВЕТ|МИР\n");
}

TEST_F(CodePageOptionTest, OpeningWithThePageChangesNothingOfTheTable) {
  HeadlessSession session;
  session.screen().Type("<Down><Esc>");
  EXPECT_EQ(session.Run({"--codepage", "866", "t"}), 0);
  EXPECT_EQ(ReadFile("t.dbf"), bytes_before_);
  // Opening with the option writes nothing: the bytes are as built, and no file appears beside the
  // table.
  EXPECT_EQ(Files(), (std::set<std::string>{"t.dbf"}));  // no .cpg beside it
}

TEST_F(CodePageOptionTest, AnUnknownPageIsRefusedBeforeTheTableIsOpened) {
  HeadlessSession session;
  // Status 1 and the list of known pages come on the plain line output before the screen is taken
  // over, and the table is left as it was.
  EXPECT_EQ(session.Run({"--codepage", "999", "t"}), 1);
  std::string text = session.screen().line_output();
  EXPECT_NE(text.find("Unknown code page \"999\". Known code pages: 437, 737, 850"), std::string::npos)
      << text;
  EXPECT_NE(text.find("866"), std::string::npos) << text;
  EXPECT_NE(text.find("utf-8"), std::string::npos) << text;
  EXPECT_FALSE(session.screen().taken_over());
  EXPECT_EQ(ReadFile("t.dbf"), bytes_before_);
}

}  // namespace
}  // namespace quillon
