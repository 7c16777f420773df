// F12 on the main screen: one blank record is appended at the end of the
// table and becomes the current record.
#pragma once

#include "screens/session.h"

namespace quillon {

// Refused with an alert, adding nothing, when another station's lock
// prevents the append, the table is read-only or the write fails. The new
// record stays locked, as the engine leaves it, until the next release of
// all locks.
void AppendRecord(Session& session);

}  // namespace quillon
