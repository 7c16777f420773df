// BrowseDBF: the program from the command-line argument to the user's quit.
// Start-up (global settings, the refusals, opening the table, the first
// screen), then the main screen: the framed grid with one column per field
// and the program's one event loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screens/session.h"
#include "platform/console/console_core.h"

namespace quillon {

// Returns the exit status: 0 after a quit, 1 after a refusal (no argument,
// no such file, not a dBase III table, a table the engine cannot open, a
// screen too small).
int BrowseDBF(Console& console, std::string_view argument);

// The whole program as main() runs it, on any console: "--help" writes the
// usage text, "--version" the version line (both exit 0); otherwise the
// first argument is the table and further ones are ignored.
int RunQuillon(Console& console, const std::vector<std::string>& args);

// The browser of the main screen for the console's current size: rows 2 to
// last row - 2, columns 1 to last column - 2, one column per field.
std::unique_ptr<TBrowse> MainBrowser(Console& console, Table& table);

// The event loop, until a quit.
void RunMainLoop(Session& session);

}  // namespace quillon
