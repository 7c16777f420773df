#include "screens/record_alerts.h"

#include <string>

#include "platform/console/alert.h"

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
  Alert(console, kReadOnlyText);
  return true;
}

void ShowRecordLockRefusal(Console& console, const Status& refusal) {
  switch (refusal.code()) {
    case Status::Code::kOk:
      return;
    case Status::Code::kIOError:
    case Status::Code::kCorruption:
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
  Alert(console, std::string(kMemoFileProblemText) + ";memos cannot be shown and are not changed;" +
                     AlertLine(problem.message()));
}

void ShowWriteFailure(Console& console, const Status& status) {
  if (status.ok()) return;
  Alert(console, "Can't write the table;" + AlertLine(status.message()));
}

}  // namespace quillon
