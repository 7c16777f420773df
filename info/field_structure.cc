/*
 * Shows a table's fields (name, type, size, decimals) as a scrolling list in a framed window.
 * ShowFieldStructure makes one text row per field with FieldStructureRow, draws the window and
 * hands the rows to RunStructureList. RunStructureList ties a ListCursor to the browser's move
 * callbacks and draws a scroll bar whose thumb follows the current row. It loops on keys until Esc
 * returns nothing or Enter on a non-empty list returns the current row, counted from 1.
 */
#include "info/field_structure.h"

#include <memory>

#include "platform/console/browser.h"
#include "platform/console/key.h"
#include "platform/console/move_cursor.h"
#include "platform/console/repaint_layer.h"
#include "platform/console/text_wrap.h"

namespace quillon {
namespace {

constexpr std::string_view kWindowColour = "N/W";
constexpr std::string_view kListColour = "N/W,b/W*";
constexpr std::string_view kTrackColour = "W+/W*";
constexpr std::string_view kThumbColour = "N/W*";
constexpr std::u32string_view kBarCell = U"█";
constexpr int kWindowTop = 7, kWindowLeft = 18, kWindowBottom = 17, kWindowRight = 62;
constexpr int kListTop = 10, kListLeft = 21, kListBottom = 14, kListRight = 59;

// Pads with spaces on the left to `width`; a longer number is returned whole, e.g. 7 at width 4
// gives "   7" and 12345 at width 4 stays "12345".
std::string RightAligned(int number, int width) {
  std::string digits = std::to_string(number);
  return digits.size() >= static_cast<size_t>(width) ? digits
                                                     : std::string(width - digits.size(), ' ') + digits;
}

void DrawWindow(Console& console) {
  console.Clear(kWindowTop, kWindowLeft, kWindowBottom, kWindowRight);
  console.Box(kWindowTop, kWindowLeft, kWindowBottom, kWindowRight, Console::kDoubleFrame);
  console.Write(8, 21, "Field");
  console.Write(8, 34, "Type");
  console.Write(8, 41, "Size");
  console.Write(8, 52, "Decimals");
  console.Write(16, 21, "ESC - Exit" + std::string(17, ' ') + "↑↓ PgUp,PgDn");
}

// Rows of a list as the browser reaches them: one current row, moved by
// skips that stop at either end.
class ListCursor {
 public:
  explicit ListCursor(int count) : count_(count) {}
  int current() const { return current_; }
  int count() const { return count_; }
  void GoTop() { current_ = 1; }
  void GoBottom() { current_ = count_ < 1 ? 1 : count_; }
  // Moves at most to either end and returns the rows actually moved, so the browser can tell it
  // hit an end. With count 10 and current 8, Skip(5) finds 2 rows available, moves 2 and leaves
  // current at 10.
  long Skip(long n) {
    const long available = n < 0 ? current_ - 1 : count_ - current_;
    const long moved = (n < 0 ? -n : n) < available ? n : (n < 0 ? 1 - current_ : count_ - current_);
    current_ += static_cast<int>(moved);
    return moved;
  }

