// Shift+F3: a filter on a condition. With no filter in force, a dialog asks
// for a condition in the expression language, offering the grid's current
// column and value as a start (CITY = "Zürich"); the grid then shows only
// the records that meet it, in the order it shows, and the record counter
// counts them. With a filter in force, the same key clears it.
#pragma once

#include <string>

#include "screens/session.h"

namespace quillon {

void ToggleFilter(Session& session);

// Makes `condition` the grid's filter. A condition that does not compile
// or gives no logical value on the current record is told in an alert
// with the reason, and nothing changes; false then. The grid stays on its
// record when it meets the condition, else goes to the first that does.
bool ApplyFilter(Session& session, const std::string& condition);

}  // namespace quillon
