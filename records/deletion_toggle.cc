/*
 * Flips the current record's deletion mark under its record lock, releasing all locks before the
 * write outcome is shown.
 */
#include "records/deletion_toggle.h"

#include "records/record_alerts.h"

namespace quillon {

void ToggleDeletion(AppContext& context) {
  Table& table = context.table;
  if (table.Eof() || RefuseReadOnly(context.console, table)) return;
  if (Status locked = table.LockRecord(); !locked.ok()) {
    ShowRecordLockRefusal(context.console, locked);
    return;
  }
  Status changed = table.Deleted() ? table.Recall() : table.Delete();
  table.UnlockAll();
  ShowWriteFailure(context.console, changed);
}

}  // namespace quillon
