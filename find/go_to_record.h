// F5: a one-line dialog that asks for a record number and makes that record
// current. Run from the main screen and, through the session's shared
// procedures, from the record detail view; the caller shows the record.
#pragma once

#include "screens/session.h"

namespace quillon {

// The number starts at 0. A typed number passes only from 1 to the record
// count when the dialog opened; the untouched 0 passes and goes to the end
// position. Esc leaves the record pointer where it was. The screen, the
// colour and the cursor position are put back and the cursor is left hidden.
void RunGoToRecord(Session& session);

}  // namespace quillon
