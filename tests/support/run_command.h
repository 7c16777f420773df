// Runs a shell command for the tests that drive outside tools (the interop
// readers, tmux) and gives back what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace quillon::testing {

// Standard output of a shell command and its exit status (-1 when it could
// not run or did not exit normally).
struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Only the standard output, for tests that compare it whatever the status.
inline std::string CommandOutput(const std::string& command) { return RunCommand(command).output; }

}  // namespace quillon::testing
