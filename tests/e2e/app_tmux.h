// A terminal for end-to-end tests of the quillon binary: a tmux server of
// its own (unique socket), one 80x25 window running a plain shell, keys
// sent as a user types them, and the screen read back with capture-pane.
// Waits poll the screen, generously, instead of sleeping a fixed time.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/test_table.h"
#include "support/run_command.h"

namespace quillon::testing {

class TmuxTerminal {
 public:
  TmuxTerminal(const std::string& work_dir, int cols = 80, int rows = 25) {
    static int sessions = 0;
    socket_ = "quillon-app-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    ok_ =
        Run("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c '" + work_dir +
            "' 'env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=/tmp PS1=\"$ \" bash --norc "
            "--noprofile'") == 0;
    if (ok_) ok_ = WaitFor([](const std::string& screen) { return screen.find("$") != std::string::npos; });
  }
  ~TmuxTerminal() { Run("kill-server"); }
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  bool ok() const { return ok_; }

  // Text typed literally, then keys by their tmux names ("Enter", "Down", "F10").
  void Type(const std::string& text) { Run("send-keys -t 0 -l " + Quote(text)); }
  void Keys(const std::string& names) { Run("send-keys -t 0 " + names); }

  // The screen, one line per row, trailing blanks cut.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(Output("capture-pane -p -t 0"));
    for (std::string line; std::getline(in, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }
  std::string Screen() {
    std::string all;
    for (const auto& line : Lines()) all += line + "\n";
    return all;
  }
  // Row and column of the cursor.
  std::pair<int, int> Cursor() {
    int row = -1, col = -1;
    std::sscanf(Output("display-message -p -t 0 '#{cursor_y} #{cursor_x}'").c_str(), "%d %d", &row, &col);
    return {row, col};
  }

  // Polls the screen until `done` holds (up to ten seconds).
  bool WaitFor(const std::function<bool(const std::string&)>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done(Screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool WaitForText(const std::string& text) {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  bool WaitWhileText(const std::string& text) {
    return WaitFor([&](const std::string& s) { return s.find(text) == std::string::npos; });
  }

 private:
  static std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  int Run(const std::string& args) {
    return std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::string Output(const std::string& args) {
    return CommandOutput("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }

  std::string socket_;
  bool ok_ = false;
};

}  // namespace quillon::testing
