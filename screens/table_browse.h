// MakeTableBrowser: a table browser over the open table. Going to the top or the
// bottom and skipping follow the table's controlling order (an index when
// one is in use), so the browser shows whatever order the table has.
#pragma once

#include <memory>

#include "platform/console/browser.h"
#include "platform/console/console_core.h"
#include "platform/engine/table.h"
#include "screens/grid_view.h"

namespace quillon {

// Skips n records (negative: back) as far as the table allows, without
// resting on the end position: a skip past the last record stops on it.
// Returns the records moved (0 in an empty table), or why the table could
// not move (a damaged index).
Result<long> SkipRecords(Table& table, long n);

// A browser over rows top..bottom, columns left..right, reading the table
// only through go top, go bottom and SkipRecords. Columns are the caller's.
// The first move that fails is shown in an alert with its reason (once per
// browser); the failed move counts as none. A move that finds the file
// changed by another program (cut, laid out anew) is told each time with
// kTableTakenUpAgainText: the table takes up what the file holds now
// (Table::Reopen) and the grid is laid out again. With a `view`, the moves
// go through the view while one is in force; it must outlive the browser.
std::unique_ptr<Browser> MakeTableBrowser(Console& console, Table& table, int top, int left, int bottom,
                                          int right, GridView* view = nullptr);

// The table field the browser's current column shows (BrowserColumn::field);
// 0 when there is no column or it shows no field.
int CurrentField(const Browser& browser);

}  // namespace quillon
