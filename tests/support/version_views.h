// Helpers of the tests of later table versions: one canonical line per
// record of a table, as python3-dbfread reads it and as our engine does.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/table.h"
#include "support/run_command.h"

namespace quillon::testing {

// One line per record, "recno|*|v1|v2|...", as dbfread reads the table:
// text as hex of its latin-1 bytes without trailing blanks, numbers %.10g,
// dates YYYYMMDD, date-times "YYYY-MM-DD HH:MM:SS", logicals T/F, pictures
// and objects "bin", a type dbfread does not know "?", blanks and nulls
// "null". status 1 when dbfread refuses the table.
CommandResult VersionDbfreadView(const std::string& path);

// The same view through our engine (records 1..count).
std::vector<std::string> VersionEngineView(Table& table);

// Expects the two views to agree field by field, allowing for dbfread's
// reading of dBase IV memos (see the definition).
void ExpectSameRecords(Table& table, const std::vector<std::string>& ours,
                       const std::vector<std::string>& theirs);

}  // namespace quillon::testing
