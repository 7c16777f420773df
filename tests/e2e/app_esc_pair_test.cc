// Esc typed just before Enter or Down, reaching the quillon binary in one
// read (tmux sends both keys of one send-keys at once, as typeahead or a
// batching link does): the edit is cancelled, nothing reaches the file.
#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::TmuxTerminal;

TEST(AppEscPairEndToEndTest, EscTogetherWithEnterOrDownCancelsTheEdit) {
  const std::string binary = testing::BinaryDir() + "/quillon";
  if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
  const std::string dir = testing::ScratchDir();
  testing::WriteTestTable(dir + "/t.dbf", {{"NAME", 'C', 10}}, {{{"SMITH"}}, {{"ADAMS"}}});

  TmuxTerminal term(dir);
  ASSERT_TRUE(term.ok());
  term.Type(binary + " t");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText("Record:      1/     2")) << term.Screen();
  term.Keys("Enter");
  term.Type("BROWN");
  ASSERT_TRUE(term.WaitForText("BROWN")) << term.Screen();
  term.Keys("Escape Down");  // cancelled; the move is still made
  ASSERT_TRUE(term.WaitForText("Record:      2/     2")) << term.Screen();
  ASSERT_TRUE(term.WaitForText("SMITH")) << term.Screen();
  term.Keys("Enter");
  term.Type("JONES");
  ASSERT_TRUE(term.WaitForText("JONES")) << term.Screen();
  term.Keys("Escape Enter");
  ASSERT_TRUE(term.WaitForText("ADAMS")) << term.Screen();
  term.Keys("F10");
  ASSERT_TRUE(term.WaitWhileText(".dbf View")) << term.Screen();

  const std::string dump = testing::CommandOutput(testing::ToolsDir() + "/dbf-dump " + dir + "/t.dbf");
  EXPECT_NE(dump.find("{\"NAME\": \"SMITH\"}"), std::string::npos) << dump;
  EXPECT_NE(dump.find("{\"NAME\": \"ADAMS\"}"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("BROWN"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("JONES"), std::string::npos) << dump;
}

}  // namespace
}  // namespace quillon
