#include "app/browse_table.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "app/batch_export.h"
#include "app/command_line.h"
#include "app/interrupts.h"
#include "app/main_keys.h"
#include "app/open_indexes.h"
#include "app/start_up.h"
#include "find/go_to_record.h"
#include "info/field_structure.h"
#include "output/index_form.h"
#include "platform/console/alert.h"
#include "platform/console/repaint_layer.h"
#include "screens/key_bar.h"
#include "screens/record_alerts.h"
#include "screens/screen_size.h"
#include "screens/status_fields.h"
#include "screens/table_browse.h"
#include "screens/view_status.h"

namespace quillon {
namespace {

namespace ec = event_code;

constexpr std::string_view kTopRowColour = "N/BG";
constexpr std::string_view kFrameColour = "BG+/B";

GridView& GridViewOf(Session& session) { return session.run_state().Get<GridView>(); }

// The top row, the key bar and the frame around the grid.
void DrawMainScreen(Console& console, const std::string& file_name) {
  console.DispBegin();
  console.ClearAll();
  console.Write(0, 0, std::string(console.MaxCol(), ' '), kTopRowColour);
  console.Write(0, 0, ".dbf View: " + file_name, kTopRowColour);
  DrawKeyBar(console);
  DrawMainKeyLabels(console);
  console.Box(1, 0, console.MaxRow() - 1, console.MaxCol() - 1, Console::kDoubleFrame, kFrameColour);
  console.DispEnd();
}

// The value operation of a column: the field's value, or for
// a memo field the constant "<Memo>", so that the grid never reads memos.
GetSetBlock ColumnBlock(Table& table, int field) {
  if (table.TypeOfField(field) == FieldType::kMemo || table.FieldGet(field).type == ValueType::kMemo) {
    return [](const std::optional<Value>&) { return Value::Character("<Memo>"); };
  }
  // The grid only reads; an edit writes through a block of its own.
  return [&table, field](const std::optional<Value>&) { return table.FieldGet(field); };
}

// The main screen drawn again at the console's size, with a grid of that
// size on the session grid's record, row and column.
std::unique_ptr<Browser> RedrawMainScreen(Session& session) {
  DrawMainScreen(session.console(), session.file_name());
  std::unique_ptr<Browser> grid = MainBrowser(session.console(), session.table(), &GridViewOf(session));
  grid->ColumnPos(std::min(session.browser().ColumnPos(), std::max(grid->ColumnCount(), 1)));
  grid->RowPos(session.browser().RowPos());
  return grid;
}

// A new screen size: everything is drawn again at the new size, on the same
// record and column.
void AdoptScreenSize(Session& session) { session.ReplaceBrowser(RedrawMainScreen(session)); }

// The main screen drawn at the console's size while a window is open over
// it (the windows draw themselves over it next). The session's browser is
// in use by the window's procedure and stays; a grid of the new size shows
// the same record, row and column.
void RedrawUnderWindows(Session& session) {
  Console& console = session.console();
  if (ScreenTooSmall(console)) return ShowScreenTooSmall(console);
  RedrawMainScreen(session)->ForceStable();
  ShowStatusFields(console, session.table());
}

// The status fields of the top row and the view in force.
void ShowMainStatus(Session& session) {
  ShowStatusFields(session.console(), session.table());
  ShowViewStatus(session.console(), session.table(), GridViewOf(session));
}

// Whether the run has told that the memo file is missing or unreadable.
struct MemoProblemTold {
  bool told = false;
};

// Said once, over the first screen, so that empty memo cells are not taken
// for empty memos.
void TellMemoProblemOnce(Session& session) {
  MemoProblemTold& state = session.run_state().Get<MemoProblemTold>();
  const Status& memo = session.table().memo_status();
  if (state.told || memo.ok()) return;
  state.told = true;
  ShowMemoFileProblem(session.console(), memo);
}

LoopStep DispatchKeyBarClick(Session& session, int col) {
  const std::optional<Key> key = KeyBarSlotKey(KeyBarSlotAt(session.console(), col));
  return key ? DispatchMainKey(session, *key) : LoopStep::kContinue;
}

// The records that meet the filter are counted while the user does
// nothing: a block at a time, the counter shown after each, until a key
// comes (pointer events meanwhile are passed over).
constexpr uint32_t kRecordsCountedAtOnce = 8192;

std::optional<Event> CountUntilKey(Session& session) {
  Console& console = session.console();
  GridView& view = GridViewOf(session);
  const int rows = console.MaxRow(), cols = console.MaxCol();
  while (view.filter_text() && !view.count().done) {
    Status counted = view.CountSome(session.table(), kRecordsCountedAtOnce);
    if (!counted.ok()) {
      ShowReadFailure(console, counted);
      view.ClearFilter();
      session.browser().RefreshAll();
      return std::nullopt;
    }
    ShowViewStatus(console, session.table(), view);
    if (console.PollKey() != Key{}) {
      const Key key = EventWaitForm(console.last_typed_key());
      return Event{EventCodeOf(key), -1, -1, key};
    }
    if (console.MaxRow() != rows || console.MaxCol() != cols) return Event{ec::kResize};
  }
  return std::nullopt;
}

Event WaitMainEvent(Console& console) {
  Event event;
  do {
    event = console.WaitEvent();
  } while (event.code == ec::kMouseMove);
  return event;
}

// While the terminal is below the smallest screen only the quitting keys act.
LoopStep WaitWhileTooSmall(Console& console) {
  while (ScreenTooSmall(console)) {
    ShowScreenTooSmall(console);
    const Key key = WaitMainEvent(console).key;
    if (key == Key{KeyName::kEsc} || key == FunctionKey(10)) return LoopStep::kQuit;
  }
  return LoopStep::kContinue;
}

}  // namespace

void MakeGlobalSettings(Console& console) {
  ConsoleSettings& settings = console.settings();
  settings.date_format = settings.century ? "dd-mm-yyyy" : "dd-mm-yy";
  settings.scoreboard = false;
  // "*" on a background colour means a bright background, not blinking.
  settings.intensity = true;
}

std::unique_ptr<Browser> MainBrowser(Console& console, Table& table, GridView* view,
                                     const std::vector<int>& fields) {
  auto browser = MakeTableBrowser(console, table, 2, 1, console.MaxRow() - 2, console.MaxCol() - 2, view);
  browser->colour_text = "BG+/B,N/W";
  browser->heading_separator = "═╤═";
  browser->column_separator = " │ ";
  std::vector<int> shown = fields;
  if (shown.empty()) {
    for (int field = 1; field <= table.FieldCount(); ++field) shown.push_back(field);
  }
  for (int field : shown) {
    // Headings are screen text; the name's bytes are in the table's code page.
    std::string heading = DecodeToUtf8(table.FieldName(field), table.code_page());
    auto column = MakeBrowserColumn(std::move(heading), ColumnBlock(table, field));
    column->field = field;
    browser->AddColumn(std::move(column));
  }
  return browser;
}

void RunMainLoop(Session& session) {
  Console& console = session.console();
  const RepaintLayer main_screen(console, [&session] { RedrawUnderWindows(session); });
  int laid_out_rows = console.MaxRow(), laid_out_cols = console.MaxCol();
  // The fields the grid's columns were made for: another program may give
  // the table other fields, and a refused write then takes those up.
  uint32_t laid_out_structure = session.table().structure_version();
  for (;;) {
    if (ScreenTooSmall(console)) {
      if (WaitWhileTooSmall(console) == LoopStep::kQuit) return;
      laid_out_rows = -1;  // the whole screen is drawn again
    }
    // The size may also have changed while a window of a called procedure
    // had the input.
    if (console.MaxRow() != laid_out_rows || console.MaxCol() != laid_out_cols ||
        session.table().structure_version() != laid_out_structure) {
      AdoptScreenSize(session);
      laid_out_rows = console.MaxRow(), laid_out_cols = console.MaxCol();
      laid_out_structure = session.table().structure_version();
    }
    session.browser().ForceStable();
    ShowMainStatus(session);
    TellMemoProblemOnce(session);
    std::optional<Event> counted_over = CountUntilKey(session);
    Event event = counted_over ? *counted_over : WaitMainEvent(console);
    if (event.code == ec::kResize) continue;
    if (event.code == ec::kIdleDone) {
      for (const std::string& fault : IndexCheckFaults(session.table())) Alert(console, fault);
      continue;
    }
    // The flags come from the stabilisation before the wait: running into
    // the first or last record sounds when the next event arrives.
    if (session.browser().HitTop() || session.browser().HitBottom()) console.Tone(400, 3);
    ShowMainStatus(session);
    HandleBrowserEvent(session.browser(), event);

    LoopStep step = LoopStep::kContinue;
    if (event.key.name != KeyName::kNone) {
      step = DispatchMainKey(session, event.key);
      // A procedure may have written records: the filter's count starts over.
      if (FindMainKeyAction(event.key) != nullptr) GridViewOf(session).Recount();
    } else if (event.code <= ec::kMouseMove && event.row == console.MaxRow()) {
      step = DispatchKeyBarClick(session, event.col);
    }
    if (step == LoopStep::kQuit) return;
  }
}

int BrowseTable(Console& console, std::string_view argument, std::optional<CodePage> code_page,
                const std::vector<std::string>& indexes, Versions versions) {
  MakeGlobalSettings(console);
  std::optional<std::string> file_name = CheckTableArgument(console, argument, versions);
  if (!file_name) return 1;

  Result<std::unique_ptr<Table>> opened =
      Table::Open(*file_name, OpenMode::kShared, Env::Default(), versions);
  if (!opened.ok()) {
    WriteCannotOpen(console, *file_name, opened.status().message());
    return 1;
  }
  Table& table = **opened;
  if (code_page) table.OverrideCodePage(*code_page);
  if (!OpenNamedIndexes(console, table, indexes)) return 1;
  Status screen = console.TakeOver();
  if (!screen.ok()) {
    console.LineBreak();
    console.LineText(" " + screen.message(), "W+/N");
    console.LineBreak();
    return 1;
  }
  console.SetCursor(0);
  console.SetTextCodePage(table.code_page());
  const ScreenImage saved = console.SaveAll();

  // The indexes' checks go on while the user reads.
  if (IndexChecksPending(table)) console.SetIdleWork([&table] { return StepIndexChecks(table); });
  DrawMainScreen(console, *file_name);
  console.SetMouse(true);
  Session session(console, table, *file_name, nullptr);
  session.ReplaceBrowser(MainBrowser(console, table, &GridViewOf(session)));
  session.procedures().go_to_record = RunGoToRecord;
  session.procedures().index_form = [](Session& s) { AskAndBuildIndex(s); };
  session.procedures().pick_field = [](Session& s) { return ShowFieldStructure(s.console(), s.table()); };
  RunMainLoop(session);
  console.SetIdleWork(nullptr);

  // The view's order leaves the table and the temporary folder.
  GridViewOf(session).SetSort(nullptr, false);
  table.Close();
  console.Restore(saved);
  console.SetCursor(1);
  console.Flush();
  console.Release();
  return 0;
}

int RunQuillon(Console& console, const std::vector<std::string>& args) {
  CommandLine line = ParseCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      WriteHelp(console, KnownCodePageList());
      return 0;
    case CommandLine::Action::kVersion:
      WriteVersion(console);
      return 0;
    case CommandLine::Action::kRefuse:
      if (line.batch) {
        std::cerr << "quillon: " << line.refusal << "\n";
        return kExitUsage;
      }
      WriteOptionRefusal(console, line.refusal);
      return 1;
    case CommandLine::Action::kExport:
    case CommandLine::Action::kStructure: {
      std::unique_ptr<File> output = DescriptorStream(STDOUT_FILENO);
      BatchIo io;
      io.output = output.get();
      io.errors = &std::cerr;
      io.show_progress = ::isatty(STDERR_FILENO) == 1;
      io.interrupted = [] { return InterruptRequested(); };
      WatchInterrupts();
      return line.action == CommandLine::Action::kExport ? RunExport(line, io) : RunStructure(line, io);
    }
    case CommandLine::Action::kBrowse:
      break;
  }
  return BrowseTable(console, line.table, line.code_page, line.indexes,
                     line.any_version ? Versions::kAny : Versions::kDbase3);
}

}  // namespace quillon
