#include "output/print_form.h"

#include <unistd.h>

#include "output/field_list.h"
#include "output/listing.h"
#include "output/output_form.h"
#include "platform/console/alert.h"
#include "platform/engine/file_names.h"
#include "platform/engine/record_pass.h"
#include "screens/saved_screen.h"

namespace quillon {
namespace {

constexpr int kNameWidth = 8, kFieldsWidth = 512, kExpressionWidth = 250, kHeaderWidth = 132;
constexpr std::string_view kPrintFailedText = "The listing was not printed";
// A listing the spooler did not take is kept here, in the folder print
// files go to.
constexpr std::string_view kRefusedListingName = "unprinted.prn";

struct PrintEntries {
  Value printer = Value::Logical(true);
  Value file = Value::Logical(false);
  Value name = BlankText(kNameWidth);
  Value fields = BlankText(kFieldsWidth);
  Value for_text = BlankText(kExpressionWidth);
  Value while_text = BlankText(kExpressionWidth);
  Value all = Value::Logical(true);
  Value header1 = BlankText(kHeaderWidth);
  Value header2 = BlankText(kHeaderWidth);
};

std::vector<FieldEntry> LayOut(Session& session, PrintEntries& values) {
  Console& console = session.console();
  DrawFormFrame(console, "Print data");
  console.Write(6, kLabelCol, "PRINT TO  PRN ");
  console.Write(6, 36, "FILE ");
  console.Write(8, kLabelCol, "FIELDS ");
  console.Write(10, kLabelCol, "FOR");
  console.Write(12, kLabelCol, "WHILE");
  console.Write(14, kLabelCol, "ALL");
  console.Write(15, kLabelCol, "Header");
  std::vector<FieldEntry> entries;
  entries.emplace_back(6, 33, VariableBlock(values.printer), "lPrn", "Y");
  entries.emplace_back(6, 42, VariableBlock(values.file), "lFile", "Y");
  entries.back().when = [&values] { return !values.printer.logical; };
  entries.emplace_back(7, kLabelCol, VariableBlock(values.name), "NameFile", "@!");
  entries.back().when = [&values] { return values.file.logical; };
  entries.emplace_back(9, kLabelCol, VariableBlock(values.fields), "NameFields", "@S42!");
  entries.emplace_back(11, kLabelCol, VariableBlock(values.for_text), "KeyFor", "@S42");
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(13, kLabelCol, VariableBlock(values.while_text), "KeyWhile", "@S42");
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(14, 22, VariableBlock(values.all), "lAll", "Y");
  entries.emplace_back(16, kLabelCol, VariableBlock(values.header1), "Header1", "@S42");
  entries.emplace_back(17, kLabelCol, VariableBlock(values.header2), "Header2", "@S42");
  for (const FieldEntry& entry : entries) entry.display(console);
  return entries;
}

// Where the listing goes. A print file is written under a temporary name
// beside it and takes its name only when complete, so that a failure
// leaves the older file, or none.
struct Destination {
  bool printer = false;
  std::string file;     // the print file's final name; empty: none
  std::string staging;  // the name it is written under
};

std::string StagingName(const std::string& path) {
  return FolderOf(path) + "/." + FileNameOf(path) + "." + std::to_string(::getpid()) + ".tmp";
}

// Points `out` at the destination and switches printer output on.
Status Route(OutputSwitches& out, const Destination& to) {
  if (!to.file.empty()) {
    Status opened = out.SetPrinterFile(to.staging);
    if (!opened.ok()) return opened;
    return out.SetPrinter(true);
  }
  if (to.printer) return out.SetPrinter(true);
  return Status::Ok();
}

// Printer output off and back at the printer device: hands the job to the
// spooler, or closes the staged file and gives it its name.
Status Finish(OutputSwitches& out, const Destination& to, Env* env) {
  Status status = out.SetPrinter(false);
  Status closed = out.SetPrinterFile({});
  if (status.ok()) status = closed;
  if (to.file.empty()) return status;
  if (status.ok()) status = env->Rename(to.staging, to.file);
  if (!status.ok()) IgnoreStatus(env->Remove(to.staging), "clean-up after the failure told");
  return status;
}

struct Scope {
  PassScope pass;
  std::vector<std::string> fields;
};

Result<Scope> Compose(Session& session, const PrintEntries& values) {
  Scope scope;
  if (!IsBlankText(values.fields.text)) scope.fields = SToA(TrimmedText(values.fields.text));
  Result<PassScope> pass =
      ComposeScope(session, values.for_text.text, values.while_text.text, values.all.logical);
  if (!pass.ok()) return pass.status();
  scope.pass = *pass;
  return scope;
}

Status PrintRecords(Session& session, const PrintEntries& values, const Scope& scope, const Destination& to,
                    int job, Env* env) {
  Table& table = session.table();
  PrintJobState& state = session.run_state().Get<PrintJobState>();
  OutputSwitches out(session.console());
  out.SetSpooler(state.spooler);
  out.KeepRefusedJobAt(std::string(kRefusedListingName));
  Status routed = Route(out, to);
  if (!routed.ok()) {
    if (!to.file.empty()) IgnoreStatus(env->Remove(to.staging), "clean-up after the failure told");
    return routed;
  }
  out.SetScreen(false);
  Status passed = EvaluateRecords(table, scope.pass, [&](Table& t) {
    Stampa(t, out, state, values.header1.text, values.header2.text, scope.fields, job);
    return Status::Ok();
  });
  out.SetScreen(true);
  Status finished = Finish(out, to, env);
  return passed.ok() ? finished : passed;
}

// Under the file lock, which goes before any alert.
void Print(Session& session, const PrintEntries& values, int job, Env* env) {
  Console& console = session.console();
  Table& table = session.table();
  if (!table.LockFile().ok()) {
    Alert(console, kFileLockRefusedText);
    return;
  }
  if (values.file.logical && IsBlankText(values.name.text)) {
    table.UnlockAll();
    return;
  }
  Result<Scope> scope = Compose(session, values);
  if (!scope.ok()) {
    table.UnlockAll();
    ShowFailure(console, kPrintFailedText, scope.status());
    return;
  }
  Destination to;
  to.printer = values.printer.logical;
  if (!to.printer && values.file.logical) {
    to.file = OutputSwitches::PrintFileName(TrimmedText(values.name.text));
    to.staging = StagingName(to.file);
    std::string_view refusal = ProtectedFileText(table, to.file, env);
    if (!refusal.empty()) {
      table.UnlockAll();
      Alert(console, refusal);
      return;
    }
  }
  console.Write(19, kLabelCol, "Printing in progress. Please wait.");
  Status printed = PrintRecords(session, values, *scope, to, job, env);
  table.UnlockAll();
  ShowFailure(console, kPrintFailedText, printed);
}

}  // namespace

void PrintDbf(Session& session, Env* env) {
  Console& console = session.console();
  PrintEntries values;
  SavedScreen saved(console);
  const uint32_t recno = session.table().RecNo();
  const int job = ++session.run_state().Get<PrintJobState>().jobs;
  console.DispBegin();
  console.SetColour(kFormColour);
  std::vector<FieldEntry> entries = LayOut(session, values);
  console.DispEnd();
  const bool confirmed = RunOutputForm(session, entries);
  if (confirmed) Print(session, values, job, env);
  saved.Restore();
  if (confirmed) ShowFailure(console, "The record cannot be read", session.table().GoTo(recno));
}

}  // namespace quillon
