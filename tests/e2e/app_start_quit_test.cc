// The quillon binary in a real terminal (tmux): the start-up refusals are
// printed where the cursor stood and change nothing else; a table opened,
// browsed and quit with Esc or F10 leaves the console exactly as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::TmuxTerminal;

std::string Binary() { return testing::BinaryDir() + "/quillon"; }

class AppEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
    dir_ = testing::ScratchDir();
    testing::WriteTestTable(dir_ + "/t.dbf", {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}},
                            {{{"SMITH", "   12.50"}}, {{"ADAMS", "   -3.00"}}, {{"JONES", "  100.00"}}});
    std::ofstream(dir_ + "/text.dbf") << "plain text";
    std::ofstream(dir_ + "/damaged.dbf") << std::string("\x03\x7C\x01", 3);
  }

  // A clean terminal showing "before" on its first row and a prompt below.
  void StartTerminal(TmuxTerminal& term) {
    ASSERT_TRUE(term.ok());
    term.Type("clear; echo before");
    term.Keys("Enter");
    ASSERT_TRUE(term.WaitFor([](const std::string& s) { return s.rfind("before\n$\n\n", 0) == 0; }))
        << term.Screen();
  }

  std::string dir_;
};

TEST_F(AppEndToEndTest, RefusalsArePrintedWhereTheCursorStood) {
  struct Case {
    std::string args;
    std::vector<std::string> lines;  // printed below the command line
  };
  const std::vector<Case> cases = {
      {"",
       {"", "   Quillon - MIT licence", "  ───────────────────────────────────────────────",
        "  usage: Quillon <FileName.ext>", "", "  dBase III files only", ""}},
      {" nothing", {"", " File nothing doesn't exist. Check it out."}},
      {" text", {"", " File text.dbf isn't a dBase file. Check it out."}},
  };
  TmuxTerminal term(dir_);
  for (const Case& c : cases) {
    StartTerminal(term);
    term.Type(Binary() + c.args + "; echo rc=$?");
    term.Keys("Enter");
    // The command line itself holds "rc=$?": wait for the status line and the
    // prompt after it.
    ASSERT_TRUE(term.WaitForText("\nrc=1\n$")) << term.Screen();
    std::vector<std::string> expected = {"before", "$ " + Binary() + c.args + "; echo rc=$?"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("rc=1");
    expected.push_back("$");
    std::vector<std::string> lines = term.Lines();
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected) << term.Screen();
  }
}

TEST_F(AppEndToEndTest, TableTheEngineCannotOpenIsRefusedOnTheConsole) {
  TmuxTerminal term(dir_);
  StartTerminal(term);
  term.Type(Binary() + " damaged; echo rc=$?");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText("\nrc=1\n$")) << term.Screen();
  std::vector<std::string> lines = term.Lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "before");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].rfind(" File damaged.dbf can't be opened: ", 0), 0u) << term.Screen();
  EXPECT_NE(term.Screen().find("rc=1"), std::string::npos);
}

TEST_F(AppEndToEndTest, BrowseAndQuitLeavesTheConsoleAsItWas) {
  TmuxTerminal term(dir_);
  for (std::string quit_key : {"Escape", "F10"}) {
    StartTerminal(term);
    term.Type(Binary() + " t");
    // What the user sees before pressing Enter: the typed command echoed.
    ASSERT_TRUE(term.WaitForText("$ " + Binary() + " t")) << term.Screen();
    const std::vector<std::string> before = term.Lines();
    const auto cursor_before = term.Cursor();
    term.Keys("Enter");
    ASSERT_TRUE(term.WaitForText("Record:      1/     3")) << term.Screen();
    std::vector<std::string> screen = term.Lines();
    EXPECT_EQ(screen[0].rfind(".dbf View: t.dbf", 0), 0u);
    EXPECT_EQ(screen[24], "1Info  2Fields 3Index  4Browse 5Go To  6Html   7Search 8Delete 9Print  10Quit");
    EXPECT_NE(term.Screen().find("SMITH"), std::string::npos);

    term.Keys("Down");
    ASSERT_TRUE(term.WaitForText("Record:      2/     3")) << term.Screen();
    term.Keys("C-PgDn");  // tmux sends Ctrl+PgDn as CSI 6;5~
    ASSERT_TRUE(term.WaitForText("Record:      3/     3")) << term.Screen();
    term.Keys(quit_key);
    ASSERT_TRUE(term.WaitWhileText(".dbf View")) << quit_key << "\n" << term.Screen();
    const size_t prompt_row = cursor_before.first + 1;
    ASSERT_TRUE(term.WaitFor([&](const std::string&) {
      std::vector<std::string> lines = term.Lines();
      return lines.size() > prompt_row && lines[prompt_row] == "$";
    })) << term.Screen();

    // Everything that was there is back; the command's line ended and the
    // shell's prompt followed. Nothing else was printed.
    std::vector<std::string> after = term.Lines();
    std::vector<std::string> expected = before;
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    expected.push_back("$");
    while (!after.empty() && after.back().empty()) after.pop_back();
    EXPECT_EQ(after, expected) << quit_key;
    EXPECT_EQ(term.Cursor(), std::make_pair(cursor_before.first + 1, 2)) << quit_key;

    term.Type("echo rc=$?");
    term.Keys("Enter");
    EXPECT_TRUE(term.WaitForText("rc=0")) << term.Screen();
    ASSERT_TRUE(term.WaitForText("rc=0\n$")) << term.Screen();
  }
}

}  // namespace
}  // namespace quillon
