// The furniture of the main screen that other screens share: the status
// fields at the right end of the top row (deletion marker and record
// counter) and the key bar on the last row (digits and labels of the ten
// function keys).
//
// Key-bar positions follow the screen width: the step between slots is the
// last column's number divided by ten, fraction kept, and a column is cut to
// its whole part only when it is used (7.9 and columns 0, 7, 15, ... on 80
// columns).
#pragma once

#include "platform/console.h"
#include "platform/table_engine.h"

namespace quillon {

// Row 0, columns 49 to 79 in "N/BG": "<Deleted>" or nine blanks, then
// "Record: ", the physical record number and the record count.
void InfoFile(Console& console, Table& table);

// The key bar's background and the digits 1 to 10.
void BottLine(Console& console);
// The labels of the main browse over the key bar.
void BottOptLine(Console& console);
// The labels of the record detail view over the key bar; each is at least as
// long as the main label in its slot, so either set cleanly covers the other.
void AchOptLine(Console& console);

// The slot 0..9 under a column of the last row: column × 10 ÷ screen width
// (the 8-column slots on 80 columns).
int KeyBarSlotAt(const Console& console, int col);

}  // namespace quillon
