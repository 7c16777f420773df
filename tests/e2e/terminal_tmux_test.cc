// End-to-end tests of the terminal back end: the console_echo tool runs in
// a tmux pane, keys are sent with tmux send-keys (so the bytes are the ones
// a real terminal sends), and the codes it logs and the pane's content
// before and after are checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::ReadFile;

using testing::ShellQuote;
using testing::TmuxTerminal;

bool WaitFor(const std::function<bool()>& condition) { return testing::WaitUntil(condition); }

class TerminalTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::CommandOutput("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    echo_ = testing::BinaryDir() + "/tools/console_echo";
    struct stat info;
    ASSERT_EQ(::stat(echo_.c_str(), &info), 0) << "build the console_echo tool first: " << echo_;
    dir_ = testing::ScratchDir();
    log_ = dir_ + "/events.log";
  }

  std::string Log() { return ReadFile(log_); }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::stringstream in(Log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }
  // The events between "ready" and the end of the log.
  std::vector<std::string> Events() {
    std::vector<std::string> lines = LogLines();
    if (!lines.empty()) lines.erase(lines.begin());
    if (!lines.empty() && lines.back() == "bye") lines.pop_back();
    return lines;
  }
  int EchoPid() {
    std::string log = Log();
    return log.rfind("ready ", 0) == 0 ? std::atoi(log.c_str() + 6) : -1;
  }
  // A shell line that records the terminal settings, runs console_echo and
  // records them again.
  std::string Wrapped(const std::string& options) {
    return "sh -c " + ShellQuote("trap : INT; stty -g > " + dir_ + "/before.stty; echo BEFORE-LINE; " +
                                 echo_ + " " + log_ + " " + options + "; stty -g > " + dir_ +
                                 "/after.stty; echo AFTER-LINE; sleep 60");
  }
  void ExpectRestored(TmuxTerminal& pane) {
    ASSERT_TRUE(WaitFor([&] { return pane.History().find("AFTER-LINE") != std::string::npos; }))
        << pane.History();
    std::string screen = pane.History();
    // Nothing of the program's screen is left; between the two lines only
    // the shell's report of a signal may stand ("Terminated", "Hangup").
    EXPECT_EQ(screen.rfind("BEFORE-LINE\n", 0), 0u) << screen;
    size_t after = screen.find("AFTER-LINE");
    EXPECT_LE(std::count(screen.begin(), screen.begin() + after, '\n'), 2) << screen;
    EXPECT_EQ(screen.find("console_echo ready"), std::string::npos) << screen;
    EXPECT_FALSE(pane.AlternateScreen());
    EXPECT_EQ(ReadFile(dir_ + "/after.stty"), ReadFile(dir_ + "/before.stty"));
    EXPECT_FALSE(ReadFile(dir_ + "/before.stty").empty());
  }

  std::string echo_, dir_, log_;
};

TEST_F(TerminalTmuxTest, KeysArriveAsEventCodes) {
  TmuxTerminal pane(dir_, 80, 25, Wrapped(""));
  ASSERT_TRUE(WaitFor([&] { return Logged("ready"); }));
  EXPECT_TRUE(pane.AlternateScreen());
  pane.Keys("F7 Up PgDn C-PgDn M-F1 F10 Home End Left Right C-Left C-Home Enter a F12");
  ASSERT_TRUE(WaitFor([&] { return Events().size() >= 15; })) << Log();
  // A lone Esc is Esc, not the start of a sequence.
  pane.Keys("Escape");
  ASSERT_TRUE(WaitFor([&] { return Events().size() >= 16; })) << Log();
  pane.Keys("q");
  ASSERT_TRUE(WaitFor([&] { return Logged("bye"); })) << Log();
  std::vector<std::string> expected = {"65574", "65558", "65554", "589842", "327712", "65577",
                                       "65556", "65555", "65557", "65559",  "589845", "589844",
                                       "13",    "97",    "65579", "65551",  "113"};
  EXPECT_EQ(Events(), expected);
  ExpectRestored(pane);
}

TEST_F(TerminalTmuxTest, KeyWaitDeliversKeyCodes) {
  TmuxTerminal pane(dir_, 80, 25, Wrapped("--keys"));
  ASSERT_TRUE(WaitFor([&] { return Logged("ready"); }));
  pane.Keys("F1 F2 Up C-Left C-PgUp DC BSpace C-y q");
  ASSERT_TRUE(WaitFor([&] { return Logged("bye"); })) << Log();
  std::vector<std::string> expected = {"28", "-1", "5", "26", "31", "7", "8", "25", "113"};
  EXPECT_EQ(Events(), expected);
  ExpectRestored(pane);
}

TEST_F(TerminalTmuxTest, AClickIsReportedOnceAsALeftPress) {
  TmuxTerminal pane(dir_, 80, 25, Wrapped("--mouse"));
  ASSERT_TRUE(WaitFor([&] { return Logged("ready"); }));
  // SGR reports of a press and release at column 10, row 5 (1-based), then
  // a right-button press at 3,2, which is told apart from a left one.
  pane.Keys("-H 1b 5b 3c 30 3b 31 30 3b 35 4d 1b 5b 3c 30 3b 31 30 3b 35 6d");
  pane.Keys("-H 1b 5b 3c 32 3b 33 3b 32 4d");
  pane.Keys("q");
  ASSERT_TRUE(WaitFor([&] { return Logged("bye"); })) << Log();
  std::vector<std::string> expected = {"1048589 4 9", "1048590 1 2", "113"};
  EXPECT_EQ(Events(), expected);
  ExpectRestored(pane);
}

