// The status fields at the right end of the top row, which the main screen
// and the record detail view keep up to date: the deletion marker of the
// current record and the record counter.
#pragma once

#include "platform/console/console_core.h"
#include "platform/engine/table.h"

namespace quillon {

// Row 0, columns 49 to 79 in "N/BG": "<Deleted>" or nine blanks, then
// "Record: ", the physical record number and the record count.
void InfoFile(Console& console, Table& table);

}  // namespace quillon
