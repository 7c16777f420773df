// The status fields at the right end of the top row, which the main screen
// and the record detail view keep up to date: the deletion marker of the
// current record and the record counter.
#pragma once

#include <cstdint>

#include "platform/console/console_core.h"
#include "platform/engine/table.h"

namespace quillon {

// Row 0, columns 49 to 79 in "N/BG": "<Deleted>" or nine blanks, then
// "Record: ", the physical record number and the record count.
void ShowStatusFields(Console& console, Table& table);

// The record counter alone, row 0 columns 59 to 79 in "N/BG": "Record: ",
// `recno` right-aligned in six places and "/", then `count` in six places.
// When either number needs more than six places, both are shown in full,
// right-aligned over all 21 columns with "/" between and no "Record: ".
// A scan shows with it the record it is examining.
void RecordCounter(Console& console, uint32_t recno, uint32_t count);

}  // namespace quillon
