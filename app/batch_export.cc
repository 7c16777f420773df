/*
 * Runs the two screenless actions: an export that picks its writer from the target's extension,
 * and a plain-text dump of the table's facts and fields. RunExport first checks the command line
 * alone. It then opens the table on a console nobody sees, turns --fields, --for and --while into
 * a Selection, refuses protected targets and takes the table's file lock. ExportRun then sends the
 * work to CopyOut for CSV, delimited, SDF and table copies, to the print path for listings, and to
 * the HTML writer for pages. Every writer reports progress through Visited, which updates the
 * progress line or stops the run with kInterrupted. RunStructure opens the table the same way,
 * without indexes, and writes its text to standard output.
 */
#include "app/batch_export.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/browse_table.h"
#include "app/open_indexes.h"
#include "app/progress_line.h"
#include "app/start_up.h"
#include "output/field_list.h"
#include "output/html_table.h"
#include "output/listing.h"
#include "output/output_form.h"
#include "platform/console/headless_backend.h"
#include "platform/engine/copy_out.h"
#include "platform/engine/expr/text_util.h"
#include "platform/engine/file_names.h"

namespace quillon {
namespace {

enum class ExportKind { kCsv, kDelimited, kSdf, kTable, kHtml, kListing };

constexpr std::string_view kStandardOutputName = "-";
constexpr std::string_view kKindList = ".csv, .txt, .sdf, .dbf, .html or .prn";

// "-" counts as CSV before any extension is read. Otherwise the extension is compared without
// regard to case, so "OUT.CSV" and "out.csv" both give kCsv; an unknown or missing extension gives
// nothing, which RunExport turns into a usage error.
std::optional<ExportKind> KindOf(const std::string& target) {
  if (target == kStandardOutputName) return ExportKind::kCsv;
  const std::string extension = ExtensionOf(target);
  const std::pair<std::string_view, ExportKind> kinds[] = {
      {".csv", ExportKind::kCsv},   {".txt", ExportKind::kDelimited}, {".sdf", ExportKind::kSdf},
      {".dbf", ExportKind::kTable}, {".html", ExportKind::kHtml},     {".prn", ExportKind::kListing}};
  for (const auto& [known, kind] : kinds) {
    if (EqualsNoCase(extension, known)) return kind;
  }
  return std::nullopt;
}

// Only kCsv reaches the default through WriteCopy, because Write sends kHtml and kListing to their
// own writers.
CopyKind CopyKindOf(ExportKind kind) {
  switch (kind) {
    case ExportKind::kDelimited:
      return CopyKind::kDelimited;
    case ExportKind::kSdf:
      return CopyKind::kSdf;
    case ExportKind::kTable:
      return CopyKind::kTable;
    default:
      return CopyKind::kCsv;
  }
}

// An alert text ("first line;second line") as one sentence.
std::string SentenceOf(std::string_view alert_text) {
  std::string text(alert_text);
  const size_t break_at = text.find(';');
  if (break_at != std::string::npos) text.replace(break_at, 1, ": ");
  return text;
}

// Talks to the user on standard error.
class Messages {
 public:
  explicit Messages(std::ostream& errors) : errors_(errors) {}
  // Usage and Failed write the same kind of line and differ only in the exit status they return,
  // so a caller can report and return in one statement.
  int Usage(std::string_view why) {
    errors_ << "quillon: " << why << "\n";
    return kExitUsage;
  }
  int Failed(std::string_view why) {
    errors_ << "quillon: " << why << "\n";
    return kExitFailed;
  }
  // Singular only for exactly one, e.g. "1 record" but "0 records" and "2 records".
  void Written(uint64_t records, std::string_view target) {
    errors_ << records << (records == 1 ? " record" : " records") << " written to " << target << "\n";
  }

