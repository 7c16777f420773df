#include "platform/console/terminal_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace quillon {
namespace {

// What the signal handlers need to give the terminal back. Handlers may only
// touch plain data and call async-signal-safe functions (write, tcsetattr,
// sigaction, raise), so the state lives here rather than in the back end.
struct HeldTerminal {
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  char restore[160] = {};
  size_t restore_length = 0;
};

HeldTerminal g_held;
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous_fatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];
struct sigaction g_previous_continue, g_previous_winch;

// Enter the alternate screen (saving the cursor), no auto-wrap.
constexpr char kSetup[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
constexpr char kMouseOff[] = "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l";

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more to do
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

void RestoreHeldTerminal() {
  if (!g_holding) return;
  WriteAll(g_held.out_fd, g_held.restore, g_held.restore_length);
  ::tcsetattr(g_held.in_fd, TCSADRAIN, &g_held.saved);
}

void OnFatalSignal(int signal_number) {
  RestoreHeldTerminal();
  g_holding = 0;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);  // delivered as the handler returns
}

// The handlers below note what happened in a flag and write a byte to this
// pipe, which the input wait watches: a signal that comes after the flags
// were looked at but before the wait began still ends the wait.
int g_wake_fds[2] = {-1, -1};

void OpenWakePipe() {
  if (g_wake_fds[0] >= 0) return;  // kept for the life of the process
  if (::pipe(g_wake_fds) != 0) {
    g_wake_fds[0] = g_wake_fds[1] = -1;
    return;
  }
  for (int fd : g_wake_fds) {
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void WakeInputWait() {
  int saved_errno = errno;
  char byte = 1;
  if (g_wake_fds[1] >= 0 && ::write(g_wake_fds[1], &byte, 1) < 0) {
    // full: the wait is woken already
  }
  errno = saved_errno;
}

void DrainWakePipe() {
  char bytes[64];
  while (::read(g_wake_fds[0], bytes, sizeof bytes) > 0) {
  }
}

// Every continue redraws the screen: whoever stopped the program may have
// drawn over it.
void OnContinue(int) {
  g_resumed = 1;
  g_resized = 1;
  WakeInputWait();
}

// Ctrl+Z, or a stop from another process, is not handled as it comes: SIGTSTP
// stays blocked and is left pending, and the input wait wakes on it through a
// signalfd. The program then gives the terminal back and unblocks it, and the
// kernel stops the process there, unless a SIGCONT came in the meantime, which
// discards a pending stop. A handler cannot do that: it has taken the stop
// off the queue and must send itself a new one, and a continue that arrives
// just before it is lost under that new stop, which leaves the program
// stopped for good when stops and continues come in quick succession.
struct StopSignalWatch {
  bool watching = false;
  int fd = -1;  // readable while a stop is pending; -1 if none could be made
  struct sigaction previous {};
};
StopSignalWatch g_stops;

sigset_t OnlyStop() {
  sigset_t only_stop;
  sigemptyset(&only_stop);
  sigaddset(&only_stop, SIGTSTP);
  return only_stop;
}

void WatchStops() {
  struct sigaction current {};
  ::sigaction(SIGTSTP, nullptr, &current);
  sigset_t only_stop = OnlyStop(), mask;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  // Started where suspending is not wanted: leave it so.
  if (current.sa_handler == SIG_IGN || sigismember(&mask, SIGTSTP) == 1) return;
  ::sigprocmask(SIG_BLOCK, &only_stop, nullptr);  // before the default action is set
  g_stops.previous = current;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  g_stops.fd = ::signalfd(-1, &only_stop, SFD_NONBLOCK | SFD_CLOEXEC);
  g_stops.watching = true;
}

void StopWatchingStops() {
  if (!g_stops.watching) return;
  if (g_stops.fd >= 0) ::close(g_stops.fd);
  g_stops.fd = -1;
  ::sigaction(SIGTSTP, &g_stops.previous, nullptr);
  // A stop still pending takes effect now, with the terminal given back.
  sigset_t only_stop = OnlyStop();
  ::sigprocmask(SIG_UNBLOCK, &only_stop, nullptr);
  g_stops.watching = false;
}

bool StopPending() {
  if (!g_stops.watching) return false;
  sigset_t pending;
  return ::sigpending(&pending) == 0 && sigismember(&pending, SIGTSTP) == 1;
}

// Gives the terminal back and lets a pending stop take effect; once running
// again, takes the terminal back. The screen is redrawn by the input loop.
void SuspendForPendingStop() {
  if (!StopPending()) return;
  RestoreHeldTerminal();
  sigset_t only_stop = OnlyStop();
  ::sigprocmask(SIG_UNBLOCK, &only_stop, nullptr);  // stops here unless continued since
  ::sigprocmask(SIG_BLOCK, &only_stop, nullptr);
  if (g_holding) {
    ::tcsetattr(g_held.in_fd, TCSADRAIN, &g_held.raw);
    WriteAll(g_held.out_fd, kSetup, sizeof kSetup - 1);
  }
  g_resumed = 1;
  g_resized = 1;
}

void OnResize(int) {
  g_resized = 1;
  WakeInputWait();
}

void AtExit() {
  RestoreHeldTerminal();
  g_holding = 0;
}

void InstallHandlers() {
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(AtExit);
    at_exit_registered = true;
  }
  OpenWakePipe();
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnFatalSignal;
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    ::sigaction(kFatalSignals[i], &action, &g_previous_fatal[i]);
  }
  action.sa_handler = OnContinue;
  ::sigaction(SIGCONT, &action, &g_previous_continue);
  // No SA_RESTART: a resize interrupts the wait for input.
  action.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &action, &g_previous_winch);
  WatchStops();
}

