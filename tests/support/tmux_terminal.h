// A real terminal for end-to-end tests: a tmux server of its own (unique
// socket, no configuration), one window of a given size running a plain
// shell or a given command, keys sent as a user types them (so the bytes are
// the ones a terminal sends), and the screen read back with capture-pane.
// Waits poll the screen, generously, instead of sleeping a fixed time.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run_command.h"
#include "support/test_paths.h"

namespace quillon::testing {

// Why the quillon binary cannot be run in tmux here (it is not built, or
// tmux is not installed); nothing when it can.
inline std::optional<std::string> MissingForTmuxRuns() {
  if (access((BinaryDir() + "/quillon").c_str(), X_OK) != 0) return "build the quillon target first";
  if (std::system("tmux -V >/dev/null 2>&1") != 0) return "tmux is not installed";
  return std::nullopt;
}

// Single quotes for a shell word.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Polls `condition` every 20 ms for up to `timeout_ms`.
inline bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

class TmuxTerminal {
 public:
  // A window of cols x rows in `work_dir`. With no command it runs a plain
  // shell with the prompt "$ " and is ok() once the prompt shows; a command
  // runs as given and is ok() once the window exists.
  explicit TmuxTerminal(const std::string& work_dir, int cols = 80, int rows = 25,
                        const std::string& command = "") {
    static int sessions = 0;
    socket_ = "quillon-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    std::string program = command.empty() ? "env -i PATH=/usr/bin:/bin TERM=xterm-256color HOME=/tmp "
                                            "PS1=\"$ \" bash --norc --noprofile"
                                          : command;
    ok_ = Run("new-session -d -s t -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
              ShellQuote(work_dir) + " " + ShellQuote(program)) == 0;
    if (ok_ && command.empty()) ok_ = WaitForText("$");
  }
  ~TmuxTerminal() { Run("kill-server"); }
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  bool ok() const { return ok_; }

  // Text typed literally, then keys by their tmux names ("Enter", "Down",
  // "F10"; "-H 1b 5b" sends bytes).
  void Type(const std::string& text) { Run("send-keys -t t -l " + ShellQuote(text)); }
  void Keys(const std::string& names) { Run("send-keys -t t " + names); }
  // Any other tmux command; gives what it printed.
  std::string Tmux(const std::string& args) { return Output(args); }

  // The screen, one line per row, trailing blanks cut.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(Output("capture-pane -p -t t"));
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
  // The screen with the history above it, as tmux prints it.
  std::string History() { return Output("capture-pane -p -t t -S -200"); }
  bool AlternateScreen() { return Output("display -p -t t '#{alternate_on}'").substr(0, 1) == "1"; }
  // Row and column of the cursor.
  std::pair<int, int> Cursor() {
    int row = -1, col = -1;
    std::sscanf(Output("display-message -p -t t '#{cursor_y} #{cursor_x}'").c_str(), "%d %d", &row, &col);
    return {row, col};
  }

  // Polls the screen until `done` holds (up to ten seconds).
  bool WaitFor(const std::function<bool(const std::string&)>& done) {
    return WaitUntil([&] { return done(Screen()); });
  }
  bool WaitForText(const std::string& text) {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  bool WaitWhileText(const std::string& text) {
    return WaitFor([&](const std::string& s) { return s.find(text) == std::string::npos; });
  }

 private:
  int Run(const std::string& args) {
    return std::system(("tmux -L " + socket_ + " -f /dev/null " + args + " >/dev/null 2>&1").c_str());
  }
  std::string Output(const std::string& args) {
    return CommandOutput("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }

  std::string socket_;
  bool ok_ = false;
};

}  // namespace quillon::testing