 private:
  int count_;
  int current_ = 1;
};

// How far down the track the thumb stands for the current row: the first
// row at the top, the last at the bottom, the rest in proportion.
double ThumbOffset(int range, const ListCursor& rows) {
  // Between the ends the offset is range * current / count: range 4, count 10, current 5 gives 4 /
  // (10 / 5) = 2. It is cut to a whole row when drawn.
  if (rows.current() <= 1) return 0;
  if (rows.current() >= rows.count()) return range;
  return range / (static_cast<double>(rows.count()) / rows.current());
}

void PutBarCell(Console& console, int row, int col, std::string_view colour) {
  console.Put(row, col, kBarCell, console.StandardOf(colour));
}

}  // namespace

// Name padded to 14 columns for the code page, then the type letter, the size right-aligned in 4
// and the decimals right-aligned in 3.
std::string FieldStructureRow(const FieldInfo& field, CodePage page) {
  return PadToWidth(field.name, 14, page) + TypeLetter(field) + std::string(5, ' ') +
         RightAligned(field.length, 4) + std::string(9, ' ') + RightAligned(field.decimals, 3);
}

std::optional<int> RunStructureList(Console& console, int top, int left, int bottom, int right,
                                    const std::vector<std::string>& rows) {
  // The thumb can stand on any row from top to bottom, so its offset runs from 0 to bottom - top.
  const int thumb_range = bottom - top;
  const int column_width = right - left - 1;
  ListCursor cursor(static_cast<int>(rows.size()));
  double last_offset = 0;

  console.DispBegin();
  console.SetColour(kListColour);
  console.Clear(top - 1, left - 1, bottom + 1, right + 1);
  console.Box(top - 1, left - 1, bottom + 1, right + 1, Console::kSingleFrame);
  console.Box(top, right + 1, bottom, right + 1, kBarCell, kTrackColour);
  PutBarCell(console, top, right + 1, kThumbColour);
  console.DispEnd();
  const WindowImageLayer frame(console, top - 1, left - 1, bottom + 1, right + 1);

  std::unique_ptr<Browser> browser = MakeBrowser(console, top, left, bottom, right);
  browser->to_first_row = [&cursor] { cursor.GoTop(); };
  browser->to_last_row = [&cursor] { cursor.GoBottom(); };
  browser->skip_rows = [&cursor](long n) { return cursor.Skip(n); };
  auto column = MakeBrowserColumn("", [&cursor, &rows](const std::optional<Value>&) {
    const int at = cursor.current();
    // `at` counts from 1, so rows[at - 1] is the current row. With no rows the cursor stays at 1
    // and the cell is empty.
    return Value::Character(at <= static_cast<int>(rows.size()) ? rows[at - 1] : std::string());
  });
  column->width = column_width;
  browser->AddColumn(column);
  // Over the frame drawn again: the rows and the thumb where they stood.
  const RepaintLayer list(console, [&] {
    browser->Invalidate();
    browser->ForceStable();
    // Redrawing the frame leaves a thumb at the top of the track, so that cell goes back to track
    // colour before the thumb returns to last_offset.
    PutBarCell(console, top, right + 1, kTrackColour);
    PutBarCell(console, top + static_cast<int>(last_offset), right + 1, kThumbColour);
  });

  for (;;) {
    browser->ForceStable();
    std::optional<Key> key;
    if (browser->IsStable()) {
      if (browser->HitTop() || browser->HitBottom()) console.Tone(87.3, 1);
      const double offset = ThumbOffset(thumb_range, cursor);
      // Only a changed offset is redrawn: the old cell becomes track again, then the new cell
      // becomes the thumb.
      if (offset != last_offset) {
        console.DispBegin();
        PutBarCell(console, top + static_cast<int>(last_offset), right + 1, kTrackColour);
        PutBarCell(console, top + static_cast<int>(offset), right + 1, kThumbColour);
        console.DispEnd();
        last_offset = offset;
      }
      // The key as the key wait reads it: Ctrl+E moves up like Up.
      key = console.WaitKey();
    }
    // No key is read while the browser is not yet stable, so the loop goes round to stabilise it
    // again.
    if (!key) continue;
    if (MoveBrowserCursor(*key, *browser)) continue;
    if (key->Is(KeyName::kEsc)) return std::nullopt;
    // Enter on an empty list is ignored, so a returned row always names a field.
    if (key->Is(KeyName::kEnter) && !rows.empty()) return cursor.current();
  }
}

std::optional<int> ShowFieldStructure(Console& console, const Table& table) {
  std::vector<std::string> rows;
  for (const FieldInfo& field : table.Structure())
    rows.push_back(FieldStructureRow(field, table.code_page()));

  console.DispBegin();
  const std::string colour = console.SetColour(kWindowColour);
  DrawWindow(console);
  console.DispEnd();
  const WindowImageLayer window(console, kWindowTop, kWindowLeft, kWindowBottom, kWindowRight);

  std::optional<int> chosen = RunStructureList(console, kListTop, kListLeft, kListBottom, kListRight, rows);
  // Puts back the colour that SetColour returned when the window was drawn.
  console.SetColour(colour);
  return chosen;
}

}  // namespace quillon
