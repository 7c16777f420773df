/*
 * Maps the main screen's keys to adapters of one shape, LoopStep(Session&), held in a constant
 * table together with the redraw each one needs. DispatchMainKey looks the key up and runs its
 * adapter. Unless the adapter asked to quit, it then tells the browser to invalidate, re-read
 * rows, or both. Most adapters call a procedure from another folder and return kContinue; the
 * Continue template does the same for void procedures. KeyBarSlotKey turns a click on the key bar
 * into a function key, which then goes through the same table.
 */
#include "app/main_keys.h"

#include <array>

#include "app/key_help.h"
#include "find/column_sort.h"
#include "find/column_values.h"
#include "find/filter_form.h"
#include "find/go_to_record.h"
#include "find/search.h"
#include "info/field_structure.h"
#include "info/file_info.h"
#include "info/record_view.h"
#include "output/export_form.h"
#include "output/html_form.h"
#include "output/index_form.h"
#include "output/print_form.h"
#include "platform/console/alert.h"
#include "records/append_record.h"
#include "records/cell_edit.h"
#include "screens/deletion_toggle.h"
#include "screens/grid_view.h"
#include "screens/table_browse.h"

namespace quillon {
namespace {

// Both Esc and F10 use this entry.
LoopStep Quit(Session&) { return LoopStep::kQuit; }

// The keys that run a procedure of another folder: each adapts the
// procedure's call to a step of the main loop.
LoopStep FileInfo(Session& s) {
  // The grid's current sort and filter are passed so the info window can show them; with no filter
  // an empty text is passed.
  const GridView& view = s.run_state().Get<GridView>();
  ShowFileInfo(s.console(), s.table(), s.file_name(), view.SortText(s.table()),
               view.filter_text().value_or(""));
  return LoopStep::kContinue;
}
LoopStep FieldDetails(Session& s) { return ShowFieldStructure(s.console(), s.table()), LoopStep::kContinue; }
LoopStep IndexForm(Session& s) { return AskAndBuildIndex(s), LoopStep::kContinue; }
// A true result from the record view ends the program, as Quit does.
LoopStep RecordView(Session& s) { return RunRecordView(s) ? LoopStep::kQuit : LoopStep::kContinue; }
LoopStep GoToRecord(Session& session) {
  RunGoToRecord(session);
  return LoopStep::kContinue;
}
LoopStep SearchColumn(Session& session) {
  RunSearchForm(session, CurrentField(session.browser()));
  return LoopStep::kContinue;
}
LoopStep PrintTable(Session& s) { return AskAndPrint(s), LoopStep::kContinue; }
LoopStep ExportTable(Session& s) { return AskAndExport(s), LoopStep::kContinue; }
LoopStep GenerateHtml(Session& session) {
  GenerateHtmlTable(session);
  return LoopStep::kContinue;
}

LoopStep DeleteOrRecall(Session& session) {
  ToggleDeletion(session);
  return LoopStep::kContinue;
}

LoopStep Append(Session& session) {
  AppendRecord(session);
  return LoopStep::kContinue;
}

LoopStep KeyHelp(Session& session) {
  ShowKeyHelp(session.console());
  return LoopStep::kContinue;
}

// A procedure that always returns to the main loop.
template <void (*kProcedure)(Session&)>
LoopStep Continue(Session& session) {
  kProcedure(session);
  return LoopStep::kContinue;
}
void MoreKeys(Session& session) { ShowMoreKeys(session.console()); }
void SortByColumn(Session& session) { CycleColumnSort(session); }

// Alt+F2 does nothing except the row refresh its entry asks for.
LoopStep Nothing(Session&) { return LoopStep::kContinue; }

constexpr Key ShiftKey(Key key) {
  key.shift = true;
  return key;
}

LoopStep EditOrView(Session& session) {
  EnterCell(session);
  return LoopStep::kContinue;
}

// Adding an entry means raising the count of 21. FindMainKeyAction returns the first match, so a
// duplicated key would only ever reach its earlier entry.
constexpr std::array<MainKeyAction, 21> kMainKeys = {{
    {Key{KeyName::kEsc}, &Quit, Redraw::kNothing},
    {FunctionKey(10), &Quit, Redraw::kNothing},
    {FunctionKey(1), &FileInfo, Redraw::kNothing},
    {FunctionKey(2), &FieldDetails, Redraw::kInvalidate},
    {FunctionKey(3), &IndexForm, Redraw::kInvalidateAndRefresh},
    {FunctionKey(4), &RecordView, Redraw::kInvalidateAndRefresh},  // the view covered the whole grid
    {FunctionKey(5), &GoToRecord, Redraw::kRefreshAll},
    {FunctionKey(6), &GenerateHtml, Redraw::kNothing},  // re-reads itself after a run
    {FunctionKey(7), &SearchColumn, Redraw::kRefreshAll},
    {FunctionKey(8), &DeleteOrRecall, Redraw::kRefreshAll},
    {FunctionKey(9), &PrintTable, Redraw::kRefreshAll},
    {FunctionKey(11), &ExportTable, Redraw::kRefreshAll},
    {FunctionKey(12), &Append, Redraw::kRefreshAll},
    {AltKey(FunctionKey(1)), &KeyHelp, Redraw::kNothing},
    {AltKey(FunctionKey(2)), &Nothing, Redraw::kRefreshAll},
    {Key{KeyName::kEnter}, &EditOrView, Redraw::kNothing},  // redraws as the cell needs
    // The quick views, on keys of their own beside the ones above.
    {ShiftKey(FunctionKey(1)), &Continue<MoreKeys>, Redraw::kNothing},
    {ShiftKey(FunctionKey(7)), &Continue<SearchAgain>, Redraw::kRefreshAll},
    {AltKey(FunctionKey(3)), &Continue<SortByColumn>, Redraw::kRefreshAll},
    {ShiftKey(FunctionKey(3)), &Continue<ToggleFilter>, Redraw::kRefreshAll},
    {ShiftKey(FunctionKey(2)), &Continue<ShowColumnValues>, Redraw::kRefreshAll},
}};

}  // namespace

const MainKeyAction* FindMainKeyAction(const Key& key) {
  for (const MainKeyAction& action : kMainKeys) {
    if (action.key == key) return &action;
  }
  return nullptr;
}

std::optional<Key> KeyBarSlotKey(int slot) {
  // Slot 0 gives F1 and slot 9 gives F10; slot 5 (F6, Html) and anything outside 0 to 9 give
  // nothing.
  if (slot < 0 || slot > 9 || slot == 5) return std::nullopt;
  return FunctionKey(slot + 1);
}

LoopStep DispatchMainKey(Session& session, const Key& key) {
  const MainKeyAction* action = FindMainKeyAction(key);
  // Keys not in the table return at once without any redraw.
  if (action == nullptr) return LoopStep::kContinue;
  // The windows of every key draw themselves again over the main screen
  // after a resize (see RunMainLoop).
  if (action->run(session) == LoopStep::kQuit) return LoopStep::kQuit;
  Browser& browser = session.browser();
  switch (action->after) {
    case Redraw::kNothing:
      break;
    // Invalidate alone marks the screen as overwritten without re-reading the rows.
    case Redraw::kInvalidate:
      browser.Invalidate();
      break;
    case Redraw::kInvalidateAndRefresh:
      browser.Invalidate();
      browser.RefreshAll();
      break;
    case Redraw::kRefreshAll:
      browser.RefreshAll();
      break;
  }
  return LoopStep::kContinue;
}

}  // namespace quillon
