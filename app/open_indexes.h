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
bool OpenNamedIndexes(Console& console, Table& table, const std::vector<std::string>& names);

}  // namespace quillon
