#include "screens/deletion_toggle.h"

#include "screens/record_alerts.h"
#include "screens/table_changed.h"

namespace quillon {

void ToggleDeletion(Session& session) {
  Table& table = session.table();
  if (table.Eof() || RefuseReadOnly(session.console(), table)) return;
  if (Status locked = table.LockRecord(); !locked.ok()) {
    ReportLockRefusal(session, locked);
    return;
  }
  Status changed = table.Deleted() ? table.Recall() : table.Delete();
  table.UnlockAll();
  ReportWriteOutcome(session, changed);
}

}  // namespace quillon
