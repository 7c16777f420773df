#include "output/listing.h"

#include <memory>
#include <vector>

#include "platform/base/blank_text.h"
#include "platform/engine/ordered_record_writer.h"

namespace quillon {
namespace {

constexpr int kPageLines = 57;
constexpr int kPageLineWidth = 78;

void Line(OutputSwitches& out, const std::string& text) { out.WriteValues({Value::Character(text)}, true); }

// "Pag." and the number right-aligned in 3 (a wider number keeps its
// digits), blanks before it up to 78 characters.
std::string PageLine(int page) {
  std::string number = std::to_string(page);
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  std::string line = "Pag." + number;
  if (line.size() < kPageLineWidth) line.insert(0, kPageLineWidth - line.size(), ' ');
  return line;
}

// The lines under the page line: the header lines that are not blank,
// then the field names.
std::vector<std::string> PageTop(const PrintJobState& state, const std::string& header1,
                                 const std::string& header2) {
  std::vector<std::string> lines;
  for (const std::string* header : {&header1, &header2}) {
    if (!IsBlankText(*header)) lines.push_back(*header);
  }
  std::string heading;
  for (const std::string& name : state.fields) heading += TrimmedText(name) + ' ';
  lines.push_back(std::move(heading));
  return lines;
}

// Printer only: what starts each page of the job, made once for the job
// (a listing of short records spent a tenth of its time printing the lines
// under the page line again on every page).
void PreparePrintedPageTop(const OutputSwitches& out, PrintJobState& state,
                           const std::vector<std::string>& top) {
  if (!state.page_top.empty()) return;
  state.form_feed = out.PrintedText("\f");
  constexpr std::string_view kPageLineBytes = " Pag.0123456789";
  state.page_line_as_is = out.PrintedText(kPageLineBytes) == kPageLineBytes;
  for (const std::string& line : top) state.page_top += "\n" + out.PrintedText(line);
}

// Printer only: the printed start of page `page`, the line break before it
// included.
std::string PrintedPageStart(const OutputSwitches& out, const PrintJobState& state, int page) {
  const std::string page_line = PageLine(page);
  return "\n" + state.form_feed + "\n" + (state.page_line_as_is ? page_line : out.PrintedText(page_line)) +
         state.page_top;
}

void StartPage(OutputSwitches& out, PrintJobState& state, const std::string& header1,
               const std::string& header2) {
  ++state.page;
  const std::vector<std::string> top = PageTop(state, header1, header2);
  state.lines = 1 + static_cast<int>(top.size());
  if (!out.screen()) {
    // Printer only: the page's first lines in one piece.
    PreparePrintedPageTop(out, state, top);
    out.WritePrinted(PrintedPageStart(out, state, state.page), false);
    return;
  }
  Line(out, "\f");  // not counted
  Line(out, PageLine(state.page));
  for (const std::string& line : top) Line(out, line);
}

// Makes `job` the state's job: a job other than the last one starts a new
// listing at page 1 with the fields named in `fields`, each found once by
// its name, or with every field of the table by its position when `fields`
// is empty (a table may repeat a name or leave one blank).
void BeginJob(Table& table, PrintJobState& state, const std::vector<std::string>& fields, int job) {
  if (job == state.last_job) return;
  state.last_job = job;
  state.lines = kPageLines;
  state.page = 0;
  state.fields = fields;
  state.positions.clear();
  state.line.reset();
  state.page_top.clear();
  for (const std::string& name : fields) state.positions.push_back(table.FieldPos(name));
  if (fields.empty()) {
    for (int field = 1; field <= table.FieldCount(); ++field) {
      state.fields.push_back(table.FieldName(field));
      state.positions.push_back(field);
    }
  }
}

// Where the pages of a listing break, for records listed one after another
// from a given state: record k (from 0) starts a page when it is the first
// that does not fit the page the state is on, or a whole page of records
// after one that did.
struct PageBreaks {
  PageBreaks(const PrintJobState& state, int top_lines)
      : first_break(state.lines >= kPageLines ? 0 : static_cast<uint64_t>(kPageLines - state.lines)),
        per_page(static_cast<uint64_t>(kPageLines - 1 - top_lines)),
        first_page(state.page),
        top_lines_(top_lines),
        lines_before_(state.lines) {}