TEST_F(TerminalTmuxTest, AResizeIsDeliveredAndTheConsoleStillComesBack) {
  TmuxTerminal pane(dir_, 80, 25, Wrapped(""));
  ASSERT_TRUE(WaitFor([&] { return Logged("ready"); }));
  pane.Tmux("resize-window -t t -x 100 -y 30");
  ASSERT_TRUE(WaitFor([&] { return Logged("1048600 30x100"); })) << Log();
  ASSERT_TRUE(WaitFor([&] { return pane.History().find("1048600 30x100") != std::string::npos; }));
  pane.Keys("q");
  ExpectRestored(pane);
}

struct SignalCase {
  const char* name;
  int signal_number;  // 0: Ctrl+C typed in the pane
};

class TerminalSignalTest : public TerminalTmuxTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalSignalTest, TheConsoleIsRestored) {
  TmuxTerminal pane(dir_, 80, 25, Wrapped(""));
  ASSERT_TRUE(WaitFor([&] { return Logged("ready"); }));
  ASSERT_TRUE(WaitFor([&] { return pane.History().find("console_echo ready") != std::string::npos; }));
  if (GetParam().signal_number == 0) {
    pane.Keys("C-c");
  } else {
    ASSERT_EQ(::kill(EchoPid(), GetParam().signal_number), 0);
  }
  ExpectRestored(pane);
  EXPECT_FALSE(Logged("bye"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest,
                         ::testing::Values(SignalCase{"CtrlC", 0}, SignalCase{"Term", SIGTERM},
                                           SignalCase{"Hup", SIGHUP}, SignalCase{"Segv", SIGSEGV}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TerminalTmuxTest, SuspendAndResumeWithCtrlZ) {
  // An interactive shell, so that Ctrl+Z stops the job and fg resumes it.
  // console_echo runs as a job of its own, so that the shell reports the
  // stop only once it has stopped (and given the terminal back).
  TmuxTerminal pane(dir_, 80, 25, "env PS1='$ ' bash --norc --noprofile");
  auto prompts = [&] {
    std::string screen = pane.History();
    return std::count(screen.begin(), screen.end(), '$');
  };
  ASSERT_TRUE(WaitFor([&] { return prompts() >= 1; }));
  pane.Keys(ShellQuote("stty -g > " + dir_ + "/before.stty") + " Enter");
  ASSERT_TRUE(WaitFor([&] { return prompts() >= 2; }));
  pane.Keys(ShellQuote(echo_ + " " + log_) + " Enter");
  ASSERT_TRUE(WaitFor([&] { return Logged("ready"); }));
  ASSERT_TRUE(WaitFor([&] { return pane.History().find("console_echo ready") != std::string::npos; }));
  pane.Keys("C-z");
  // The shell reads input again once its prompt is back (it may flush what
  // was typed before).
  ASSERT_TRUE(WaitFor([&] {
    std::string screen = pane.History();
    size_t stopped = screen.find("Stopped");
    return stopped != std::string::npos && screen.find("\n$", stopped) != std::string::npos;
  })) << pane.History();
  EXPECT_FALSE(pane.AlternateScreen());
  EXPECT_EQ(pane.History().find("console_echo ready"), std::string::npos);
  pane.Keys("fg Enter");
  ASSERT_TRUE(WaitFor([&] { return pane.AlternateScreen(); }));
  ASSERT_TRUE(WaitFor([&] { return pane.History().find("console_echo ready") != std::string::npos; }))
      << pane.History();
  pane.Keys("x");
  ASSERT_TRUE(WaitFor([&] { return Logged("120"); })) << Log();
  pane.Keys("q");
  ASSERT_TRUE(WaitFor([&] { return Logged("bye"); })) << Log();
  ASSERT_TRUE(WaitFor([&] { return !pane.AlternateScreen(); }));
  // The shell prints "AFTER-2" only after stty has written its file (the
  // typed line itself shows "AFTER-$((1+1))").
  pane.Keys(ShellQuote("stty -g > " + dir_ + "/after.stty; echo AFTER-$((1+1))") + " Enter");
  ASSERT_TRUE(WaitFor([&] { return pane.History().find("\nAFTER-2\n") != std::string::npos; }))
      << pane.History();
  EXPECT_EQ(ReadFile(dir_ + "/after.stty"), ReadFile(dir_ + "/before.stty"));
  std::vector<std::string> expected = {"120", "113"};
  EXPECT_EQ(Events(), expected);
}

TEST_F(TerminalTmuxTest, ASmallTerminalIsRefusedBeforeTheScreenIsTakenOver) {
  TmuxTerminal pane(
      dir_, 70, 20,
      "sh -c " + ShellQuote("echo BEFORE-LINE; " + echo_ + " " + log_ + "; echo EXIT=$?; sleep 60"));
  ASSERT_TRUE(WaitFor([&] { return pane.History().find("EXIT=") != std::string::npos; })) << pane.History();
  std::string screen = pane.History();
  EXPECT_NE(screen.find("BEFORE-LINE\nThe terminal is 70x20; Quillon needs at least 80x24."),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("EXIT=2"), std::string::npos);
  EXPECT_EQ(Log(), "refused\n");
}

}  // namespace
}  // namespace quillon
