// The indexes named on the command line (--index): opened with the table,
// checked against it, and installed so that every write keeps them true.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console_core.h"
#include "platform/engine/table.h"

namespace quillon {

// The file an --index name means: as typed, with ".ntx" appended when the
// file name has no extension.
std::string CompleteIndexName(std::string_view name);

// Opens each named index on `table` and checks that it fits the table; the
// first becomes the controlling order (the table goes to its top), the
// others are kept true beside it. When one is missing, named twice or does
// not fit, writes the refusal on the console, installs none and gives
// false; the table is not written.
//
// A large index is shown at once: what the first screen needs is checked
// first, and a bounded part of the tree; the rest is left to
// StepIndexChecks. A fault found then refuses every change of the table
// with the start-up refusal's text.
bool OpenNamedIndexes(Console& console, Table& table, const std::vector<std::string>& names);

// Whether the open indexes left checks for later.
bool IndexChecksPending(Table& table);

// Reads the next part of the checks the open indexes left for later; true
// while some remain.
bool StepIndexChecks(Table& table);

// The refusal texts of the indexes whose later checks found a fault.
std::vector<std::string> IndexCheckFaults(Table& table);

}  // namespace quillon
