// Editing through the quillon binary in a real terminal (tmux): a cell
// edited in place, a record marked and one appended reach the file, as an
// independent reader sees it after the program has quit.
#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::TmuxTerminal;

TEST(AppEditEndToEndTest, EditsMarksAndAppendsReachTheFile) {
  const std::string binary = testing::BinaryDir() + "/quillon";
  if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
  const std::string dir = testing::ScratchDir();
  testing::WriteTestTable(dir + "/t.dbf", {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}},
                          {{{"SMITH", "   12.50"}}, {{"ADAMS", "   -3.00"}}});

  TmuxTerminal term(dir);
  ASSERT_TRUE(term.ok());
  term.Type(binary + " t");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText("Record:      1/     2")) << term.Screen();
  term.Keys("Enter");
  term.Type("BROWN");
  term.Keys("Down");  // writes and moves on to record 2
  ASSERT_TRUE(term.WaitForText("Record:      2/     2")) << term.Screen();
  EXPECT_NE(term.Screen().find("BROWN"), std::string::npos);
  term.Keys("F8");
  ASSERT_TRUE(term.WaitForText("<Deleted> Record:      2/     2")) << term.Screen();
  term.Keys("F12");
  ASSERT_TRUE(term.WaitForText("Record:      3/     3")) << term.Screen();
  term.Keys("F10");
  ASSERT_TRUE(term.WaitWhileText(".dbf View")) << term.Screen();

  const std::string dump = testing::CommandOutput(testing::ToolsDir() + "/dbf-dump " + dir + "/t.dbf");
  EXPECT_NE(
      dump.find("{\"recno\": 1, \"deleted\": false, \"values\": {\"NAME\": \"BROWN\", \"AMOUNT\": 12.5}}"),
      std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"recno\": 2, \"deleted\": true, \"values\": {\"NAME\": \"ADAMS\""),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"recno\": 3, \"deleted\": false, \"values\": {\"NAME\": \"\", \"AMOUNT\": null}}"),
            std::string::npos)
      << dump;
}

}  // namespace
}  // namespace quillon
