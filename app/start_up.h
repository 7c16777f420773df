// Start-up checks of the command-line argument, and the console texts that
// refuse a bad one. They run before the screen is taken over, so the texts
// go out in line mode where the terminal's cursor stands, like the output of
// an ordinary command, and nothing else on the screen changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console_core.h"
#include "platform/engine/table.h"

namespace quillon {

// The table file name: the argument with ".dbf" appended when it holds no
// "." anywhere (a dot in a directory part counts).
std::string CompleteTableName(std::string_view argument);

// True when something exists under the name (a file, or anything else that
// the signature test will then refuse).
bool PathExists(const std::string& path);

// The refusal texts, each with the colours of its pieces.
void WriteUsage(Console& console);
void WriteNotFound(Console& console, std::string_view argument);
void WriteNotATable(Console& console, std::string_view file_name);
// A table with a valid first byte that the engine still cannot open
// (damaged header, no permission, held exclusively elsewhere).
void WriteCannotOpen(Console& console, std::string_view file_name, std::string_view reason);
// An index named with --index that is not there, or that the table cannot
// use (another table's or another key's file, damaged pages, no index at
// all); `reason` as the engine gives it.
void WriteIndexNotFound(Console& console, std::string_view index_name);
void WriteIndexRefused(Console& console, std::string_view index_name, std::string_view reason);
// The same refusal as one line of text, for an alert on the full screen.
std::string IndexRefusedText(std::string_view index_name, std::string_view reason);
// The version line of --version.
void WriteVersion(Console& console);
// --help: the usage text, then the options and where the manual is.
void WriteHelp(Console& console, std::string_view known_code_pages);
// A wrong option, with why.
void WriteOptionRefusal(Console& console, std::string_view why);

// Checks the argument in the order users see the refusals: usage, not
// found, not a table (the engine reads the first byte). Writes the refusal and gives nothing, or gives the
// completed table file name.
std::optional<std::string> CheckTableArgument(Console& console, std::string_view argument,
                                              Versions versions = Versions::kDbase3);

}  // namespace quillon