 private:
  std::ostream& errors_;
};

// What the options ask of the records, checked against the table.
struct Selection {
  PassScope scope;
  std::vector<std::string> fields;
};

// The evaluator of a --for or --while condition: a logical expression.
Result<Evaluator> ConditionOf(Table& table, const Console& console, const std::optional<std::string>& text,
                              std::string_view option) {
  // Without the option the condition is the constant true, so every record passes it.
  if (!text) return Evaluator::Constant(Value::Logical(true));
  // The text becomes a block with no parameters, e.g. --for "AGE>30" compiles "{||AGE>30}".
  const std::string block = "{||" + *text + "}";
  const ExprSettings settings = ExpressionSettings(console);
  Result<Evaluator> compiled = Compile(table, block, settings);
  if (!compiled.ok())
    return Status::InvalidArgument(std::string(option) + ": " + compiled.status().message());
  // Compiling accepts any valid expression, so the type is checked separately: only a logical
  // result ("L") is kept, and e.g. a numeric "AGE+1" is refused.
  if (TypeOf(table, block, settings) != "L")
    return Status::InvalidArgument(std::string(option) + ": \"" + *text +
                                   "\" is not a condition (true or false).");
  return compiled;
}

Result<Selection> SelectionOf(const CommandLine& line, Table& table, const Console& console) {
  Selection selection;
  if (line.fields) {
    // Typed like the forms' field entry, which takes capitals only.
    std::string upper = *line.fields;
    for (char& c : upper) c = AsciiUpper(c);
    selection.fields = SplitFieldList(upper);
    // Blank entries from the split are passed over; each other name, trimmed, must name a field,
    // FieldPos giving 0 for an unknown one. Fields are checked before the conditions, so a wrong
    // field is the error reported.
    for (const std::string& name : selection.fields) {
      if (!IsBlankText(name) && table.FieldPos(TrimmedText(name)) == 0)
        return Status::InvalidArgument("--fields: the table has no field " + TrimmedText(name) + ".");
    }
  }
  Result<Evaluator> for_condition = ConditionOf(table, console, line.for_condition, "--for");
  if (!for_condition.ok()) return for_condition.status();
  Result<Evaluator> while_condition = ConditionOf(table, console, line.while_condition, "--while");
  if (!while_condition.ok()) return while_condition.status();
  selection.scope.for_condition = *for_condition;
  selection.scope.while_condition = *while_condition;
  return selection;
}

// The console the writers that draw (the listing, the page) are given:
// nobody sees it.
struct HiddenConsole {
  // The console owns the headless backend, and backend keeps a plain pointer to it so that
  // LineOutput can read what was written. The console gets the same settings an interactive run
  // starts with.
  HiddenConsole() {
    auto owned = std::make_unique<HeadlessBackend>();
    backend = owned.get();
    console = std::make_unique<Console>(std::move(owned));
    MakeGlobalSettings(*console);
  }
  // What was written in line mode (a refusal), as one line.
  std::string LineOutput() const {
    // Newlines become spaces so a refusal of several lines fits the single "quillon: ..." line on
    // standard error.
    std::string text = TrimmedText(backend->line_output());
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    return text;
  }
  HeadlessBackend* backend;
  std::unique_ptr<Console> console;
};

// RunExport recognises an interruption by comparing status messages with this one, so a writer
// stopped by Ctrl+C must pass this status on unchanged.
const Status kInterrupted = Status::IOError("interrupted");

class ExportRun {
 public:
  ExportRun(const CommandLine& line, BatchIo& io, Table& table, Console& console, ExportKind kind)
      : line_(line), io_(io), table_(table), console_(console), kind_(kind) {}

  Result<uint64_t> Write(const Selection& selection) {
    // The progress line lives on this call's stack, and progress_ points to it only while a writer
    // runs. It draws on standard error only when show_progress is set and is otherwise given null;
    // its total is the table's record count.
    ProgressLine progress(io_.show_progress ? io_.errors : nullptr, io_.env, table_.RecCount());
    progress_ = &progress;
    if (kind_ == ExportKind::kListing) return WriteListing(selection);
    if (kind_ == ExportKind::kHtml) return WritePage();
    return WriteCopy(selection);
  }

 private:
  // The interruption is checked before the line is updated, and the writer that reported stops
  // with the returned status.
  Status Visited(uint64_t records) {
    if (io_.interrupted && io_.interrupted()) return kInterrupted;
    progress_->Update(records);
    return Status::Ok();
  }

  Result<uint64_t> WriteCopy(const Selection& selection) {
    CopyOptions options;
    options.file = line_.export_target;
    options.kind = CopyKindOf(kind_);
    options.fields = selection.fields;
    options.scope = selection.scope;
    options.deleted_column = line_.deleted;
    options.progress = [this](uint64_t visited) { return Visited(visited); };
    // For "-" the copy goes to the given stream instead of a file named "-".
    if (line_.export_target == kStandardOutputName) options.stream = io_.output;
    Result<CopyResult> copied = CopyOut(table_, options, io_.env);
    if (!copied.ok()) return copied.status();
    return copied->records;
  }

  Result<uint64_t> WriteListing(const Selection& selection) {
    // The listing is printed as if to a printer routed to a file. The file is set before the
    // printer is switched on, and a failure of either ends the run before anything is printed.
    OutputSwitches out(console_, io_.env);
    Status routed = out.SetPrinterFile(line_.export_target);
    if (routed.ok()) routed = out.SetPrinter(true);
    if (!routed.ok()) return routed;
    ListingRequest request;
    request.scope = selection.scope;
    request.scope.progress = [this](uint64_t reached) { return Visited(reached); };
    request.fields = selection.fields;
    PrintJobState state;
    return PrintListing(table_, out, state, request, 1);
  }

