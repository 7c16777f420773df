// F8 on the main screen and in the record detail view: the deletion mark of
// the current record is set when it is clear and cleared when it is set,
// under the record lock. The record stays in the file and in the grid.
#pragma once

#include "screens/session.h"

namespace quillon {

// Refused with an alert, changing nothing, when another station holds the
// record lock or the table is read-only. Releases all locks of the table
// afterwards. Nothing happens on the end position of an empty table.
void ToggleDeletion(Session& session);

}  // namespace quillon
