#include "records/append_record.h"

#include "platform/console/alert.h"
#include "screens/record_alerts.h"
#include "screens/table_changed.h"

namespace quillon {

void AppendRecord(Session& session) {
  Table& table = session.table();
  if (RefuseReadOnly(session.console(), table)) return;
  Status appended = table.AppendBlank();
  if (!appended.ok()) {
    if (appended.code() == Status::Code::kLocked) {
      Alert(session.console(), kTableLockedText);
    } else {
      ReportWriteOutcome(session, appended);
    }
    return;
  }
  // Going to its own number makes the new record current and freshly read.
  ShowReadFailure(session.console(), table.GoTo(table.RecNo()));
}

}  // namespace quillon
