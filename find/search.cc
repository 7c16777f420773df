/*
 * Runs the F7 search and its Shift+F7 repeat over the current table. RunSearchForm checks the
 * field's type, prepares the kept SearchMemory, shows the dialog over a saved screen and passes
 * the trimmed text to SearchField. SearchField builds a ColumnMatch, runs ScanForward with a watch
 * that updates the record counter and polls for Esc, then moves the table according to the
 * outcome. SearchAgain reuses the kept field and text: with an active GridView it steps through
 * the view itself, otherwise it skips one record and calls SearchField. On kNone it puts the table
 * back on the start record.
 */
#include "find/search.h"

#include <chrono>
#include <vector>

#include "find/column_match.h"
#include "find/entry_window.h"
#include "find/field_functions.h"
#include "find/record_scan.h"
#include "platform/base/blank_text.h"
#include "platform/console/alert.h"
#include "platform/console/field_entry.h"
#include "platform/console/repaint_layer.h"
#include "screens/centre_text.h"
#include "screens/grid_view.h"
#include "screens/record_alerts.h"
#include "screens/saved_screen.h"
#include "screens/status_fields.h"
#include "screens/table_browse.h"

namespace quillon {
namespace {

constexpr std::string_view kDialogColour = "N/W,N/W*";
constexpr std::string_view kNoSearchText = "No search possible!";
constexpr std::string_view kNotFoundText = "No matching data found!";
constexpr int kTop = 12, kLeft = 17, kBottom = 15, kRight = 62;
constexpr int kTitleWidth = 42;

bool IsSearchable(char type) { return type == 'C' || type == 'N' || type == 'D'; }

bool IsBlank(const std::optional<std::string>& text) { return !text || IsBlankText(*text); }

// The kept text is offered again only in the field it was typed for.
void UpdateMemory(SearchMemory& memory, int field, int width) {
  // On first use the memory takes this field, so the comparison below does not reset it.
  if (!memory.field) memory.field = field;
  if (IsBlank(memory.text)) memory.text = std::string(static_cast<size_t>(width), ' ');
  // Example: text kept for field 3, now searching field 5 of width 8, so the text becomes 8
  // blanks.
  if (*memory.field != field) {
    memory.text = std::string(static_cast<size_t>(width), ' ');
    memory.field = field;
  }
}

void DrawDialog(Console& console) {
  console.Clear(kTop, kLeft, kBottom, kRight);
  console.Box(kTop, kLeft, kBottom, kRight, Console::kDoubleFrame);
  console.Write(kTop, kLeft + 1, CentreText(" Search", kTitleWidth, "═"));
  console.Write(kTop + 1, kLeft + 1, CentreText("Enter data to search for:", kTitleWidth));
}

// Lets the user edit the kept text; true when the entry was not left with Esc.
bool AskText(Console& console, std::string& kept) {
  console.DispBegin();
  DrawDialog(console);
  // The entry edits this copy, and the kept text is replaced only when the entry was not left with
  // Esc.
  Value text = Value::Character(kept);
  std::vector<FieldEntry> entries;
  entries.emplace_back(kTop + 2, 19, VariableBlock(text), "search_text", "@S40");
  entries.back().Display(console);
  console.DispEnd();

  if (!RunWindowEntries(console, kTop, kLeft, kBottom, kRight, entries)) return false;
  kept = text.text;
  return true;
}

}  // namespace

void RunSearchForm(Session& session, int field) {
  Console& console = session.console();
  Table& table = session.table();
  if (!IsSearchable(FieldTypeLetter(table, field))) {
    Alert(console, kNoSearchText);
    return;
  }
  SearchMemory& memory = session.run_state().Get<SearchMemory>();
  UpdateMemory(memory, field, FieldTextLength(table, field, console.settings().date_format));

  // Saved before the colour is changed, so Restore also undoes the dialog colour.
  SavedScreen saved(console);
  console.SetColour(kDialogColour);
  if (AskText(console, *memory.text)) SearchField(session, TrimmedText(*memory.text), field);
  saved.Restore();
}

SearchOutcome SearchField(Session& session, std::string_view text, int field) {
  Console& console = session.console();
  Table& table = session.table();
  const FieldInfo* info = table.Field(field);
  // An unknown field ends the search with no alert.
  if (info == nullptr) return SearchOutcome::kNone;
  ColumnMatch match(*info, FieldTypeLetter(table, field), text, table.code_page(),
                    console.settings().date_format);

  ScanWatch watch;
  // Returning true on Esc stops the scan after this record has been examined.
  watch.tick = [&](uint32_t recno) {
    RecordCounter(console, recno, table.RecCount());
    return console.PollKey().Is(KeyName::kEsc);
  };
  Result<ScanOutcome> scanned = ScanForward(
      table, [&match](std::string_view record) { return match.Matches(record); }, watch);
  // The scan never moves the record pointer, so after a failed read the table is still on the
  // start record.
  if (!scanned.ok()) {
    ShowReadFailure(console, scanned.status());
    return SearchOutcome::kStopped;
  }
  // The counter ends on the last record examined, whenever it was last sent.
  if (scanned->last_examined != 0) RecordCounter(console, scanned->last_examined, table.RecCount());
  if (scanned->found) {
    ShowReadFailure(console, table.GoTo(*scanned->found));
    return SearchOutcome::kFound;
  }
  if (scanned->stopped) {
    // A next of 0 stands for the end position.
    ShowReadFailure(console, table.GoTo(scanned->next));
    return SearchOutcome::kStopped;
  }
  // The scan never moved the record pointer: it is still on the start record.
  Alert(console, kNotFoundText);
  return SearchOutcome::kNone;
}

namespace {

// The search again through the grid's view: record by record in the view's
// order, with the counter and Esc as in a scan.
SearchOutcome SearchInView(Session& session, GridView& view, ColumnMatch& match) {
  Console& console = session.console();
  Table& table = session.table();
  auto last_tick = std::chrono::steady_clock::now();
  for (;;) {
    // Moves the table itself one record on in the view's order, so the start record is never
    // matched again.
    Result<long> moved = view.Skip(table, 1);
    if (!moved.ok()) {
      ShowReadFailure(console, moved.status());
      return SearchOutcome::kStopped;
    }
    // Nothing moved: the view has no record after this one, and the caller returns to the start.
    if (*moved == 0) return SearchOutcome::kNone;
    if (match.Matches(table.RecordView())) return SearchOutcome::kFound;
    // The match is tested first, so a found record returns without a counter update. Unlike the
    // scan's watch, the first record gets no tick.
    if (std::chrono::steady_clock::now() - last_tick >= std::chrono::milliseconds(25)) {
      last_tick = std::chrono::steady_clock::now();
      RecordCounter(console, table.RecNo(), table.RecCount());
      if (console.PollKey().Is(KeyName::kEsc)) return SearchOutcome::kStopped;
    }
  }
}

}  // namespace

void SearchAgain(Session& session) {
  SearchMemory& memory = session.run_state().Get<SearchMemory>();
  // With no kept field or only blanks, the dialog opens for the browser's current column instead.
  if (!memory.field || IsBlank(memory.text)) return RunSearchForm(session, CurrentField(session.browser()));
  Console& console = session.console();
  Table& table = session.table();
  const int field = *memory.field;
  const FieldInfo* info = table.Field(field);
  if (info == nullptr || table.Eof()) {
    Alert(console, kNotFoundText);
    return;
  }
  // Kept so that a search finding nothing can return here.
  const uint32_t start = table.RecNo();
  GridView& view = session.run_state().Get<GridView>();
  SearchOutcome outcome;
  if (view.active()) {
    ColumnMatch match(*info, FieldTypeLetter(table, field), TrimmedText(*memory.text), table.code_page(),
                      console.settings().date_format);
    outcome = SearchInView(session, view, match);
    if (outcome == SearchOutcome::kNone) Alert(console, kNotFoundText);
  } else {
    // Moves past the current record so that it is not matched again, since SearchField starts at
    // the record it is given.
    Result<int64_t> moved = table.Skip(1);
    // After a failed skip the failure is shown and the table is not moved back.
    if (!moved.ok()) return ShowReadFailure(console, moved.status());
    if (table.Eof()) {
      Alert(console, kNotFoundText);
      outcome = SearchOutcome::kNone;
    } else {
      outcome = SearchField(session, TrimmedText(*memory.text), field);
    }
  }
  // kFound stays on the match and kStopped on the record after the last one examined. Only kNone
  // goes back.
  if (outcome == SearchOutcome::kNone) ShowReadFailure(console, table.GoTo(start));
}

}  // namespace quillon
