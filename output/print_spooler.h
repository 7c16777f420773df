// The system print spooler, run on a finished job: a program started
// through Env with the job file on its input, waited for within a time
// limit on the Env clock, and stopped when the limit passes or the wait is
// cancelled, so that a spooler that never ends cannot hang the program.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/env.h"

namespace quillon {

struct SpoolerWait {
  std::chrono::milliseconds limit{30000};
  // Asked between looks at the spooler; true stops it.
  std::function<bool()> cancelled;
};

// Runs `command` on the job file `job_path` until it ends. Failures: the
// spooler cannot be started (kNotFound, "No printer: ..."), it failed
// (kIOError with what it wrote to its error output), it outran the limit
// or the wait was cancelled (kIOError saying so; it is stopped then).
Status RunSpooler(Env* env, const std::vector<std::string>& command, const std::string& job_path,
                  const SpoolerWait& wait);

}  // namespace quillon
