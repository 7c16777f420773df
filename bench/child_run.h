// Running one measured job in a child process, so that each run is measured
// alone: its own peak memory, nothing left cached in the benchmark's process.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <type_traits>

namespace quillon::bench {

// Forks, runs `measure` in the child and gives back the figures it returns
// (a trivially copyable value, sent through a pipe); `failed` when the
// child sends none.
template <typename Figures, typename Measure>
Figures InChildProcess(Measure measure, Figures failed) {
  static_assert(std::is_trivially_copyable_v<Figures>);
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Figures figures = measure();
    if (write(fds[1], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Figures figures = failed;
  if (read(fds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = failed;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return figures;
}

}  // namespace quillon::bench