void RemoveHandlers() {
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    ::sigaction(kFatalSignals[i], &g_previous_fatal[i], nullptr);
  }
  StopWatchingStops();
  ::sigaction(SIGCONT, &g_previous_continue, nullptr);
  ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
}

bool TerminalSize(int fd, int& rows, int& cols) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  // A terminal may report anything (up to 65535 each way): keep to what a
  // screen grid holds.
  rows = std::min<int>(size.ws_row, CellGrid::kMaxRows);
  cols = std::min<int>(size.ws_col, CellGrid::kMaxCols);
  return true;
}

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "linux") == 0;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TerminalBackend::TerminalBackend(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), renderer_(!IsLinuxConsole()) {
  colour_output_ = ::isatty(out_fd_) != 0;
  decoder_.set_esc_timeout_ms(EscDelayFromSetting(std::getenv("ESCDELAY")));
  QuerySize();
}

TerminalBackend::~TerminalBackend() { Release(); }

void TerminalBackend::QuerySize() {
  int rows = 0, cols = 0;
  if (TerminalSize(out_fd_, rows, cols) || TerminalSize(in_fd_, rows, cols)) rows_ = rows, cols_ = cols;
}

int TerminalBackend::rows() const { return rows_; }
int TerminalBackend::cols() const { return cols_; }

void TerminalBackend::Write(std::string_view bytes) { WriteAll(out_fd_, bytes.data(), bytes.size()); }

void TerminalBackend::LineText(std::string_view text, Colour colour) {
  if (!colour_output_) {
    Write(text);
    return;
  }
  std::string out;
  TerminalRenderer::AppendColour(colour, out);
  out += text;
  out += "\x1b[0m";
  Write(out);
}

void TerminalBackend::LineBreak() { Write(taken_over_ ? "\r\n" : "\n"); }

Status TerminalBackend::TakeOver(int min_rows, int min_cols) {
  if (taken_over_) return Status::Ok();
  if (g_holding) return Status::InvalidArgument("The terminal is already in use by this program.");
  if (!::isatty(in_fd_) || !::isatty(out_fd_)) {
    return Status::InvalidArgument("Quillon needs a terminal: its input or output is not one.");
  }
  QuerySize();
  if (rows_ < min_rows || cols_ < min_cols) {
    return Status::InvalidArgument("The terminal is " + std::to_string(cols_) + "x" + std::to_string(rows_) +
                                   "; Quillon needs at least " + std::to_string(min_cols) + "x" +
                                   std::to_string(min_rows) + ". Enlarge the window and start again.");
  }
  termios saved{};
  if (::tcgetattr(in_fd_, &saved) != 0) {
    return Status::IOError(std::string("Cannot set up the terminal: ") + std::strerror(errno));
  }
  termios raw = saved;
  // Raw input, but keep the signal keys: Ctrl+C ends the program and Ctrl+Z
  // suspends it, and both give the terminal back first.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  g_held.in_fd = in_fd_;
  g_held.out_fd = out_fd_;
  g_held.saved = saved;
  g_held.raw = raw;
  std::string restore = kMouseOff;
  // The alternate screen is cleared before it is left: tmux lets lines of an
  // alternate screen written after a resize leak into the normal one.
  restore += "\x1b[0m\x1b[H\x1b[2J\x1b[?7h";
  if (!IsLinuxConsole()) restore += "\x1b[0 q";
  restore += "\x1b[?25h\x1b[?1049l";
  std::memcpy(g_held.restore, restore.data(), restore.size());
  g_held.restore_length = restore.size();
  g_resized = 0;
  g_resumed = 0;
  InstallHandlers();
  g_holding = 1;
  if (::tcsetattr(in_fd_, TCSADRAIN, &raw) != 0) {
    g_holding = 0;
    RemoveHandlers();
    return Status::IOError(std::string("Cannot set up the terminal: ") + std::strerror(errno));
  }
  Write(kSetup);
  taken_over_ = true;
  renderer_.Invalidate();
  SetMouse(mouse_on_, mouse_motion_);
  return Status::Ok();
}

