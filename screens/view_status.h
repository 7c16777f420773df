// The grid's view on the main screen: named inside the top line of the
// frame around the grid ("╔═ NAME ascending, filter CITY = "Zürich" ═══"),
// where it displaces nothing, and, with a filter, the record counter's
// count giving the records that meet it (counted so far while the count
// goes on, which the name then says).
#pragma once

#include "platform/console/console_core.h"
#include "platform/engine/table.h"
#include "screens/grid_view.h"

namespace quillon {

// Draws the frame's top line again (row 1, columns 1 to last column - 2),
// with the view's name when one is in force, and with a filter the counter.
void ShowViewStatus(Console& console, Table& table, const GridView& view);

}  // namespace quillon
