// A print spooler that never ends, as a real program: a shell script that
// notes its process in "spooler.pid" beside it and then sleeps on in its
// place far longer than any test.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/file_bytes.h"

namespace quillon::testing {

// Writes the script into `dir`; gives its path.
inline std::string EndlessSpooler(const std::string& dir) {
  std::string script = dir + "/lp-endless";
  WriteFile(script, "#!/bin/sh\necho $$ > " + dir + "/spooler.pid\nexec sleep 600\n");
  ::chmod(script.c_str(), 0755);
  return script;
}

// The spooler's process once it has noted it (waiting up to ten seconds
// of real time); 0 when it never did.
inline pid_t EndlessSpoolerPid(const std::string& dir) {
  for (int i = 0; i < 500 && ReadFile(dir + "/spooler.pid").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string text = ReadFile(dir + "/spooler.pid");
  return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

}  // namespace quillon::testing
