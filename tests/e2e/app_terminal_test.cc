// The quillon binary on a pseudo-terminal the test drives byte by byte:
// what happens when the terminal goes away, when the program is suspended
// and resumed in quick succession, and when the terminal reports sizes
// that cannot be trusted.
#include <gtest/gtest.h>

#include <fstream>

#include "support/file_bytes.h"
#include "support/pty_program.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::PtyProgram;

class AppTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access((testing::BinaryDir() + "/quillon").c_str(), X_OK) != 0) GTEST_SKIP() << "build quillon first";
    dir_ = testing::ScratchDir();
    table_ = dir_ + "/t.dbf";
    testing::WriteTestTable(table_, {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}},
                            {{{"SMITH", "   12.50"}}, {{"ADAMS", "   -3.00"}}, {{"JONES", "  100.00"}}});
  }

  std::string dir_, table_;
};

constexpr char kMainScreenShown[] = ".dbf View";

TEST_F(AppTerminalTest, ATerminalThatGoesAwayEndsTheProgramEvenWithHangUpBlocked) {
  for (bool block_hangup : {false, true}) {
    std::string before = testing::ReadFile(table_);
    PtyProgram::Options options;
    options.block_hangup = block_hangup;
    PtyProgram program(dir_, {"t.dbf"}, options);
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(program.WaitForText(kMainScreenShown)) << program.Output();
    program.Type("SM");  // typing begun, never finished
    program.CloseTerminal();
    std::optional<int> status = program.WaitExit(5000);
    ASSERT_TRUE(status) << "still running, state " << program.State() << ", blocked " << block_hangup;
    EXPECT_EQ(testing::ReadFile(table_), before);
  }
}

TEST_F(AppTerminalTest, RapidSuspendAndResumeEndRunningAndRedrawn) {
  PtyProgram program(dir_, {"t.dbf"}, PtyProgram::Options{});
  ASSERT_TRUE(program.ok());
  ASSERT_TRUE(program.WaitForText(kMainScreenShown)) << program.Output();
  for (int round = 0; round < 40; ++round) {
    program.ForgetOutput();
    // Several stops and continues in a row, with gaps from none to a few
    // hundred microseconds: the continue may come while the stop is still
    // giving the terminal back.
    for (int pair = 0; pair < 3; ++pair) {
      program.Signal(SIGTSTP);
      if (round % 4 != 0) std::this_thread::sleep_for(std::chrono::microseconds(round * 20));
      program.Signal(SIGCONT);
    }
    ASSERT_TRUE(program.WaitForText(kMainScreenShown, 3000))
        << "round " << round << ": not redrawn, state " << program.State();
    EXPECT_NE(program.State(), 'T') << "round " << round;
    EXPECT_FALSE(program.Settings().c_lflag & ICANON) << "round " << round << ": the terminal is not raw";
  }
  // A stop that is not followed by a continue still stops the program, with
  // the terminal given back.
  program.Signal(SIGTSTP);
  for (int wait = 0; wait < 300 && program.State() != 'T'; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(program.State(), 'T');
  EXPECT_TRUE(program.Settings().c_lflag & ICANON);
  program.ForgetOutput();
  program.Signal(SIGCONT);
  EXPECT_TRUE(program.WaitForText(kMainScreenShown, 3000));
  program.Type("\x1b");
  EXPECT_TRUE(program.WaitExit(5000));
}

TEST_F(AppTerminalTest, StartedWithStopsIgnoredTheProgramIsNeverSuspended) {
  PtyProgram::Options options;
  options.ignore_stop = true;
  PtyProgram program(dir_, {"t.dbf"}, options);
  ASSERT_TRUE(program.ok());
  ASSERT_TRUE(program.WaitForText(kMainScreenShown)) << program.Output();
  program.Signal(SIGTSTP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(program.State(), 'T');
  EXPECT_FALSE(program.Settings().c_lflag & ICANON);
  program.Type("\x1b");  // a stopped program would not answer
  EXPECT_EQ(program.WaitExit(5000), 0) << "state " << program.State();
}

TEST_F(AppTerminalTest, AnImplausibleTerminalSizeIsClampedNotTrusted) {
  for (int size : {65535, 20000}) {
    PtyProgram::Options options;
    options.rows = size, options.cols = size;
    PtyProgram program(dir_, {"t.dbf"}, options);
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(program.WaitForText(kMainScreenShown)) << size << ": " << program.Output().substr(0, 300);
    // At most the clamped screen is drawn: 1000 columns on at most 500 rows.
    EXPECT_EQ(program.Output().find("\x1b[501;"), std::string::npos);
    EXPECT_EQ(program.Output().find(";1001H"), std::string::npos);
    program.Type("\x1b");
    EXPECT_EQ(program.WaitExit(10000), 0) << size;
  }
}

}  // namespace
}  // namespace quillon
