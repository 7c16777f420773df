/*
 * Runs the F11 export form. ExportEntries holds one value per entry, and LayOut draws the labels
 * and binds an entry to each value. RunOutputForm edits the entries. On confirmation, Copy turns
 * the values into CopyOptions through Compose and hands them to CopyOut. Copy takes the file lock
 * first and releases it on every path out, each refusal included. AskAndExport keeps the saved
 * screen and the record number around all of this.
 */
#include "output/export_form.h"

#include "output/field_list.h"
#include "output/output_form.h"
#include "platform/console/alert.h"
#include "platform/engine/copy_out.h"
#include "platform/engine/file_names.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

// The field list holds 512 characters, and its "@S42" picture shows 42 of them at a time.
constexpr int kNameWidth = 8, kFieldsWidth = 512, kExpressionWidth = 250;

struct ExportEntries {
  Value name = BlankText(kNameWidth);
  Value fields = BlankText(kFieldsWidth);
  Value for_text = BlankText(kExpressionWidth);
  Value while_text = BlankText(kExpressionWidth);
  // By default ALL is on, SDF and DELIMITED are off, and the delimiter is a double quote.
  Value all = Value::Logical(true);
  Value sdf = Value::Logical(false);
  Value delimited = Value::Logical(false);
  Value with = Value::Character("\"");
};

std::vector<FieldEntry> LayOut(Session& session, ExportEntries& values) {
  Console& console = session.console();
  DrawFormFrame(console, "Export data File");
  console.Write(6, kLabelCol, "COPY TO ");
  console.Write(8, kLabelCol, "FIELDS ");
  console.Write(10, kLabelCol, "FOR");
  console.Write(12, kLabelCol, "WHILE");
  console.Write(14, kLabelCol, "ALL");
  console.Write(15, kLabelCol, "SDF");
  console.Write(16, kLabelCol, "DELIMITED");
  console.Write(16, 30, "WITH");
  std::vector<FieldEntry> entries;
  entries.emplace_back(7, kLabelCol, VariableBlock(values.name), "file_name", "@!");
  entries.emplace_back(9, kLabelCol, VariableBlock(values.fields), "field_list", "@S42!");
  entries.emplace_back(11, kLabelCol, VariableBlock(values.for_text), "for_condition", "@S42");
  // The FOR and WHILE conditions are each checked through ConditionCheck.
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(13, kLabelCol, VariableBlock(values.while_text), "while_condition", "@S42");
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(14, 22, VariableBlock(values.all), "all_records", "Y");
  entries.emplace_back(15, 22, VariableBlock(values.sdf), "sdf_format", "Y");
  entries.emplace_back(16, 28, VariableBlock(values.delimited), "delimited_format", "Y");
  // DELIMITED can be edited only while SDF is off, and WITH only while DELIMITED is on. The
  // lambdas capture `values` by reference, so it must outlive the entries, as it does in
  // AskAndExport.
  entries.back().when = [&values] { return !values.sdf.logical; };
  entries.emplace_back(16, 35, VariableBlock(values.with), "delimiter");
  entries.back().when = [&values] { return values.delimited.logical; };
  // Each entry is shown once so that the default values appear before editing.
  for (const FieldEntry& entry : entries) entry.Display(console);
  return entries;
}

// SDF wins over DELIMITED when both are on. With neither on, the copy is a new table.
CopyKind KindOf(const ExportEntries& values) {
  if (values.sdf.logical) return CopyKind::kSdf;
  if (values.delimited.logical) return CopyKind::kDelimited;
  return CopyKind::kTable;
}

Result<CopyOptions> Compose(Session& session, const ExportEntries& values) {
  CopyOptions options;
  options.file = TrimmedText(values.name.text);
  // A blank list leaves options.fields as CopyOptions made it.
  if (!IsBlankText(values.fields.text)) options.fields = SplitFieldList(TrimmedText(values.fields.text));
  Result<PassScope> scope =
      ComposeScope(session, values.for_text.text, values.while_text.text, values.all.logical);
  if (!scope.ok()) return scope.status();
  options.scope = *scope;
  options.kind = KindOf(values);
  // An empty WITH gives a blank delimiter. Otherwise only the first byte counts, so typing "'x"
  // gives '.
  options.delimiter = values.with.text.empty() ? ' ' : values.with.text[0];
  return options;
}

// Under the file lock, which goes before any alert.
void Copy(Session& session, const ExportEntries& values, Env* env) {
  Console& console = session.console();
  Table& table = session.table();
  // With the lock refused, the user is told and nothing is written.
  if (!table.LockFile().ok()) {
    Alert(console, kFileLockRefusedText);
    return;
  }
  // A blank file name ends the export without any message.
  if (IsBlankText(values.name.text)) {
    table.UnlockAll();
    return;
  }
  Result<CopyOptions> options = Compose(session, values);
  if (!options.ok()) {
    table.UnlockAll();
    ShowFailure(console, "The data cannot be exported", options.status());
    return;
  }
  if (!IsPlainFileName(options->file)) {
    table.UnlockAll();
    Alert(console, kNotPlainFileNameText);
    return;
  }
  // A non-empty text is the reason for refusing. The path is built from the name and the copy
  // kind, so SDF, delimited and table targets are checked under their own names.
  std::string_view refusal = ProtectedFileText(table, CopyTargetPath(options->file, options->kind), env);
  if (!refusal.empty()) {
    table.UnlockAll();
    Alert(console, refusal);
    return;
  }
  console.Write(18, kLabelCol, "Export in progress. Please wait.");
  Result<CopyResult> copied = CopyOut(table, *options, env);
  // Unlocked before the result is shown, in keeping with the lock going before any alert.
  table.UnlockAll();
  ShowOutputFailure(session, "The data cannot be exported", copied.status());
}

}  // namespace

void AskAndExport(Session& session, Env* env) {
  Console& console = session.console();
  ExportEntries values;
  SavedScreen saved(console);
  // Kept before the form, because the copy moves the table. The saved record is only gone back to
  // after a confirmed form.
  const uint32_t recno = session.table().RecNo();
  console.DispBegin();
  console.SetColour(kFormColour);
  std::vector<FieldEntry> entries = LayOut(session, values);
  console.DispEnd();
  const bool confirmed = RunOutputForm(session, entries);
  if (confirmed) Copy(session, values, env);
  saved.Restore();
  // Comes after the screen is restored, so any failure to read the record shows over the restored
  // screen.
  if (confirmed) ShowFailure(console, "The record cannot be read", session.table().GoTo(recno));
}

}  // namespace quillon
