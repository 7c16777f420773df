// The quillon binary on a pseudo-terminal the test plays itself: the size
// set with TIOCSWINSZ, bytes sent with the gaps the test chooses, signals
// sent to the program, and everything the program writes collected, so
// that timing, sizes and a terminal that goes away can be tested exactly.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_paths.h"

namespace quillon::testing {

class PtyProgram {
 public:
  struct Options {
    int rows = 25, cols = 80;
    bool block_hangup = false;  // as nohup and some session managers start a program
    bool ignore_stop = false;   // as a shell without job control starts one
    std::vector<std::string> environment = {"TERM=xterm-256color"};
  };

  PtyProgram(const std::string& work_dir, const std::vector<std::string>& args, const Options& options) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    std::string terminal_name = ::ptsname(master_);
    SetSize(options.rows, options.cols);
    int pid_pipe[2];
    if (::pipe(pid_pipe) != 0) return;
    shell_ = ::fork();
    if (shell_ == 0) {
      ::close(pid_pipe[0]);
      ::close(master_);  // the terminal's other side belongs to the test alone
      RunAsShell(terminal_name, pid_pipe[1], work_dir, args, options);
    }
    ::close(pid_pipe[1]);
    if (::read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
    ::close(pid_pipe[0]);
  }
  ~PtyProgram() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (shell_ > 0 && !exit_status_) {
      ::kill(shell_, SIGKILL);
      ::waitpid(shell_, nullptr, 0);
    }
    CloseTerminal();
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool ok() const { return master_ >= 0 && shell_ > 0 && pid_ > 0; }
  pid_t pid() const { return pid_; }

  void SetSize(int rows, int cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel signals SIGWINCH
  }
  void Type(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) < 0) return;
  }
  void Signal(int signal_number) { ::kill(pid_, signal_number); }
  // The terminal goes away: the emulator closes its side.
  void CloseTerminal() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // The terminal's settings as the program has left them.
  termios Settings() const {
    termios settings{};
    ::tcgetattr(master_, &settings);
    return settings;
  }

  // Reads what the program wrote, waiting up to `wait_ms` for more.
  const std::string& Output(int wait_ms = 50) {
    char buffer[65536];
    pollfd ready{master_, POLLIN, 0};
    while (master_ >= 0 && ::poll(&ready, 1, wait_ms) > 0) {
      ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      output_.append(buffer, static_cast<size_t>(count));
    }
    return output_;
  }
  void ForgetOutput() {
    Output(0);
    output_.clear();
  }
  // Polls the output until `done` holds (up to `timeout_ms`).
  bool WaitForOutput(const std::function<bool(const std::string&)>& done, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done(Output(20))) return true;
    }
    return done(Output(0));
  }
  bool WaitForText(const std::string& text, int timeout_ms = 10000) {
    return WaitForOutput([&](const std::string& out) { return out.find(text) != std::string::npos; },
                         timeout_ms);
  }

  // The program's exit status (as the shell passes it on: 128 + the signal
  // that ended it) once it has ended within `timeout_ms`.
  std::optional<int> WaitExit(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exit_status_) {
      int status = 0;
      if (::waitpid(shell_, &status, WNOHANG) == shell_) {
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      if (master_ >= 0) Output(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exit_status_;
  }
  // The program's state letter from /proc (R, S, T ...).
  char State() {
    std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return '?';
    char text[512] = {};
    size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    std::string stat(text, length);
    size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
  }
  // CPU time (user + system, in clock ticks) the program has used.
  long CpuTicks() {
    std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    char text[1024] = {};
    size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    std::string stat(text, length);
    size_t pos = stat.rfind(')');
    if (pos == std::string::npos) return -1;
    // Fields after the name: state is the 3rd field, utime the 14th, stime the 15th.
    long utime = 0, stime = 0;
    std::sscanf(stat.c_str() + pos + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
                &stime);
    return utime + stime;
  }

 private:
  // The session's leader plays the shell: the program runs in a process
  // group of its own in the terminal's foreground, so that job-control stops
  // act as they do under a shell (a stop signal to an orphaned group is
  // dropped by the kernel). The leader ends with the program's status.
  [[noreturn]] static void RunAsShell(const std::string& terminal_name, int pid_out,
                                      const std::string& work_dir, const std::vector<std::string>& args,
                                      const Options& options) {
    ::setsid();
    int terminal = ::open(terminal_name.c_str(), O_RDWR);
    ::ioctl(terminal, TIOCSCTTY, 0);
    sigset_t mask;
    sigemptyset(&mask);
    if (options.block_hangup) sigaddset(&mask, SIGHUP);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::signal(SIGTTOU, SIG_IGN);
    pid_t program = ::fork();
    if (program == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(terminal, ::getpid());  // before the program touches the terminal
      ::signal(SIGTTOU, SIG_DFL);
      if (options.ignore_stop) ::signal(SIGTSTP, SIG_IGN);
      ::dup2(terminal, 0), ::dup2(terminal, 1), ::dup2(terminal, 2);
      if (terminal > 2) ::close(terminal);
      ::close(pid_out);
      if (::chdir(work_dir.c_str()) != 0) ::_exit(126);
      std::string binary = BinaryDir() + "/quillon";
      std::vector<std::string> arg_copy = args;
      std::vector<char*> argv = {binary.data()};
      for (std::string& arg : arg_copy) argv.push_back(arg.data());
      argv.push_back(nullptr);
      std::vector<std::string> env_copy = options.environment;
      std::vector<char*> envp;
      for (std::string& entry : env_copy) envp.push_back(entry.data());
      envp.push_back(nullptr);
      ::execve(binary.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::setpgid(program, program);
    ::tcsetpgrp(terminal, program);
    if (::write(pid_out, &program, sizeof program) < 0) ::_exit(125);
    ::close(pid_out);
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  int master_ = -1;
  pid_t shell_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::optional<int> exit_status_;
};

}  // namespace quillon::testing
