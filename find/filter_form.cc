/*
 * Lets the user set or clear a filter on the grid. ToggleFilter clears an active filter; otherwise
 * it proposes a starts-with condition built from the current column's bytes and edits it in a
 * dialog. ApplyFilter compiles the condition and checks it on the current record before handing it
 * to the GridView. It keeps the record if that record qualifies, and otherwise moves to the first
 * record that does.
 */
#include "find/filter_form.h"

#include <vector>

#include "find/entry_window.h"
#include "find/filter_condition.h"
#include "platform/base/blank_text.h"
#include "platform/console/alert.h"
#include "platform/console/field_entry.h"
#include "platform/console/repaint_layer.h"
#include "screens/centre_text.h"
#include "screens/grid_view.h"
#include "screens/record_alerts.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

constexpr std::string_view kDialogColour = "N/W,N/W*";
constexpr int kTop = 12, kLeft = 7, kBottom = 15, kRight = 72;
constexpr int kTitleWidth = kRight - kLeft - 1;
constexpr size_t kConditionLength = 254;

void DrawDialog(Console& console) {
  console.Clear(kTop, kLeft, kBottom, kRight);
  console.Box(kTop, kLeft, kBottom, kRight, Console::kDoubleFrame);
  console.Write(kTop, kLeft + 1, CentreText(" Filter", kTitleWidth, "═"));
  console.Write(kTop + 1, kLeft + 1, CentreText("Show the records where:", kTitleWidth));
}

// Lets the user edit the condition; nothing after Esc.
std::optional<std::string> AskCondition(Console& console, std::string start) {
  // The condition is padded to 254 characters so that there is room to type. A start that is
  // already longer is kept whole, and TrimmedText removes the padding afterwards.
  start.resize(std::max(start.size(), kConditionLength), ' ');
  Value text = Value::Character(std::move(start));
  console.DispBegin();
  DrawDialog(console);
  std::vector<FieldEntry> entries;
  entries.emplace_back(kTop + 2, kLeft + 2, VariableBlock(text), "filter_condition", "@S60");
  entries.back().Display(console);
  console.DispEnd();

  if (!RunWindowEntries(console, kTop, kLeft, kBottom, kRight, entries)) return std::nullopt;
  return TrimmedText(text.text);
}

}  // namespace

bool ApplyFilter(Session& session, const std::string& condition) {
  Console& console = session.console();
  Table& table = session.table();
  ExprSettings settings;
  settings.date_format = console.settings().date_format;
  Result<Evaluator> compiled = Compile(table, condition, settings);
  if (!compiled.ok()) {
    Alert(console, "The filter cannot be used:;" + compiled.status().message());
    return false;
  }
  // The probe on the current record catches conditions that compile but are not logical, such as a
  // bare field name.
  Result<Value> probe = compiled->TryEvaluate(table);
  if (!probe.ok() || probe->type != ValueType::kLogical) {
    Alert(console, "The filter must be a condition that is .T. or .F.");
    return false;
  }
  GridView& view = session.run_state().Get<GridView>();
  view.SetFilter(condition, *compiled);
  Result<bool> meets = view.Meets(table);
  // A failed Meets check also falls through to GoTop, as does an end-of-file position.
  if (!table.Eof() && meets.ok() && *meets) return true;
  // A failed GoTop is only reported; the filter stays in force and the result is still true.
  ShowReadFailure(console, view.GoTop(table));
  return true;
}

void ToggleFilter(Session& session) {
  GridView& view = session.run_state().Get<GridView>();
  if (view.filter_text()) {
    view.ClearFilter();
    return;
  }
  Table& table = session.table();
  const int column = session.browser().ColumnPos();
  const FieldInfo* field = table.Field(column);
  std::string start = field == nullptr ? std::string()
                                       : ConditionFor(field->name, table.TypeOfField(column),
                                                      table.FieldBytes(column), ValueMatch::kStartsWith);

  SavedScreen saved(session.console());
  session.console().SetColour(kDialogColour);
  std::optional<std::string> condition = AskCondition(session.console(), std::move(start));
  saved.Restore();
  // Esc and an empty condition both leave the grid unchanged.
  if (condition && !condition->empty()) ApplyFilter(session, *condition);
}

}  // namespace quillon
