/*
 * Asks on a form for the parts of an index (key expression, file name, FOR and WHILE conditions,
 * unique keys) and builds the index when the form is accepted. LayOut binds each entry to a field
 * of IndexEntries, which lives in AskAndBuildIndex while the form runs. Build takes the table's
 * file lock, composes and checks the request, and runs CreateIndex. On every path it releases the
 * lock before showing any message.
 */
#include "output/index_form.h"

#include "output/output_form.h"
#include "platform/console/alert.h"
#include "platform/engine/file_names.h"
#include "platform/engine/ntx/create_index.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

// Expressions hold 250 characters, shown 42 at a time through the "@S42" pictures; the name holds
// eight.
constexpr int kExpressionWidth = 250, kNameWidth = 8;

struct IndexEntries {
  Value key = BlankText(kExpressionWidth);
  Value name = BlankText(kNameWidth);
  Value for_text = BlankText(kExpressionWidth);
  Value while_text = BlankText(kExpressionWidth);
  Value unique = Value::Logical(false);
};

std::vector<FieldEntry> LayOut(Session& session, IndexEntries& values) {
  Console& console = session.console();
  DrawFormFrame(console, "Create dBASE Index File");
  console.Write(6, kLabelCol, "INDEX ON ");
  console.Write(8, kLabelCol, "TO ");
  console.Write(10, kLabelCol, "FOR");
  console.Write(12, kLabelCol, "WHILE");
  console.Write(14, kLabelCol, "UNIQUE");
  std::vector<FieldEntry> entries;
  // Each entry sits on the row below its label; the key and both conditions are checked as they
  // are entered.
  entries.emplace_back(7, kLabelCol, VariableBlock(values.key), "key_expression", "@S42");
  entries.back().valid = TextExpressionCheck(session);
  entries.emplace_back(9, kLabelCol, VariableBlock(values.name), "index_name", "@!");
  entries.emplace_back(11, kLabelCol, VariableBlock(values.for_text), "for_condition", "@S42");
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(13, kLabelCol, VariableBlock(values.while_text), "while_condition", "@S42");
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(15, kLabelCol, VariableBlock(values.unique), "unique_keys", "Y");
  // Entries are displayed before the form runs, still inside the caller's DispBegin and DispEnd.
  for (const FieldEntry& entry : entries) entry.Display(console);
  return entries;
}

// What the entries ask for, as the engine takes it; nothing (and no word)
// when the name or the key is blank.
Result<std::optional<IndexBuildRequest>> Compose(Session& session, const IndexEntries& values) {
  if (IsBlankText(values.name.text) || IsBlankText(values.key.text))
    return std::optional<IndexBuildRequest>();
  IndexBuildRequest request;
  request.file_name = TrimmedText(values.name.text);
  request.key_text = values.key.text;
  // The key is compiled as a code block around its text; a key that does not compile ends the
  // build with its status.
  Result<Evaluator> key =
      Compile(session.table(), "{||" + values.key.text + "}", ExpressionSettings(session.console()));
  if (!key.ok()) return key.status();
  request.key = *key;
  // A blank FOR is stored as ".t."; the condition itself is still compiled from the text as
  // entered.
  request.for_text = IsBlankText(values.for_text.text) ? ".t." : values.for_text.text;
  Result<Evaluator> for_condition = CompileCondition(session, values.for_text.text);
  if (!for_condition.ok()) return for_condition.status();
  request.for_condition = *for_condition;
  Result<Evaluator> while_condition = CompileCondition(session, values.while_text.text);
  if (!while_condition.ok()) return while_condition.status();
  request.while_condition = *while_condition;
  request.unique = values.unique.logical;
  return std::optional<IndexBuildRequest>(std::move(request));
}

// Under the file lock: the checks of the file name, then the build. The
// lock goes before any alert, so that no other station waits on a message.
void Build(Session& session, const IndexEntries& values, Env* env) {
  Console& console = session.console();
  Table& table = session.table();
  if (!table.LockFile().ok()) {
    Alert(console, kFileLockRefusedText);
    return;
  }
  Result<std::optional<IndexBuildRequest>> request = Compose(session, values);
  if (!request.ok() || !*request) {
    table.UnlockAll();
    ShowFailure(console, "The index cannot be built", request.status());
    return;
  }
  if (!IsPlainFileName((*request)->file_name)) {
    table.UnlockAll();
    Alert(console, kNotPlainFileNameText);
    return;
  }
  // A non-empty refusal gives the reason the index path may not be written.
  std::string_view refusal = ProtectedFileText(table, IndexPathFor(table.path(), (*request)->file_name), env);
  if (!refusal.empty()) {
    table.UnlockAll();
    Alert(console, refusal);
    return;
  }
  console.Write(17, kLabelCol, "Indexing in progress... Please wait.");
  Status built = CreateIndex(table, **request, env);
  // The lock is released whatever the build gives, before its outcome is shown.
  table.UnlockAll();
  ShowOutputFailure(session, "The index cannot be built", built);
}

}  // namespace

void AskAndBuildIndex(Session& session, Env* env) {
  Console& console = session.console();
  IndexEntries values;
  // The screen under the form is put back afterwards, whether or not an index was built.
  SavedScreen saved(console);
  console.DispBegin();
  console.SetColour(kFormColour);
  std::vector<FieldEntry> entries = LayOut(session, values);
  console.DispEnd();
  if (RunOutputForm(session, entries)) Build(session, values, env);
  saved.Restore();
}

}  // namespace quillon
