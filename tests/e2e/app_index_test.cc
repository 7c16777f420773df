// --index through the quillon binary in a real terminal (tmux): while the
// program still has the table and its index open, another workstation
// (another process, Perl's XBase::Index) reads the index in the new order
// after an edit and after an append; a refused index leaves the terminal
// in line mode with the reason and a failing exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_command.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::TmuxTerminal;

// The first `n` record numbers of an index, as another process walks it.
std::string FirstEntries(const std::string& index, int n) {
  return testing::CommandOutput(testing::ToolsDir() + "/ntx-walk " + index + " | head -" + std::to_string(n) +
                                " | cut -f1 | paste -sd' '");
}

class AppIndexEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = testing::BinaryDir() + "/quillon";
    if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
    dir_ = testing::ScratchDir();
    const std::string fixtures = testing::FixturesDir() + "/dbd-xbase/";
    for (const char* name : {"ntx-char.dbf", "ntx-char.ntx"}) {
      fs::copy_file(fixtures + name, dir_ + "/" + name);
      fs::permissions(dir_ + "/" + name, fs::perms::owner_write, fs::perm_options::add);
    }
  }
  std::string binary_;
  std::string dir_;
};

TEST_F(AppIndexEndToEndTest, AnotherWorkstationReadsTheNewOrderWhileTheTableIsOpen) {
  const std::string index = dir_ + "/ntx-char.ntx";
  ASSERT_EQ(FirstEntries(index, 4), "4 20 32 48\n");
  TmuxTerminal term(dir_);
  ASSERT_TRUE(term.ok());
  term.Type(binary_ + " --index ntx-char.ntx ntx-char");
  term.Keys("Enter");
  // In key order the first record is record 4 ("1").
  ASSERT_TRUE(term.WaitForText("Record:      4/    68")) << term.Screen();
  term.Keys("Enter");
  term.Type("99");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitFor([&](const std::string&) { return FirstEntries(index, 3) == "20 32 48\n"; }))
      << FirstEntries(index, 3);
  // "99" sorts after the keys "9" and before "9g" (record 66).
  EXPECT_EQ(testing::CommandOutput(testing::ToolsDir() + "/ntx-walk " + index +
                                   " | awk -F'\t' '$1 == 4 { getline; print $1 }'"),
            "66\n");

  // An appended record has a blank key, the smallest.
  term.Keys("F12");
  ASSERT_TRUE(term.WaitForText("Record:     69/    69")) << term.Screen();
  EXPECT_EQ(FirstEntries(index, 2), "69 20\n");
  EXPECT_NE(term.Screen().find(".dbf View: ntx-char.dbf"), std::string::npos) << term.Screen();
  term.Keys("F10");
  ASSERT_TRUE(term.WaitWhileText(".dbf View")) << term.Screen();
}

TEST_F(AppIndexEndToEndTest, ARefusedIndexEndsWithTheReasonAndAFailingStatus) {
  TmuxTerminal term(dir_);
  ASSERT_TRUE(term.ok());
  term.Type(binary_ + " --index ntx-char.dbf ntx-char; echo \"status $?\"");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText("status 1")) << term.Screen();
  EXPECT_NE(term.Screen().find(" Index ntx-char.dbf can't be used: "), std::string::npos) << term.Screen();
  EXPECT_FALSE(term.AlternateScreen());
}

}  // namespace
}  // namespace quillon
