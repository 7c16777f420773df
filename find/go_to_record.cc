/*
 * Asks for a record number in a small dialog and moves the table there. The entry starts at 0, and
 * its check accepts only numbers from 1 to the record count taken when the dialog opened, unless
 * the entry was left untouched. The saved screen is restored whether the dialog ends with Enter or
 * Esc.
 */
#include "find/go_to_record.h"

#include <vector>

#include "find/entry_window.h"
#include "platform/console/field_entry.h"
#include "platform/console/repaint_layer.h"
#include "screens/centre_text.h"
#include "screens/record_alerts.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

constexpr std::string_view kDialogColour = "N/W,n/w*";
constexpr int kTop = 12, kLeft = 17, kBottom = 14, kRight = 62;
constexpr int kTitleWidth = 42;

void DrawDialog(Console& console) {
  console.Clear(kTop, kLeft, kBottom, kRight);
  console.Box(kTop, kLeft, kBottom, kRight, Console::kDoubleFrame);
  console.Write(kTop, kLeft + 1, CentreText("Go to Record", kTitleWidth, "═"));
  console.Write(kTop + 1, kLeft + 2, "Enter record number to go to:");
}

// An untouched entry passes (it keeps 0); a typed number must name a record
// that existed when the dialog opened.
FieldEntry::ValidCheck RecordNumberCheck(uint32_t count) {
  // The count is captured when the dialog opens, so records appended while it is open cannot be
  // reached.
  return [count](const Value& value, bool changed) {
    return !changed || (value.number >= 1 && value.number <= static_cast<double>(count));
  };
}

}  // namespace

void RunGoToRecord(Session& session) {
  Console& console = session.console();
  SavedScreen saved(console);
  const uint32_t count = session.table().RecCount();

  console.DispBegin();
  console.SetColour(kDialogColour);
  DrawDialog(console);
  Value record_number = Value::Numeric(0);
  std::vector<FieldEntry> entries;
  // Column 49 is just past the 29-character prompt, which starts at kLeft + 2 = 19.
  entries.emplace_back(kTop + 1, 49, VariableBlock(record_number), "record_number");
  entries.back().valid = RecordNumberCheck(count);
  entries.back().Display(console);
  console.DispEnd();

  if (RunWindowEntries(console, kTop, kLeft, kBottom, kRight, entries)) {
    // 0 (the untouched entry) is the end position.
    ShowReadFailure(console, session.table().GoTo(static_cast<uint32_t>(record_number.number)));
  }
  // The screen is restored after the move, so any failure alert from GoTo is shown over the dialog
  // first.
  saved.Restore();
}

}  // namespace quillon
