#include "platform/console/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace quillon {
namespace {

// A pseudo-terminal: the back end gets the terminal side, the test plays
// the terminal emulator on the other.
class PseudoTerminal {
 public:
  PseudoTerminal(int rows, int cols) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal_, 0);
    SetSize(rows, cols);
  }
  ~PseudoTerminal() {
    ::close(terminal_);
    ::close(master_);
  }
  void SetSize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
  }
  // Everything the program has written so far.
  std::string Shown() {
    std::string out;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 50) > 0) {
      ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      out.append(buffer, static_cast<size_t>(count));
    }
    return out;
  }
  int terminal() const { return terminal_; }
  termios Settings() const {
    termios settings{};
    ::tcgetattr(terminal_, &settings);
    return settings;
  }

 private:
  int master_ = -1, terminal_ = -1;
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

TEST(TerminalBackendTest, TakesOverAndGivesBackExactly) {
  PseudoTerminal pty(25, 80);
  termios before = pty.Settings();
  {
    TerminalBackend backend(pty.terminal(), pty.terminal());
    ASSERT_TRUE(backend.TakeOver(24, 80).ok());
    EXPECT_EQ(backend.rows(), 25);
    EXPECT_EQ(backend.cols(), 80);
    termios raw = pty.Settings();
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl+C and Ctrl+Z still work
    EXPECT_NE(pty.Shown().find("\x1b[?1049h"), std::string::npos);
    backend.Release();
    EXPECT_TRUE(SameSettings(pty.Settings(), before));
    EXPECT_NE(pty.Shown().find("\x1b[?1049l"), std::string::npos);
    ASSERT_TRUE(backend.TakeOver(24, 80).ok());
  }  // destruction gives the terminal back too
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_NE(pty.Shown().find("\x1b[?1049l"), std::string::npos);
}

TEST(TerminalBackendTest, ASmallTerminalIsRefusedWithoutTouchingIt) {
  PseudoTerminal pty(20, 70);
  termios before = pty.Settings();
  TerminalBackend backend(pty.terminal(), pty.terminal());
  Status status = backend.TakeOver(24, 80);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            "The terminal is 70x20; Quillon needs at least 80x24. Enlarge the window and start again.");
  EXPECT_EQ(pty.Shown(), "");
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

TEST(TerminalBackendTest, NotATerminalIsRefused) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  TerminalBackend backend(pipe_fds[0], pipe_fds[1]);
  EXPECT_FALSE(backend.TakeOver(24, 80).ok());
  backend.LineText("plain", Colour{15, 0});  // no colour codes into a pipe
  backend.LineBreak();
  char buffer[16] = {};
  EXPECT_EQ(::read(pipe_fds[0], buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "plain\n");
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST(TerminalBackendTest, LineTextCarriesItsColour) {
  PseudoTerminal pty(25, 80);
  TerminalBackend backend(pty.terminal(), pty.terminal());
  backend.LineText(" File ", Colour{15, 0});
  EXPECT_EQ(pty.Shown(), "\x1b[97;40m File \x1b[0m");
}

// Types a lone Esc and reads until it comes; the milliseconds that took, or
// -1 when something else came or nothing within ten seconds.
int64_t MsUntilEsc(PseudoTerminal& pty, TerminalBackend& backend) {
  pty.Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  std::optional<InputEvent> esc = backend.ReadInput(10000);
  const auto waited = std::chrono::steady_clock::now() - start;
  if (!esc || esc->key.name != KeyName::kEsc) return -1;
  return std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
}

TEST(TerminalBackendTest, KeysAndTheLoneEsc) {
  PseudoTerminal pty(25, 80);
  TerminalBackend backend(pty.terminal(), pty.terminal());
  ASSERT_TRUE(backend.TakeOver(24, 80).ok());
  pty.Shown();
  pty.Type("\x1b[6;5~x");
  std::optional<InputEvent> first = backend.ReadInput(1000);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->key, (Key{KeyName::kPgDn, 0, true}));
  std::optional<InputEvent> second = backend.ReadInput(1000);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->key, (Key{KeyName::kChar, U'x'}));
  EXPECT_FALSE(backend.ReadInput(0));  // nothing typed: no wait

  // The lone Esc is settled by the Esc delay, long before the read's own
  // deadline. How the delay counts is the decoder's (its tests run on their
  // own clock); here only lower bounds of real time are checked, which no
  // machine load can break.
  EXPECT_GE(MsUntilEsc(pty, backend), InputDecoder::kEscTimeoutMs - 5);
}

