// BrowseTable: the program from the command-line argument to the user's quit.
// Start-up (global settings, the refusals, opening the table, the first
// screen), then the main screen: the framed grid with one column per field
// and the program's one event loop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/console/console_core.h"
#include "screens/grid_view.h"
#include "screens/session.h"

namespace quillon {

// Returns the exit status: 0 after a quit, 1 after a refusal (no argument,
// no such file, not a dBase III table, a table the engine cannot open, an
// index that is missing or does not fit, a screen too small).
// `code_page`: read and write the table's text in this page instead of the
// one its marks name. `indexes`: index files opened with the table (the
// first controls the order) and kept true by its writes; one that is
// missing or does not fit the table is refused like a bad table, before
// the screen is taken.
int BrowseTable(Console& console, std::string_view argument, std::optional<CodePage> code_page = std::nullopt,
                const std::vector<std::string>& indexes = {}, Versions versions = Versions::kDbase3);

// The whole program as main() runs it, on any console: "--help" writes the
// usage text and the options, "--version" the version line (both exit 0);
// otherwise the options come first (a wrong one is refused on the console
// with exit status 1), then the table; further arguments are ignored.
int RunQuillon(Console& console, const std::vector<std::string>& args);

// The settings every run starts with: the date format, the scoreboard off,
// bright backgrounds.
void MakeGlobalSettings(Console& console);

// The browser of the main screen for the console's current size: rows 2 to
// last row - 2, columns 1 to last column - 2, one column for each field
// numbered in `fields` (from 1), in that order; one for every field of the
// table, in its order, when `fields` is empty. Each column says which field
// it shows (BrowserColumn::field). With a `view`, the grid moves through it
// while one is in force.
std::unique_ptr<Browser> MainBrowser(Console& console, Table& table, GridView* view = nullptr,
                                     const std::vector<int>& fields = {});

// The event loop, until a quit.
void RunMainLoop(Session& session);

}  // namespace quillon
