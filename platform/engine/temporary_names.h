// The names of the temporary files a new file is written under:
// "<folder>/.<name>.<host>.<pid>.<n>.tmp" beside the final file
// <folder>/<name>. The host and process in the name tell whose file it is,
// so that the leftovers of a run that was killed (its process no longer
// runs on this host) can be told from a file another run, here or on
// another station of a shared folder, is writing now.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/env.h"

namespace quillon {

// The temporary name of this process for `final_path`; `attempt` numbers
// the names tried one after the other when one is taken.
std::string TemporaryName(const std::string& final_path, int attempt);

// Whose temporary file of `final_name` (a file name without its folder) the
// folder entry `entry` is; nothing when it is none.
struct TemporaryOwner {
  std::string host;
  int pid = 0;
};
std::optional<TemporaryOwner> TemporaryNameOwner(const std::string& entry, const std::string& final_name);

// This host as it shows in temporary names.
const std::string& TemporaryNameHost();

// Removes the temporary files of `final_path` that processes of this host
// left and that no longer run; entries of any other pattern, of another
// host, or of a running process stay. Best effort: a folder that cannot be
// listed is left as it is.
void RemoveDeadTemporaries(Env* env, const std::string& final_path);

}  // namespace quillon
