/*
 * Turns table, lock, memo and index failures into alerts. Each function shows at most one alert.
 * Its first line is fixed, and when a Status is given its message follows after a ";", so the
 * reason lands on a line of its own.
 */
#include "screens/record_alerts.h"

#include <string>

#include "platform/console/alert.h"
#include "platform/engine/record_order.h"

namespace quillon {
namespace {

// ";" starts a new line in an alert, so it cannot stand in a reason.
std::string AlertLine(std::string text) {
  for (char& c : text) {
    if (c == ';') c = ',';
  }
  return text;
}

}  // namespace

bool RefuseReadOnly(Console& console, Table& table) {
  if (!table.read_only()) return false;
  // A table of a later version may be read-only for a reason of its own
  // (dBase 7, a production index beside it): the alert says which.
  if (table.table_version() != TableVersion::kDbase3 && !table.read_only_reason().ok()) {
    Alert(console, std::string(kReadOnlyText) + ";" + AlertLine(table.read_only_reason().message()));
    return true;
  }
  Alert(console, kReadOnlyText);
  return true;
}

void ShowRecordLockRefusal(Console& console, const Status& refusal) {
  switch (refusal.code()) {
    case Status::Code::kOk:
      return;
    case Status::Code::kIOError:
    case Status::Code::kCorruption:
      // I/O errors and corruption show the system's reason; every other code that is not ok is
      // shown as a lock held by another station.
      Alert(console, "Can't lock the record;" + AlertLine(refusal.message()));
      return;
    default:
      Alert(console, kRecordLockedText);
  }
}

void ShowReadFailure(Console& console, const Status& status) {
  if (status.ok()) return;
  Alert(console, "Can't read the table;" + AlertLine(status.message()));
}

void ShowMemoFileProblem(Console& console, const Status& problem) {
  // The memo alert has three lines: the fixed text, what becomes of memos, and the reason.
  Alert(console, std::string(kMemoFileProblemText) + ";memos cannot be shown and are not changed;" +
                     AlertLine(problem.message()));
}

const RecordOrder* IndexOfFailure(const Table& table, const Status& status) {
  // A status that names no file is never about an index; a match needs the exact same path text.
  if (status.file().empty()) return nullptr;
  for (const RecordOrder* index : table.OpenIndexes()) {
    if (index->path() == status.file()) return index;
  }
  return nullptr;
}

void ShowWriteFailure(Console& console, const Table& table, const Status& status) {
  if (status.ok()) return;
  std::string first_line = "Can't write the table";
  // Without a matching open index the failure is put down to the table, whatever its code.
  if (IndexOfFailure(table, status) != nullptr) {
    switch (status.code()) {
      case Status::Code::kCorruption:
        first_line = "The index is damaged";
        break;
      case Status::Code::kChanged:
        first_line = "The index was changed by another program";
        break;
      default:
        first_line = "Can't write the index";
    }
  }
  Alert(console, first_line + ";" + AlertLine(status.message()));
}

}  // namespace quillon
