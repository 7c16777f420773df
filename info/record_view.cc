/*
 * Shows the current record as a scrolling list of "NAME = value" lines and lets the keys page and
 * act on it. Each pass of RunRecordView reads the record again, builds its text with RecordText
 * and ValueText, and wraps it with RecordLines. It then runs PickList with RecordListStep as the
 * handler. The handler runs the actions in kViewKeys and decides when the list ends. After each
 * list the loop pages the table, shows the record again, or stops.
 */
#include "info/record_view.h"

#include <array>
#include <optional>

#include "info/field_structure.h"
#include "info/file_info.h"
#include "platform/console/pick_list.h"
#include "platform/console/repaint_layer.h"
#include "platform/console/text_wrap.h"
#include "platform/engine/binary_field_text.h"
#include "platform/engine/number_field_text.h"
#include "screens/deletion_toggle.h"
#include "screens/grid_view.h"
#include "screens/key_bar.h"
#include "screens/record_alerts.h"
#include "screens/status_fields.h"

namespace quillon {
namespace {

constexpr std::string_view kViewColour = "BG+/B,N/W";
constexpr double kEndToneHertz = 100, kEndToneTicks = 3;

// Character text comes back as stored, trailing blanks included. Numeric and float fields are
// built from the raw field bytes, so the stored width and decimals show.
std::string ValueText(Table& table, int pos, const FieldInfo& field, const std::string& date_format) {
  switch (field.type) {
    case FieldType::kCharacter:
      return table.FieldGet(pos).text;
    case FieldType::kDate: {
      // Text that is no date is shown as it is stored.
      const Value value = table.FieldGet(pos);
      return value.stored_text.empty() ? value.date.Format(date_format) : value.stored_text;
    }
    case FieldType::kNumeric:
      return NumberFieldText(field, table.FieldBytes(pos));
    case FieldType::kLogical:
      // Any logical value that is not true shows as "N".
      return table.FieldGet(pos).logical ? "Y" : "N";
    case FieldType::kMemo: {
      // A memo that cannot be read is no empty memo: it says so, and why.
      Result<std::string> memo = table.MemoText(pos);
      if (!memo.ok()) return std::string(kUnreadableMemoText) + " " + memo.status().message();
      return std::move(*memo);
    }
    case FieldType::kFloat:
      return NumberFieldText(field, table.FieldBytes(pos));
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
    case FieldType::kVarChar:
    case FieldType::kBinary:
      // These types are shown from their decoded value through ValueTextOf.
      return ValueTextOf(table.FieldGet(pos));
    case FieldType::kUnknown:
      break;
  }
  // A type this engine does not read: its bytes, each shown as a glyph.
  return table.FieldBytes(pos);
}

// ---- Keys of the view ------------------------------------------------------

void ShowFileFacts(Session& session) {
  Console& console = session.console();
  const std::string colour = console.ColourText();
  const GridView& view = session.run_state().Get<GridView>();
  ShowFileInfo(console, session.table(), session.file_name(), view.SortText(session.table()),
               view.filter_text().value_or(""));
  console.SetColour(colour);
}

void ShowStructure(Session& session) {
  Console& console = session.console();
  const std::string colour = console.ColourText();
  // The whole screen is saved because the structure window leaves restoring to its caller. The
  // field it returns is not used here.
  const ScreenImage screen = console.SaveAll();
  ShowFieldStructure(console, session.table());
  console.Restore(screen);
  console.SetColour(colour);
}

void RunIndexForm(Session& session) {
  Console& console = session.console();
  const std::string colour = console.ColourText();
  const ScreenImage screen = console.SaveAll();
  // Without an index-form procedure only the save and restore happen, and the view simply goes on.
  if (session.procedures().index_form) session.procedures().index_form(session);
  console.Restore(screen);
  console.SetColour(colour);
}

void RunGoTo(Session& session) {
  Console& console = session.console();
  const std::string colour = console.ColourText();
  // No screen is saved here. The status fields are redrawn because the record may have changed.
  // The kChoose answer ends the list, so the loop shows whichever record is now current.
  if (session.procedures().go_to_record) session.procedures().go_to_record(session);
  ShowStatusFields(console, session.table());
  console.SetColour(colour);
}

void ToggleMark(Session& session) {
  ToggleDeletion(session);
  // Redrawn so that the deletion mark just toggled shows at once.
  ShowStatusFields(session.console(), session.table());
}

// One key of the view: an optional action that runs first, then the answer given back to PickList.
struct ViewKey {
  Key key;
  int answer;  // pick_answer
  void (*run)(Session& session);
};

// Searched in order, and the first match wins. Esc and F4 end the list with kQuit. F10 and F5 end
// it with kChoose, and the loop then tells them apart by the last key. F1, F2, F3 and F8 run their
// action and keep the list going.
constexpr std::array<ViewKey, 8> kViewKeys = {{
    {Key{KeyName::kEsc}, pick_answer::kQuit, nullptr},
    {FunctionKey(10), pick_answer::kChoose, nullptr},
    {FunctionKey(4), pick_answer::kQuit, nullptr},
    {FunctionKey(1), pick_answer::kGoOn, &ShowFileFacts},
    {FunctionKey(2), pick_answer::kGoOn, &ShowStructure},
    {FunctionKey(3), pick_answer::kGoOn, &RunIndexForm},
    {FunctionKey(5), pick_answer::kChoose, &RunGoTo},
    {FunctionKey(8), pick_answer::kGoOn, &ToggleMark},
}};

int AnswerKey(Session& session, const Key& key) {
  for (const ViewKey& view_key : kViewKeys) {
    if (view_key.key != key) continue;
    if (view_key.run != nullptr) view_key.run(session);
    return view_key.answer;
  }
  // Keys not in the table get kNextLetter as their answer.
  return pick_answer::kNextLetter;
}

// RecordListStep: what the list does after each of its calls. PgUp and PgDn end the
// list to change the record, wherever the highlight stood; trying to move
// past either end with another key sounds a tone.
int RecordListStep(Session& session, int mode) {
  Console& console = session.console();
  const Key& key = console.last_key();
  switch (mode) {
    case pick_mode::kIdle:
      // While idle, PgUp or PgDn ends the list wherever the highlight stands, so the loop can
      // change the record.
      return key.Is(KeyName::kPgUp) || key.Is(KeyName::kPgDn) ? pick_answer::kChoose : pick_answer::kGoOn;
    case pick_mode::kTop:
    case pick_mode::kBottom:
      // At the top only PgUp ends the list, and at the bottom only PgDn. Any other key there, such
      // as Up at the top, sounds the tone and the list goes on.
      if (key.Is(mode == pick_mode::kTop ? KeyName::kPgUp : KeyName::kPgDn)) return pick_answer::kChoose;
      console.Tone(kEndToneHertz, kEndToneTicks);
      return pick_answer::kGoOn;
    case pick_mode::kKey:
      return AnswerKey(session, key);
  }
  // Modes not handled above keep the list going.
  return pick_answer::kGoOn;
}

// One record on or back; a move the table could not make is told.
void Page(Session& session, int records) {
  // The status fields are redrawn even when the skip failed, so they match wherever the table
  // stands.
  ShowReadFailure(session.console(), session.table().Skip(records).status());
  ShowStatusFields(session.console(), session.table());
}

}  // namespace

// Field positions run from 1 to the field count, and the vector is indexed from 0. Example: a
// field NAME holding "Smith" gives "NAME      = Smith\r\n".
std::string RecordText(Table& table, const std::string& date_format) {
  std::string text;
  const std::vector<FieldInfo>& fields = table.Structure();
  for (int pos = 1; pos <= static_cast<int>(fields.size()); ++pos) {
    text += PadToWidth(fields[pos - 1].name, 10, table.code_page());
    text += " = ";
    text += ValueText(table, pos, fields[pos - 1], date_format);
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> RecordLines(const std::string& record_text, int width, CodePage page) {
  return WrapLines(record_text, width, page);
}

bool RunRecordView(Session& session) {
  Console& console = session.console();
  Table& table = session.table();
  // The handler ignores PickList's two other arguments; only the mode and the last key matter.
  const PickHandler handler = [&session](int mode, int, int) { return RecordListStep(session, mode); };

  DrawRecordViewKeyLabels(console);
  const RepaintLayer key_bar(console, [&console] { DrawRecordViewKeyLabels(console); });
  // Only the first pass stores a colour. Later passes get kViewColour back from SetColour, so this
  // keeps the caller's colour.
  std::optional<std::string> colour_before;
  bool quit = false;
  for (bool viewing = true; viewing;) {
    // Another station may have changed the record since it was last read.
    ShowReadFailure(console, table.Refresh());
    // Two less than MaxRow and MaxCol, worked out again on every pass.
    const int bottom = console.MaxRow() - 2, right = console.MaxCol() - 2;
    const std::vector<std::string> lines =
        RecordLines(RecordText(table, console.settings().date_format), right, table.code_page());

    const std::string previous = console.SetColour(kViewColour);
    if (!colour_before) colour_before = previous;
    console.Clear(2, 1, bottom, right);
    // A zero from PickList leaves the loop at once, with quit still false.
    if (PickList(console, 2, 1, bottom, right, lines, handler) == 0) break;

    const Key key = console.last_key();
    if (key.Is(KeyName::kPgDn)) {
      Page(session, 1);
    } else if (key.Is(KeyName::kPgUp)) {
      Page(session, -1);
    } else if (key == FunctionKey(10)) {
      quit = true;
      viewing = false;
    }
  }
  // colour_before is always set here, because the first pass stores it before any break.
  console.SetColour(*colour_before);
  DrawMainKeyLabels(console);
  return quit;
}

}  // namespace quillon
