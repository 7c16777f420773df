#include "screens/table_changed.h"

#include "platform/console/alert.h"
#include "screens/record_alerts.h"

namespace quillon {

bool ReportWriteOutcome(Session& session, const Status& outcome) {
  // An index replaced under its name leaves the table as it is.
  if (outcome.code() != Status::Code::kChanged || IndexOfFailure(session.table(), outcome) != nullptr) {
    ShowWriteFailure(session.console(), session.table(), outcome);
    return false;
  }
  Alert(session.console(), kTableChangedText);
  // When no table can be read under the name any more, the table stays on
  // the file it has, as that file is now; the alert has said enough.
  IgnoreStatus(session.table().Reopen(), "the changed alert is told");
  session.browser().RefreshAll();
  return true;
}

void ReportLockRefusal(Session& session, const Status& refusal) {
  if (refusal.code() == Status::Code::kChanged) {
    ReportWriteOutcome(session, refusal);
  } else {
    ShowRecordLockRefusal(session.console(), refusal);
  }
}

}  // namespace quillon