void TerminalBackend::Release() {
  if (!taken_over_) return;
  RestoreHeldTerminal();
  g_holding = 0;
  RemoveHandlers();
  taken_over_ = false;
}

void TerminalBackend::Present(const CellGrid& screen, const CursorState& cursor) {
  if (!taken_over_) return;
  last_screen_ = screen;
  last_cursor_ = cursor;
  std::string out;
  renderer_.Render(screen, cursor, out);
  if (!out.empty()) Write(out);
}

// The terminal has gone (hang-up, closed input, a read error): end as a
// hang-up does, giving the terminal state back first. A program started with
// SIGHUP blocked or ignored survives the raise; it must still end rather than
// wait for input that never comes. _Exit writes nothing more (no buffers are
// flushed, no edit is finished) and the table's locks go with its
// descriptors.
[[noreturn]] void TerminalBackend::EndOnLostTerminal() {
  Release();
  ::raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

void TerminalBackend::RedrawAfterResume() {
  renderer_.Invalidate();
  SetMouse(mouse_on_, mouse_motion_);
  if (last_screen_.rows() > 0) Present(last_screen_, last_cursor_);
}

std::optional<InputEvent> TerminalBackend::ReadInput(int timeout_ms) {
  int64_t deadline = timeout_ms < 0 ? -1 : NowMs() + timeout_ms;
  for (;;) {
    SuspendForPendingStop();
    if (g_resumed) {
      g_resumed = 0;
      if (taken_over_) RedrawAfterResume();
    }
    if (g_resized) {
      g_resized = 0;
      int old_rows = rows_, old_cols = cols_;
      QuerySize();
      if (rows_ != old_rows || cols_ != old_cols) {
        renderer_.Invalidate();
        InputEvent resize;
        resize.kind = InputEvent::Kind::kResize;
        return resize;
      }
    }
    if (std::optional<InputEvent> event = decoder_.Next()) return event;

    int wait = -1;
    if (deadline >= 0) wait = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    int settle = decoder_.ms_until_timeout();
    if (settle >= 0 && (wait < 0 || settle < wait)) wait = settle;

    // Wake for a signal or a stop as for a key (poll passes over a
    // descriptor of -1). Without a signalfd, look for a stop at least every
    // 100 ms.
    pollfd watched[3] = {{in_fd_, POLLIN, 0}, {g_wake_fds[0], POLLIN, 0}, {g_stops.fd, POLLIN, 0}};
    if (g_stops.watching && g_stops.fd < 0 && (wait < 0 || wait > 100)) wait = 100;
    const pollfd& input = watched[0];
    int64_t before = NowMs();
    int ready = ::poll(watched, 3, wait);
    int64_t elapsed = NowMs() - before;
    if (ready < 0) {
      if (errno == EINTR) continue;
      EndOnLostTerminal();
    }
    if (ready > 0 && watched[1].revents != 0) DrainWakePipe();
    if (ready > 0 && input.revents == 0) {  // a signal or a stop
      decoder_.Tick(static_cast<int>(elapsed));
      continue;
    }
    if (ready > 0) {
      char buffer[4096];
      ssize_t count = ::read(in_fd_, buffer, sizeof buffer);
      if (count > 0) {
        decoder_.Feed(std::string_view(buffer, static_cast<size_t>(count)));
        continue;
      }
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      EndOnLostTerminal();
    }
    decoder_.Tick(static_cast<int>(std::max<int64_t>(elapsed, wait)));
    if (decoder_.has_event()) continue;
    if (deadline >= 0 && NowMs() >= deadline) return std::nullopt;
  }
}

void TerminalBackend::SetMouse(bool on, bool report_motion) {
  mouse_on_ = on;
  mouse_motion_ = on && report_motion;
  decoder_.set_report_motion(mouse_motion_);
  if (!taken_over_) return;
  std::string out = kMouseOff;
  if (on) out += mouse_motion_ ? "\x1b[?1003h\x1b[?1006h" : "\x1b[?1000h\x1b[?1006h";
  Write(out);
}

void TerminalBackend::Tone(double /*hertz*/, double /*ticks*/) { Write("\a"); }

}  // namespace quillon