  Result<uint64_t> WritePage() {
    // The page writer draws through the console and a main-screen browser, so the hidden console
    // is taken over and given the table's code page, as in an interactive start.
    Status screen = console_.TakeOver();
    if (!screen.ok()) return screen;
    console_.SetTextCodePage(table_.code_page());
    std::unique_ptr<Browser> browser = MainBrowser(console_, table_);
    bool stopped = false;
    // The HTML writer's callback answers whether to go on. stopped remembers an interruption, so
    // it is reported as kInterrupted whatever status the writer returns.
    const HtmlProgress progress = [&](uint64_t rows) {
      stopped = !Visited(rows).ok();
      return !stopped;
    };
    const Status written =
        WriteHtmlPage(console_, browser.get(), line_.export_target, CompleteTableName(line_.table),
                      table_.RecCount(), table_, io_.env, progress);
    if (stopped) return kInterrupted;
    if (!written.ok()) return written;
    // The reported count is the table's record count, not a count of rows seen by the callback.
    return static_cast<uint64_t>(table_.RecCount());
  }

  const CommandLine& line_;
  BatchIo& io_;
  Table& table_;
  Console& console_;
  const ExportKind kind_;
  ProgressLine* progress_ = nullptr;
};

// Opens the table the command line names, with its code page and indexes;
// the refusal is written and nothing given when it cannot be used.
std::unique_ptr<Table> OpenTable(const CommandLine& line, BatchIo& io, Console& console,
                                 const HiddenConsole& hidden, Messages& messages) {
  // Each refusal is written here and null is returned, so callers only need to return kExitFailed.
  const std::string name = CompleteTableName(line.table);
  if (!io.env->Exists(name) && !io.env->IsFolder(name)) {
    messages.Failed(name + ": no such file.");
    return nullptr;
  }
  // Without the option that allows any version, only dBase III signatures are accepted.
  const Versions versions = line.any_version ? Versions::kAny : Versions::kDbase3;
  if (!Table::HasTableSignature(name, io.env, versions)) {
    messages.Failed(name + ": not a dBase table.");
    return nullptr;
  }
  Result<std::unique_ptr<Table>> opened = Table::Open(name, OpenMode::kShared, io.env, versions);
  if (!opened.ok()) {
    messages.Failed(name + ": cannot be opened: " + opened.status().message());
    return nullptr;
  }
  if (line.code_page) (*opened)->OverrideCodePage(*line.code_page);
  if (!OpenNamedIndexes(console, **opened, line.indexes)) {
    // OpenNamedIndexes writes its refusal on the console, and the hidden console's line output
    // becomes the message.
    messages.Failed(hidden.LineOutput());
    return nullptr;
  }
  return std::move(*opened);
}

}  // namespace

int RunExport(const CommandLine& line, BatchIo& io) {
  Messages messages(*io.errors);
  // Errors found from the command line alone come before anything is opened, so a wrong line never
  // touches the table.
  const std::optional<ExportKind> kind = KindOf(line.export_target);
  if (!kind) {
    return messages.Usage("cannot tell what to write from the name " + line.export_target + ": use " +
                          std::string(kKindList) + ", or - for CSV on standard output.");
  }
  if (line.deleted && *kind != ExportKind::kCsv)
    return messages.Usage("--deleted goes with CSV only; the other kinds write what their forms write.");
  if (*kind == ExportKind::kHtml && (line.fields || line.for_condition || line.while_condition))
    return messages.Usage(
        "an .html page holds every record and field: --fields, --for and --while do not go with it.");

  HiddenConsole hidden;
  Console& console = *hidden.console;
  std::unique_ptr<Table> table = OpenTable(line, io, console, hidden, messages);
  if (!table) return kExitFailed;
  console.SetTextCodePage(table->code_page());
  Result<Selection> selection = SelectionOf(line, *table, console);
  if (!selection.ok()) return messages.Usage(selection.status().message());

  // "-" is standard output and has no file to protect. Any other target is checked by
  // ProtectedFileText, whose non-empty text is the refusal.
  if (line.export_target != kStandardOutputName) {
    const std::string_view refusal = ProtectedFileText(*table, line.export_target, io.env);
    if (!refusal.empty()) return messages.Failed(SentenceOf(refusal) + ": " + line.export_target + ".");
  }
  // The lock is taken after every check, so a refused run never holds it; it is released right
  // after Write, whatever the result.
  if (Status locked = table->LockFile(); !locked.ok()) {
    return messages.Failed(table->path() + " is in use elsewhere and cannot be locked (" + locked.message() +
                           "); nothing written.");
  }
  ExportRun run(line, io, *table, console, *kind);
  Result<uint64_t> written = run.Write(*selection);
  table->UnlockAll();
  if (!written.ok()) {
    const std::string& why = written.status().message();
    if (written.status().message() == kInterrupted.message())
      return messages.Failed("interrupted: nothing written to " + line.export_target + ".");
    // A message that is empty or ends in a period is joined with " ", any other with ". ", e.g.
    // "disk full" gives "disk full. Nothing written to out.csv."
    return messages.Failed(why + (why.empty() || why.back() == '.' ? " " : ". ") + "Nothing written to " +
                           line.export_target + ".");
  }
  messages.Written(*written, line.export_target);
  return kExitWritten;
}

namespace {

// A damaged descriptor's type byte may be any byte, a NUL or a control
// byte included; a script reads one printable letter.
char ShownTypeLetter(const FieldInfo& field) {
  const char letter = TypeLetter(field);
  // E.g. a type byte 0x00 or 0x7F shows as '?'.
  return letter > ' ' && letter < 0x7F ? letter : '?';
}

// The structure as plain text: "key: value" lines of the file's facts, a
// blank line, then one line per field: name, type, width, decimals.
std::string StructureText(Table& table, const std::string& name) {
  std::string text;
  const auto fact = [&text](std::string_view key, const std::string& value) {
    text += std::string(key) + ": " + value + "\n";
  };
  char version[8];
  // The byte appears as two upper-case hex digits, e.g. 3 gives "0x03"; only versions other than
  // dBase III get their name in brackets.
  std::snprintf(version, sizeof version, "0x%02X", table.version());
  fact("file", name);
  fact("version",
       table.table_version() == TableVersion::kDbase3
           ? std::string(version)
           : std::string(version) + " (" + std::string(TableVersionName(table.table_version())) + ")");
  fact("last update", table.LastUpdate().Format("yyyy-mm-dd"));
  fact("records", std::to_string(table.RecCount()));
  fact("header bytes", std::to_string(table.HeaderSize()));
  fact("record bytes", std::to_string(table.RecordSize()));
  fact("code page", CodePageName(table.code_page()));
  fact("memo file", table.memo_path().empty() ? std::string("none") : table.memo_path());
  fact("fields", std::to_string(table.FieldCount()));
  text += "\n";
  for (int pos = 1; pos <= table.FieldCount(); ++pos) {
    const FieldInfo* field = table.Field(pos);
    // A position without a descriptor is skipped, so fewer lines than the "fields" count may
    // follow.
    if (field == nullptr) continue;
    char line[64];
    // E.g. a character field of width 10 with no decimals gives "C  10  0" after the name, which
    // is padded to 11 columns.
    std::snprintf(line, sizeof line, "%c %3d %2d\n", ShownTypeLetter(*field), field->length, field->decimals);
    std::string shown = DecodeToUtf8(field->name, table.code_page());
    if (shown.size() < 11) shown.append(11 - shown.size(), ' ');
    text += shown + line;
  }
  return text;
}

}  // namespace

int RunStructure(const CommandLine& line, BatchIo& io) {
  Messages messages(*io.errors);
  HiddenConsole hidden;
  // A copy without indexes: the structure needs none, so an index that does not fit cannot refuse
  // this run.
  CommandLine plain = line;
  plain.indexes.clear();
  std::unique_ptr<Table> table = OpenTable(plain, io, *hidden.console, hidden, messages);
  if (!table) return kExitFailed;
  // Offset 0 is passed because DescriptorStream ignores offsets and writes in call order.
  Status written = io.output->WriteAt(0, StructureText(*table, CompleteTableName(line.table)));
  if (!written.ok()) return messages.Failed(written.message());
  return kExitWritten;
}

namespace {

// Writes in order to a descriptor; reads, sizes and locks are not for it.
class DescriptorFile : public File {
 public:
  explicit DescriptorFile(int descriptor) : descriptor_(descriptor) {}
  Result<size_t> ReadAt(uint64_t, char*, size_t) override { return Status::IOError("not readable"); }
  // write may take fewer bytes than asked, so the loop writes the rest. It retries after EINTR and
  // stops with errno's text on any other failure or zero return.
  Status WriteAt(uint64_t, std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(descriptor_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Status::IOError(std::string("standard output: ") + std::strerror(errno));
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return Status::Ok();
  }
  // A stream has no size or locks, so Size reports 0 and Lock always fails.
  Result<uint64_t> Size() override { return uint64_t{0}; }
  Status Sync() override { return Status::Ok(); }
  LockOutcome Lock(uint64_t, uint64_t, LockKind) override { return LockOutcome::kFailed; }
  void Unlock(uint64_t, uint64_t) override {}

 private:
  int descriptor_;
};

}  // namespace

std::unique_ptr<File> DescriptorStream(int descriptor) {
  return std::make_unique<DescriptorFile>(descriptor);
}

}  // namespace quillon
