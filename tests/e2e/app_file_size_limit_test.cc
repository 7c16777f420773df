// A file-size limit (ulimit -f, which sets RLIMIT_FSIZE for the program the
// shell starts) met by F11, F9, F3 and F6 in the quillon binary in a real
// terminal (tmux): each write is refused like a full disk, with the alert
// and no file or temporary file left, and the program goes on instead of
// being ended by SIGXFSZ.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/folder_traps.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::TmuxTerminal;

// Far more than the limit of 8 KB in every output.
std::vector<testing::TestRecord> ManyRecords() {
  std::vector<testing::TestRecord> records;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    records.push_back({{"NAME" + n, std::string(5 - n.size(), ' ') + n}});
  }
  return records;
}

TEST(AppFileSizeLimitTest, EachOutputPastTheLimitIsRefusedLikeAFullDiskAndTheProgramGoesOn) {
  if (std::optional<std::string> missing = testing::MissingForTmuxRuns()) GTEST_SKIP() << *missing;
  const std::string dir = testing::ScratchDir();
  testing::WriteTestTable(dir + "/T.DBF", {{"NAME", 'C', 10}, {"NUM", 'N', 5}}, ManyRecords());
  TmuxTerminal term(dir);
  ASSERT_TRUE(term.ok());
  term.Type("ulimit -f 8; " + testing::BinaryDir() + "/quillon T.DBF; echo \"status:\" $?");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText("Record:")) << term.Screen();

  struct Output {
    std::string key, typed, alert;
  };
  const Output outputs[] = {
      {"F11", "OUT", "The data cannot be exported"},
      {"F9", "N\rY\rLIST", "The listing was not printed"},
      {"F3", "NAME\rIDX", "The index cannot be built"},
  };
  for (const Output& output : outputs) {
    term.Keys(output.key);
    for (char c : output.typed) c == '\r' ? term.Keys("Enter") : term.Type(std::string(1, c));
    term.Keys("PageDown");
    ASSERT_TRUE(term.WaitForText(output.alert)) << output.key << "\n" << term.Screen();
    EXPECT_NE(term.Screen().find("File too large"), std::string::npos) << term.Screen();
    term.Keys("Enter");
    ASSERT_TRUE(term.WaitWhileText(output.alert)) << term.Screen();
  }
  term.Keys("F6");
  ASSERT_TRUE(term.WaitForText("Generate HTML table?")) << term.Screen();
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitWhileText("Generate HTML table?")) << term.Screen();
  term.Keys("F10");
  // The command line holds "status:" only with a quote after it, so this
  // waits for the shell's answer after the program ended.
  ASSERT_TRUE(term.WaitForText("status: ")) << term.Screen();
  EXPECT_NE(term.Screen().find("status: 0"), std::string::npos) << term.Screen();
  EXPECT_EQ(testing::FolderNames(dir), std::set<std::string>{"T.DBF"});
}

}  // namespace
}  // namespace quillon