  // The page record k starts, or 0 when it starts none.
  int PageStartedBy(uint64_t k) const {
    if (k < first_break || (k - first_break) % per_page != 0) return 0;
    return first_page + 1 + static_cast<int>((k - first_break) / per_page);
  }
  // The state once `count` records were listed.
  void Advance(PrintJobState& state, uint64_t count) const {
    if (count <= first_break) {
      state.lines = lines_before_ + static_cast<int>(count);
      return;
    }
    const uint64_t pages = 1 + (count - 1 - first_break) / per_page;
    state.page = first_page + static_cast<int>(pages);
    state.lines = 1 + top_lines_ + static_cast<int>(count - first_break - (pages - 1) * per_page);
  }

  const uint64_t first_break;
  const uint64_t per_page;
  const int first_page;

 private:
  const int top_lines_;
  const int lines_before_;
};

// Whether the listing can be made of the table's records read in blocks
// and formatted by two workers: printer only, every record in file order,
// each value from the record's bytes.
bool ListsInBlocks(Table& table, OutputSwitches& out, const PrintJobState& state,
                   const ListingRequest& request) {
  return !out.screen() && out.printer_target() != nullptr &&
         PassesWholeTableInFileOrder(table, request.scope) && state.line != nullptr &&
         state.line->reads_records_only();
}

// The listing of every record, read in blocks: the bytes PrintRecord would
// print for each, page starts included.
Result<uint64_t> ListInBlocks(Table& table, OutputSwitches& out, PrintJobState& state,
                              const ListingRequest& request) {
  const std::vector<std::string> top = PageTop(state, request.header1, request.header2);
  PreparePrintedPageTop(out, state, top);
  const PageBreaks breaks(state, static_cast<int>(top.size()));
  const ListingLine& line = *state.line;
  // A page start's page line: its bytes at most four each, a page number
  // of up to ten digits.
  const size_t most_page_start =
      2 + state.form_feed.size() + 4 * (kPageLineWidth + 10) + state.page_top.size();
  const RecordFormat format{0, most_page_start + 1 + line.most_line_bytes(),
                            [&](char* at, std::string_view record, uint32_t number) {
                              if (const int page = breaks.PageStartedBy(number - 1); page != 0) {
                                const std::string start = PrintedPageStart(out, state, page);
                                at = std::copy(start.begin(), start.end(), at);
                              }
                              *at++ = '\n';
                              return line.Put(at, record, out);
                            }};
  Result<OrderedWriteCount> listed =
      WriteRecordsInOrder(table, *out.printer_target(), format, [&](uint64_t passed) {
        return request.scope.progress ? request.scope.progress(passed) : Status::Ok();
      });
  if (!listed.ok()) return listed.status();
  breaks.Advance(state, listed->passed);
  // Left at the end position, as a pass over every record leaves it.
  IgnoreStatus(table.GoTo(0), "the end position reads no record");
  return listed->passed;
}

}  // namespace

void PrintRecord(Table& table, OutputSwitches& out, PrintJobState& state, const std::string& header1,
                 const std::string& header2, const std::vector<std::string>& fields, int job) {
  BeginJob(table, state, fields, job);
  if (state.lines > kPageLines - 1) StartPage(out, state, header1, header2);
  ++state.lines;
  if (!out.screen()) {
    // Printer only: the record's line is made in one piece.
    if (state.line == nullptr) state.line = std::make_shared<ListingLine>(table, state.positions, out);
    std::string& line = state.printed;
    line.assign(1, '\n');  // the line break before the line, in the same write
    state.line->Append(line, table, out);
    out.WritePrinted(line, false);
    return;
  }
  out.WriteValues({}, true);
  const Value blank = Value::Character(" ");
  for (int position : state.positions) out.WriteValues({table.FieldGet(position), blank}, false);
}

Result<uint64_t> PrintListing(Table& table, OutputSwitches& out, PrintJobState& state,
                              const ListingRequest& request, int job) {
  out.SetScreen(false);
  BeginJob(table, state, request.fields, job);
  if (state.line == nullptr) state.line = std::make_shared<ListingLine>(table, state.positions, out);
  Result<uint64_t> listed = uint64_t{0};
  if (ListsInBlocks(table, out, state, request)) {
    listed = ListInBlocks(table, out, state, request);
  } else {
    uint64_t printed = 0;
    Status passed = EvaluateRecords(table, request.scope, [&](Table& t) {
      PrintRecord(t, out, state, request.header1, request.header2, request.fields, job);
      ++printed;
      return Status::Ok();
    });
    listed = passed.ok() ? Result<uint64_t>(printed) : Result<uint64_t>(passed);
  }
  out.SetScreen(true);
  if (!listed.ok()) return listed;
  Status finished = out.SetPrinter(false);
  if (!finished.ok()) return finished;
  return listed;
}

}  // namespace quillon
