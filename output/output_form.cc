/*
 * Shared pieces of the output forms: DrawFormFrame paints the frame, and RunOutputForm runs the
 * entries with F10 bound to the field picker and tells whether Esc ended them. Entry checks and
 * CompileCondition wrap each text as "{||" + text + "}" with the console's date settings, so a
 * text a check accepts is typed the same way the run will compile it. ComposeScope turns the FOR
 * and WHILE texts into a PassScope. ProtectedFileText screens an output path before anything is
 * written, and ShowFailure and ShowOutputFailure report a failed Status in an alert.
 */
#include "output/output_form.h"

#include "output/field_picker.h"
#include "platform/console/alert.h"
#include "platform/console/repaint_layer.h"
#include "platform/engine/ntx/ntx_order.h"
#include "screens/centre_text.h"
#include "screens/table_changed.h"

namespace quillon {
namespace {

constexpr int kTitleWidth = 42;

// An alert line breaks at ";": an engine message must not break itself.
std::string AlertSafe(std::string text) {
  // Each ';' becomes ',', so a message "Disk full; retry" stays on one alert line as "Disk full,
  // retry".
  for (char& c : text) {
    if (c == ';') c = ',';
  }
  return text;
}

}  // namespace

void DrawFormFrame(Console& console, std::string_view title) {
  console.Clear(kFormTop, kFormLeft, kFormBottom, kFormRight);
  console.Box(kFormTop, kFormLeft, kFormBottom, kFormRight, Console::kDoubleFrame);
  console.Write(kFormTop, kLabelCol, CentreText(title, kTitleWidth, "═"));
  console.Write(kFormBottom, kLabelCol, "F10:Fields");
}

bool RunOutputForm(Session& session, std::vector<FieldEntry>& entries) {
  Console& console = session.console();
  const WindowImageLayer form(console, kFormTop, kFormLeft, kFormBottom, kFormRight);
  console.SetCursor(1);
  // The lambda holds `session` by reference; the binding is cleared as soon as the entries return,
  // so F10 reaches the picker only inside this form.
  console.SetKeyAction(FunctionKey(10), [&session] { PickFieldName(session); });
  // Up on the first entry and Down on the last keep the cursor: only
  // Enter on the last entry, PgUp and PgDn confirm the form.
  RunEntryForm(console, entries, ReadOptions{.exit_at_edges = false});
  console.SetKeyAction(FunctionKey(10), {});
  console.SetCursor(0);
  return !console.last_key().Is(KeyName::kEsc);
}

Value BlankText(int width) { return Value::Character(std::string(static_cast<size_t>(width), ' ')); }

ExprSettings ExpressionSettings(const Console& console) {
  ExprSettings settings;
  settings.date_format = console.settings().date_format;
  settings.epoch = console.settings().epoch;
  return settings;
}

namespace {

// The type letter of an entry's expression, compiled as the run compiles
// it ("{||" + text + "}"): a text that is itself a block, such as
// "{||NAME}", is refused here rather than when the run starts.
std::string EntryTypeOf(Session& session, std::string_view text) {
  return TypeOf(session.table(), "{||" + std::string(text) + "}", ExpressionSettings(session.console()));
}

}  // namespace

FieldEntry::ValidCheck TextExpressionCheck(Session& session) {
  // The second argument is ignored; only the compiled type letter decides.
  return [&session](const Value& value, bool) { return EntryTypeOf(session, value.text) == "C"; };
}

FieldEntry::ValidCheck ConditionCheck(Session& session) {
  return [&session](const Value& value, bool) {
    // A blank text passes without compiling, which matches CompileCondition turning blank into
    // constant true.
    return IsBlankText(value.text) || EntryTypeOf(session, value.text) == "L";
  };
}

Result<Evaluator> CompileCondition(Session& session, std::string_view text) {
  // Constant true: a blank FOR keeps every record and a blank WHILE never ends the pass.
  if (IsBlankText(text)) return Evaluator::Constant(Value::Logical(true));
  return Compile(session.table(), "{||" + std::string(text) + "}", ExpressionSettings(session.console()));
}

Result<PassScope> ComposeScope(Session& session, std::string_view for_text, std::string_view while_text,
                               bool all) {
  // FOR is compiled first, so when both texts are bad the FOR error is the one returned.
  Result<Evaluator> for_condition = CompileCondition(session, for_text);
  if (!for_condition.ok()) return for_condition.status();
  Result<Evaluator> while_condition = CompileCondition(session, while_text);
  if (!while_condition.ok()) return while_condition.status();
  PassScope scope;
  scope.for_condition = *for_condition;
  scope.while_condition = *while_condition;
  // all=true passes every record; false passes the rest, starting at the current record.
  scope.rest = !all;
  return scope;
}

std::string_view ProtectedFileText(Table& table, const std::string& path, Env* env) {
  // The returned texts contain ';', which the alert shows as a line break between the refusal and
  // its advice.
  if (env->SameFile(path, table.path()))
    return "The open table cannot be overwritten;choose another file name";
  if (!table.memo_path().empty() && env->SameFile(path, table.memo_path()))
    return "The memo file of the open table cannot be overwritten;choose another file name";
  // Both the controlling order and every kept index are checked; one match is enough to refuse.
  bool in_use = IsIndexOnFile(table.order(), path, env);
  for (const auto& kept : table.kept_indexes()) in_use = in_use || IsIndexOnFile(kept.get(), path, env);
  if (in_use) return "The index in use cannot be overwritten;choose another file name";
  return {};
}

void ShowFailure(Console& console, std::string_view text, const Status& status) {
  if (status.ok()) return;
  Alert(console, std::string(text) + ";" + AlertSafe(status.message()));
}

void ShowOutputFailure(Session& session, std::string_view text, const Status& status) {
  // A kChanged status is not shown as a plain failure; ReportWriteOutcome reports it and takes up
  // the table as the file now holds it.
  if (status.code() == Status::Code::kChanged) {
    ReportWriteOutcome(session, status);
    return;
  }
  ShowFailure(session.console(), text, status);
}

}  // namespace quillon
