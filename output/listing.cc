#include "output/listing.h"

#include <memory>
#include <vector>

#include "platform/base/blank_text.h"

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

void StartPage(OutputSwitches& out, PrintJobState& state, const std::string& header1,
               const std::string& header2) {
  ++state.page;
  const std::vector<std::string> top = PageTop(state, header1, header2);
  state.lines = 1 + static_cast<int>(top.size());
  if (!out.screen()) {
    // Printer only: the page's first lines in one piece, the lines under
    // the page line printed once for the job (a listing of short records
    // spent a tenth of its time printing them again on every page).
    if (state.page_top.empty()) {
      state.form_feed = out.PrintedText("\f");
      constexpr std::string_view kPageLineBytes = " Pag.0123456789";
      state.page_line_as_is = out.PrintedText(kPageLineBytes) == kPageLineBytes;
      for (const std::string& line : top) state.page_top += "\n" + out.PrintedText(line);
    }
    const std::string page_line = PageLine(state.page);
    out.WritePrinted(state.form_feed + "\n" +
                         (state.page_line_as_is ? page_line : out.PrintedText(page_line)) + state.page_top,
                     true);
    return;
  }
  Line(out, "\f");  // not counted
  Line(out, PageLine(state.page));
  for (const std::string& line : top) Line(out, line);
}

}  // namespace

void PrintRecord(Table& table, OutputSwitches& out, PrintJobState& state, const std::string& header1,
                 const std::string& header2, const std::vector<std::string>& fields, int job) {
  if (job != state.last_job) {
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

Status PrintListing(Table& table, OutputSwitches& out, PrintJobState& state, const ListingRequest& request,
                    int job) {
  out.SetScreen(false);
  Status passed = EvaluateRecords(table, request.scope, [&](Table& t) {
    if (request.before_record) {
      Status going_on = request.before_record(t);
      if (!going_on.ok()) return going_on;
    }
    PrintRecord(t, out, state, request.header1, request.header2, request.fields, job);
    return Status::Ok();
  });
  out.SetScreen(true);
  if (!passed.ok()) return passed;
  return out.SetPrinter(false);
}

}  // namespace quillon
