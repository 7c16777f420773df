/*
 * Starts the spooler command on a job file through Env and polls it every 50 milliseconds until it
 * ends, the limit passes or the wait is cancelled, then turns the outcome into a Status.
 */
#include "output/print_spooler.h"

namespace quillon {
namespace {

// How often a running spooler is looked at (and Esc asked for).
constexpr std::chrono::milliseconds kLookInterval{50};
// The exit status of a program the shell or posix_spawn could not run.
constexpr int kCommandNotRun = 127;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Seconds(std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  // Counts whole seconds, truncated: 30000 ms gives "30 seconds" and 1500 ms gives "1 second".
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

Status Judged(const std::string& program, const ProgramEnd& end) {
  if (end.exited && end.exit_code == 0) return Status::Ok();
  // Exit 127 means the command could not be run and reads as no printer. Any other ending,
  // including one without an exit, is a refusal that carries the trimmed error output.
  if (end.exited && end.exit_code == kCommandNotRun)
    return Status::NotFound("No printer: cannot run the print spooler " + program + ".");
  const std::string complaint = Trimmed(end.complaint);
  return Status::IOError("The print spooler refused the listing" +
                         (complaint.empty() ? std::string(".") : ": " + complaint));
}

}  // namespace

Status RunSpooler(Env* env, const std::vector<std::string>& command, const std::string& job_path,
                  const SpoolerWait& wait) {
  const std::string program = command.empty() ? std::string() : command[0];
  Result<std::unique_ptr<ChildProgram>> started = env->StartProgram(command, job_path);
  if (!started.ok())
    return Status::NotFound("No printer: cannot run the print spooler " + program + ": " +
                            FailureCause(started.status()));
  ChildProgram& spooler = **started;
  const auto deadline = env->Now() + wait.limit;
  while (true) {
    // The end is checked before the deadline, so a spooler that finished during the last sleep is
    // judged rather than stopped.
    if (std::optional<ProgramEnd> end = spooler.Ended()) return Judged(program, *end);
    if (env->Now() >= deadline) {
      spooler.Stop();
      return Status::IOError("The print spooler did not finish within " + Seconds(wait.limit) +
                             " and was stopped.");
    }
    if (wait.cancelled && wait.cancelled()) {
      spooler.Stop();
      return Status::IOError("The wait for the print spooler was cancelled and the spooler stopped.");
    }
    env->SleepFor(kLookInterval);
  }
}

}  // namespace quillon
