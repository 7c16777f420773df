#include "app/main_keys.h"

#include <array>

#include "app/key_help.h"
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
#include "platform/console/repaint_layer.h"
#include "records/append_record.h"
#include "records/cell_edit.h"
#include "screens/deletion_toggle.h"

namespace quillon {
namespace {

namespace ec = event_code;

LoopStep Quit(Session&) { return LoopStep::kQuit; }

// The keys that run a procedure of another folder: each adapts the
// procedure's call to a step of the main loop.
LoopStep FileInfo(Session& s) { return DispInfo(s.console(), s.table(), s.file_name()), LoopStep::kContinue; }
LoopStep FieldDetails(Session& s) { return DispStru(s.console(), s.table()), LoopStep::kContinue; }
LoopStep IndexForm(Session& s) { return CreateInd(s), LoopStep::kContinue; }
LoopStep RecordView(Session& s) { return DbfBrw(s) ? LoopStep::kQuit : LoopStep::kContinue; }
LoopStep GoToRecord(Session& session) {
  GOTOREC(session);
  return LoopStep::kContinue;
}
LoopStep SearchColumn(Session& session) {
  Search(session, session.browser().colPos());
  return LoopStep::kContinue;
}
LoopStep PrintTable(Session& s) { return PrintDbf(s), LoopStep::kContinue; }
LoopStep ExportTable(Session& s) { return Exporta(s), LoopStep::kContinue; }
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
  KeyAvailable(session.console());
  return LoopStep::kContinue;
}

LoopStep Nothing(Session&) { return LoopStep::kContinue; }

LoopStep EditOrView(Session& session) {
  EnterCell(session);
  return LoopStep::kContinue;
}

constexpr int F(int n) { return ec::kF1 + n - 1; }

constexpr std::array<MainKeyAction, 16> kMainKeys = {{
    {ec::kEsc, &Quit, Redraw::kNothing},
    {F(10), &Quit, Redraw::kNothing},
    {F(1), &FileInfo, Redraw::kNothing},
    {F(2), &FieldDetails, Redraw::kInvalidate},
    {F(3), &IndexForm, Redraw::kInvalidateAndRefresh},
    {F(4), &RecordView, Redraw::kInvalidateAndRefresh},  // the view covered the whole grid
    {F(5), &GoToRecord, Redraw::kRefreshAll},
    {F(6), &GenerateHtml, Redraw::kNothing},  // re-reads itself after a run
    {F(7), &SearchColumn, Redraw::kRefreshAll},
    {F(8), &DeleteOrRecall, Redraw::kRefreshAll},
    {F(9), &PrintTable, Redraw::kRefreshAll},
    {F(11), &ExportTable, Redraw::kRefreshAll},
    {F(12), &Append, Redraw::kRefreshAll},
    {ec::kAltF1, &KeyHelp, Redraw::kNothing},
    {ec::kAltF2, &Nothing, Redraw::kRefreshAll},
    {ec::kEnter, &EditOrView, Redraw::kNothing},  // redraws as the cell needs
}};

// Keys whose windows (alerts, the key help, the field entry, the memo
// window) draw themselves again over a main screen of a new size.
bool RedrawsAfterResize(int event_code) {
  for (int code : {F(6), F(8), F(12), int{ec::kAltF1}, int{ec::kEnter}}) {
    if (code == event_code) return true;
  }
  return false;
}

}  // namespace

const MainKeyAction* FindMainKeyAction(int event_code) {
  for (const MainKeyAction& action : kMainKeys) {
    if (action.event_code == event_code) return &action;
  }
  return nullptr;
}

int KeyBarSlotEventCode(int slot) {
  if (slot < 0 || slot > 9 || slot == 5) return 0;
  return F(slot + 1);
}

LoopStep DispatchMainKey(Session& session, int event_code) {
  const MainKeyAction* action = FindMainKeyAction(event_code);
  if (action == nullptr) return LoopStep::kContinue;
  LoopStep step;
  if (RedrawsAfterResize(event_code)) {
    step = action->run(session);
  } else {
    // Its windows cannot draw themselves again: after a resize the screen
    // keeps what it shows until they close.
    const RepaintLayer keep_screen(session.console(), nullptr);
    step = action->run(session);
  }
  if (step == LoopStep::kQuit) return LoopStep::kQuit;
  TBrowse& browser = session.browser();
  switch (action->after) {
    case Redraw::kNothing:
      break;
    case Redraw::kInvalidate:
      browser.invalidate();
      break;
    case Redraw::kInvalidateAndRefresh:
      browser.invalidate();
      browser.refreshAll();
      break;
    case Redraw::kRefreshAll:
      browser.refreshAll();
      break;
  }
  return LoopStep::kContinue;
}

}  // namespace quillon
