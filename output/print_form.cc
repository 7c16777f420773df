/*
 * Shows the print form, reads its entries into PrintEntries and, once confirmed, turns them into a
 * ListingRequest and a Destination. Print holds the table's file lock while it checks the file
 * name, routes an OutputSwitches and prints the records. It releases the lock on every path before
 * any alert, and only then hands a printer job to the spooler. Each form run takes a new job
 * number; afterwards the screen is restored and the table goes back to the record it stood on.
 */
#include "output/print_form.h"

#include <chrono>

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
// The longest wait for the spooler to take a job.
constexpr std::chrono::seconds kSpoolerTimeLimit{30};

// Form values with their defaults: printer on, file off, all records; text entries are padded with
// blanks to their widths.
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
  // Each entry binds a reference to `values`, so `values` must outlive the entries; in AskAndPrint
  // both are locals of the same call.
  entries.emplace_back(6, 33, VariableBlock(values.printer), "to_printer", "Y");
  entries.emplace_back(6, 42, VariableBlock(values.file), "to_file", "Y");
  // The file switch can be edited only while the printer switch is off, and the name only while
  // the file switch is on.
  entries.back().when = [&values] { return !values.printer.logical; };
  entries.emplace_back(7, kLabelCol, VariableBlock(values.name), "file_name", "@!");
  entries.back().when = [&values] { return values.file.logical; };
  entries.emplace_back(9, kLabelCol, VariableBlock(values.fields), "field_list", "@S42!");
  entries.emplace_back(11, kLabelCol, VariableBlock(values.for_text), "for_condition", "@S42");
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(13, kLabelCol, VariableBlock(values.while_text), "while_condition", "@S42");
  entries.back().valid = ConditionCheck(session);
  entries.emplace_back(14, 22, VariableBlock(values.all), "all_records", "Y");
  entries.emplace_back(16, kLabelCol, VariableBlock(values.header1), "first_header", "@S42");
  entries.emplace_back(17, kLabelCol, VariableBlock(values.header2), "second_header", "@S42");
  for (const FieldEntry& entry : entries) entry.Display(console);
  return entries;
}

// Where the listing goes: the printer, a print file (its final name), or
// neither.
struct Destination {
  bool printer = false;
  std::string file;
};

// Points `out` at the destination and switches printer output on.
Status Route(OutputSwitches& out, const Destination& to) {
  // A file name wins over the printer switch; with neither, printer output stays off.
  if (!to.file.empty()) {
    Status opened = out.SetPrinterFile(to.file);
    if (!opened.ok()) return opened;
    return out.SetPrinter(true);
  }
  if (to.printer) return out.SetPrinter(true);
  return Status::Ok();
}

Result<ListingRequest> Compose(Session& session, const PrintEntries& values) {
  ListingRequest request;
  // A blank FIELDS entry leaves the request's field list at its default.
  if (!IsBlankText(values.fields.text)) request.fields = SplitFieldList(TrimmedText(values.fields.text));
  Result<PassScope> pass =
      ComposeScope(session, values.for_text.text, values.while_text.text, values.all.logical);
  if (!pass.ok()) return pass.status();
  request.scope = *pass;
  request.header1 = values.header1.text;
  request.header2 = values.header2.text;
  return request;
}

// Prints the records in scope; what was printed is finished (a print file
// takes its name) only when the whole pass went well.
Status PrintRecords(Session& session, const ListingRequest& request, const Destination& to, int job,
                    OutputSwitches& out) {
  Status routed = Route(out, to);
  // A failed route returns before any record is printed.
  if (!routed.ok()) return routed;
  return PrintListing(session.table(), out, session.run_state().Get<PrintJobState>(), request, job).status();
}

// The spooler runs without the file lock, for as long as the limit allows
// or until Esc.
Status HandToSpooler(Console& console, OutputSwitches& out) {
  console.Write(18, kLabelCol, "Esc stops waiting for the spooler.");
  SpoolerWait wait;
  wait.limit = kSpoolerTimeLimit;
  // Esc is polled between looks at the spooler; pressing it stops the spooler, and PrintJob then
  // keeps the job.
  wait.cancelled = [&console] { return console.PollKey().Is(KeyName::kEsc); };
  return out.PrintJob(wait);
}

// Under the file lock, which goes before any alert and before the job goes
// to the spooler.
void Print(Session& session, const PrintEntries& values, int job, Env* env) {
  Console& console = session.console();
  Table& table = session.table();
  // Without the file lock nothing is printed; every later return releases the lock first.
  if (!table.LockFile().ok()) {
    Alert(console, kFileLockRefusedText);
    return;
  }
  // The file switch on with a blank name ends without a message, whatever the printer switch says.
  if (values.file.logical && IsBlankText(values.name.text)) {
    table.UnlockAll();
    return;
  }
  Result<ListingRequest> scope = Compose(session, values);
  if (!scope.ok()) {
    table.UnlockAll();
    ShowFailure(console, kPrintFailedText, scope.status());
    return;
  }
  Destination to;
  to.printer = values.printer.logical;
  // The printer switch wins: a file name is used only when the printer is off and the file switch
  // is on.
  if (!to.printer && values.file.logical) {
    const std::string name = TrimmedText(values.name.text);
    if (!IsPlainFileName(name)) {
      table.UnlockAll();
      Alert(console, kNotPlainFileNameText);
      return;
    }
    // The name gets its .prn before the protection check, so the check sees the file that will be
    // written.
    to.file = OutputSwitches::PrintFileName(name);
    std::string_view refusal = ProtectedFileText(table, to.file, env);
    if (!refusal.empty()) {
      table.UnlockAll();
      Alert(console, refusal);
      return;
    }
  }
  console.Write(19, kLabelCol, "Printing in progress. Please wait.");
  // `out` lives only for this call, so what the pass did not finish leaves no file once Print
  // returns.
  OutputSwitches out(console, env);
  out.SetSpooler(session.run_state().Get<PrintJobState>().spooler);
  out.KeepRefusedJobAt(std::string(kRefusedListingName));
  Status printed = PrintRecords(session, *scope, to, job, out);
  // The lock is released before the spooler runs. The job goes only when printing succeeded and
  // the printer was the destination.
  table.UnlockAll();
  if (printed.ok() && to.printer) printed = HandToSpooler(console, out);
  // ShowOutputFailure is given the status even when it is Ok.
  ShowOutputFailure(session, kPrintFailedText, printed);
}

}  // namespace

void AskAndPrint(Session& session, Env* env) {
  Console& console = session.console();
  PrintEntries values;
  SavedScreen saved(console);
  const uint32_t recno = session.table().RecNo();
  // The job number goes up on every call, even when the form is not confirmed.
  const int job = ++session.run_state().Get<PrintJobState>().jobs;
  console.DispBegin();
  console.SetColour(kFormColour);
  std::vector<FieldEntry> entries = LayOut(session, values);
  console.DispEnd();
  const bool confirmed = RunOutputForm(session, entries);
  if (confirmed) Print(session, values, job, env);
  saved.Restore();
  // The record is read again only after a confirmed form, as the record pass may have moved the
  // table.
  if (confirmed) ShowFailure(console, "The record cannot be read", session.table().GoTo(recno));
}

}  // namespace quillon
