#include "screens/deletion_toggle.h"

#include "screens/record_alerts.h"

namespace quillon {

void ToggleDeletion(Session& session) {
  Table& table = session.table();
  if (table.Eof() || RefuseReadOnly(session.console(), table)) return;
  if (Status locked = table.LockRecord(); !locked.ok()) {
    ShowRecordLockRefusal(session.console(), locked);
    return;
  }
  Status changed = table.Deleted() ? table.Recall() : table.Delete();
  table.UnlockAll();
  ShowWriteFailure(session.console(), changed);
}

}  // namespace quillon
