// Alt+F3: the grid ordered by the values of its current column. The first
// press sorts ascending, the next one on the same column descending, the
// third goes back to the order before; a press on another column sorts by
// that one. The order is built in the system's temporary folder (never
// beside the table), with a window telling how far it has come; Esc stops
// the build and leaves the order as it was.
#pragma once

#include <string>

#include "screens/column_order.h"
#include "screens/session.h"

namespace quillon {

// The grid stays on its record, now shown in the new order. `folder`:
// where the order's file is made.
void CycleColumnSort(Session& session, const std::string& folder = ColumnOrder::TemporaryFolder());

}  // namespace quillon
