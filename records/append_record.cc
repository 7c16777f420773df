#include "records/append_record.h"

#include "platform/console/alert.h"
#include "records/record_alerts.h"

namespace quillon {

void AppendRecord(AppContext& context) {
  Table& table = context.table;
  if (RefuseReadOnly(context.console, table)) return;
  Status appended = table.AppendBlank();
  if (!appended.ok()) {
    if (appended.code() == Status::Code::kLocked) {
      Alert(context.console, kTableLockedText);
    } else {
      ShowWriteFailure(context.console, appended);
    }
    return;
  }
  // Going to its own number makes the new record current and freshly read.
  table.GoTo(table.RecNo());
}

}  // namespace quillon
