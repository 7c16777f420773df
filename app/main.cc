// quillon TABLE: the viewer and light editor of dBase III tables, on the
// terminal it is started from.
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "app/browse_table.h"
#include "platform/console/console_core.h"
#include "platform/console/terminal_backend.h"

int main(int argc, char** argv) {
  // A write past a file-size limit (ulimit -f) then fails with EFBIG and is
  // reported and cleaned up like a full disk, instead of the signal ending
  // the program with a temporary file left behind.
  ::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  quillon::Console console(std::make_unique<quillon::TerminalBackend>());
  return quillon::RunQuillon(console, args);
}