// The bytes of one key in two reads, as a slow remote link delivers them,
// make that key. The Esc delay is at its longest, so that however late the
// test runs the second part, the first is still waiting.
TEST(TerminalBackendTest, AKeySplitOverTwoReadsIsOneKey) {
  PseudoTerminal pty(25, 80);
  ::setenv("ESCDELAY", std::to_string(InputDecoder::kMaxEscTimeoutMs).c_str(), 1);
  TerminalBackend backend(pty.terminal(), pty.terminal());
  ::unsetenv("ESCDELAY");
  ASSERT_TRUE(backend.TakeOver(24, 80).ok());
  pty.Type("\x1b");
  EXPECT_FALSE(backend.ReadInput(40));  // takes the Esc alone
  pty.Type("[A");
  std::optional<InputEvent> key = backend.ReadInput(2000);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key.name, KeyName::kUp);
}

TEST(TerminalBackendTest, EscDelayFollowsTheEnvironment) {
  PseudoTerminal pty(25, 80);
  ::setenv("ESCDELAY", "600", 1);
  TerminalBackend slow(pty.terminal(), pty.terminal());
  ::unsetenv("ESCDELAY");
  ASSERT_TRUE(slow.TakeOver(24, 80).ok());
  EXPECT_GE(MsUntilEsc(pty, slow), 595);
}

TEST(TerminalBackendTest, PresentSendsOnlyTheDifference) {
  PseudoTerminal pty(25, 80);
  TerminalBackend backend(pty.terminal(), pty.terminal());
  CellGrid grid(25, 80);
  backend.Present(grid, CursorState{});  // before taking over: nothing
  EXPECT_EQ(pty.Shown(), "");
  ASSERT_TRUE(backend.TakeOver(24, 80).ok());
  pty.Shown();
  backend.Present(grid, CursorState{0, 0, 0});
  EXPECT_GE(pty.Shown().size(), 2000u);  // the first frame is whole
  backend.Present(grid, CursorState{0, 0, 0});
  EXPECT_EQ(pty.Shown(), "");
  grid.at(3, 4).glyph = U'Q';
  backend.Present(grid, CursorState{0, 0, 0});
  EXPECT_EQ(pty.Shown(), "\x1b[4;5HQ");
}

TEST(TerminalBackendTest, AResizeIsAnEvent) {
  PseudoTerminal pty(25, 80);
  TerminalBackend backend(pty.terminal(), pty.terminal());
  ASSERT_TRUE(backend.TakeOver(24, 80).ok());
  pty.SetSize(30, 100);
  ::raise(SIGWINCH);  // the kernel signals only the terminal's foreground job
  std::optional<InputEvent> event = backend.ReadInput(1000);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, InputEvent::Kind::kResize);
  EXPECT_EQ(backend.rows(), 30);
  EXPECT_EQ(backend.cols(), 100);
}

TEST(TerminalBackendTest, MouseReportingFollowsTheSwitch) {
  PseudoTerminal pty(25, 80);
  TerminalBackend backend(pty.terminal(), pty.terminal());
  ASSERT_TRUE(backend.TakeOver(24, 80).ok());
  pty.Shown();
  backend.SetMouse(true, false);
  EXPECT_NE(pty.Shown().find("\x1b[?1000h\x1b[?1006h"), std::string::npos);
  pty.Type("\x1b[<0;5;6M\x1b[<0;5;6m");
  std::optional<InputEvent> click = backend.ReadInput(1000);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(click->row, 5);
  EXPECT_EQ(click->col, 4);
  EXPECT_FALSE(backend.ReadInput(50));  // the release is not reported
  backend.SetMouse(false, false);
  EXPECT_NE(pty.Shown().find("\x1b[?1000l"), std::string::npos);
}

}  // namespace
}  // namespace quillon
