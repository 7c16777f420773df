// A write refused because another program changed the table under us (it
// rewrote the file with other fields, cut it short, or renamed another file
// over its name): the user is told, and the screen goes on with what the
// file holds now.
#pragma once

#include "platform/base/status.h"
#include "screens/session.h"

namespace quillon {

// Reports the outcome of a write or of the record lock before one. A
// kChanged refusal shows the alert kTableChangedText and takes up the table
// as the file now holds it (Table::Reopen); the grid is read again, and the
// main loop lays it out anew when the fields changed. Any other failure
// gets the write-failure alert; ok shows nothing. True when `outcome` was a
// kChanged refusal.
bool ReportWriteOutcome(Session& session, const Status& outcome);

// Reports a refused record lock: kChanged as ReportWriteOutcome does, any
// other refusal with the record-lock alert.
void ReportLockRefusal(Session& session, const Status& refusal);

}  // namespace quillon
