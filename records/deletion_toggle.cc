#include "records/deletion_toggle.h"

#include "screens/record_alerts.h"

namespace quillon {

void ToggleDeletion(Session& session) {
  Table& table = session.table();
  if (table.Eof() || RefuseReadOnly(session.console(), table)) return;
  if (!table.LockRecord()) {
    ShowRecordLockRefusal(session.console(), table);
    return;
  }
  Status changed = table.Deleted() ? table.Recall() : table.Delete();
  table.UnlockAll();
  ShowWriteFailure(session.console(), changed);
}

}  // namespace quillon
