/*
 * Implements the browser as deferred work: moves and refreshes only record what changed, as row
 * states that rise from kClean through kRepaint to kRead and as the flags relayout_pending_ and
 * frame_dirty_. Settle then acts on them in a fixed order: Configure when the look text changed,
 * Relayout to place the current row, PaintFrame, ReadRows through the column blocks, and PaintRow
 * for rows due a repaint. Layout and reading return the source to the current row before they
 * finish. The shown columns are recomputed from left_visible_ and the cached widths, and a changed
 * layout marks every row for reading.
 */
#include "platform/console/browser.h"

#include <algorithm>

#include "platform/base/code_page.h"
#include "platform/console/move_cursor.h"

namespace quillon {
namespace {

// Truncates or pads with blanks to exactly width code points; a negative width gives an empty
// string, and "ab" at width 4 gives "ab  ".
std::u32string Fit(std::u32string text, int width) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
  if (text.size() >= w) {
    text.resize(w);
  } else {
    text.append(w - text.size(), U' ');
  }
  return text;
}

}  // namespace

std::shared_ptr<BrowserColumn> MakeBrowserColumn(std::string heading, GetSetBlock block) {
  auto column = std::make_shared<BrowserColumn>();
  column->heading = std::move(heading);
  column->block = std::move(block);
  return column;
}

std::unique_ptr<Browser> MakeBrowser(Console& console, int top, int left, int bottom, int right) {
  return std::make_unique<Browser>(console, top, left, bottom, right);
}

// The colour in force now is kept so that an empty colour_text still means these colours at every
// later Configure; nothing is laid out until then, because configured_ starts false.
Browser::Browser(Console& console, int top, int left, int bottom, int right)
    : console_(console),
      top_(top),
      left_(left),
      bottom_(bottom),
      right_(right),
      creation_colour_(console.colour()) {}

// ---- Columns ------------------------------------------------------------------------

void Browser::AddColumn(std::shared_ptr<BrowserColumn> column) {
  columns_.push_back(std::move(column));
  // Clearing configured_ makes LookChanged true, so the next move or stabilisation recomputes
  // widths and layout with the new column.
  configured_ = false;
}

std::shared_ptr<BrowserColumn> Browser::GetColumn(int n) const {
  if (n < 1 || n > ColumnCount()) return nullptr;
  return columns_[n - 1];
}

void Browser::ColumnPos(int n) {
  // BeginMove configures first so that ColumnCount, shown_ and row_pos_ are valid; marking the
  // current row repaints both the old and the new highlighted cell, since they share that row.
  BeginMove();
  if (columns_.empty()) return;
  n = std::clamp(n, 1, ColumnCount());
  Mark(row_pos_, RowState::kRepaint);
  col_pos_ = n;
  ShowColumn(n - 1);
}

void Browser::RowPos(int n) {
  // Before Configure the window height is not known, so only the lower bound applies here;
  // Configure clamps the row later.
  row_pos_ = configured_ ? std::clamp(n, 1, std::max(row_count_, 1)) : std::max(n, 1);
  relayout_pending_ = true;
}

// ---- Look and layout ------------------------------------------------------------------

void Browser::Configure() {
  used_head_sep_ = heading_separator;
  used_col_sep_ = column_separator;
  used_colour_setting_ = colour_text;
  ColourSetting colours =
      colour_text.empty() ? creation_colour_ : ParseColourSetting(colour_text, creation_colour_);
  standard_ = colours.standard();
  enhanced_ = colours.enhanced();
  head_sep_ = Utf8ToGlyphs(heading_separator);
  col_sep_ = Utf8ToGlyphs(column_separator);
  has_headings_ = std::any_of(columns_.begin(), columns_.end(),
                              [](const auto& column) { return !column->heading.empty(); });
  // Headings take one screen row and a separator one more: with top_ 2, headings and a separator,
  // data_top_ is 4, and bottom_ 22 then gives 19 data rows.
  data_top_ = top_ + (has_headings_ ? 1 : 0) + (has_headings_ && !head_sep_.empty() ? 1 : 0);
  row_count_ = std::max(bottom_ - data_top_ + 1, 0);
  widths_.clear();
  // Widths are fixed here; a column with width 0 calls its block at whatever row the source stands
  // on now.
  for (int c = 0; c < ColumnCount(); ++c) widths_.push_back(ColumnWidth(c));
  col_pos_ = std::clamp(col_pos_, 1, std::max(ColumnCount(), 1));
  row_pos_ = std::clamp(row_pos_, 1, std::max(row_count_, 1));
  // Every row starts as kRead, and relayout_pending_ has Settle place the window before any of
  // them is read.
  rows_.assign(static_cast<size_t>(row_count_), RowCells{});
  state_.assign(static_cast<size_t>(row_count_), RowState::kRead);
  configured_ = true;
  relayout_pending_ = true;
  frame_dirty_ = true;
  LayOutColumns();
  if (!columns_.empty()) ShowColumn(col_pos_ - 1);
}

bool Browser::LookChanged() const {
  return !configured_ || heading_separator != used_head_sep_ || column_separator != used_col_sep_ ||
         colour_text != used_colour_setting_;
}

int Browser::ColumnWidth(int column) {
  // A width of 0 takes the wider of the heading's glyph count and the value's unpadded text, at
  // least 1: heading "NAME" over a value "Smith" gives 5.
  const BrowserColumn& shown = *columns_[column];
  if (shown.width > 0) return shown.width;
  int width = static_cast<int>(Utf8ToGlyphs(shown.heading).size());
  if (shown.block)
    width = std::max(width, static_cast<int>(CellText(column, shown.block(std::nullopt), -1).size()));
  return std::max(width, 1);
}

// Columns are placed left to right from left_visible_, each after a separator, stopping at the
// first one that does not fit whole. With left_ 1, right_ 20, a one-glyph separator and widths 8,
// 8, 8, the columns stand at x 1 and x 10 (cells 10..17); the third would need 19..26 and is left
// out.
void Browser::LayOutColumns() {
  std::vector<ShownColumn> shown;
  const int sep = static_cast<int>(col_sep_.size());
  int x = left_;
  for (int c = left_visible_; c < ColumnCount(); ++c) {
    if (shown.empty()) {
      // The first column is shown even when wider than the region: cut.
      int width = std::min(widths_[c], right_ - x + 1);
      if (width <= 0) break;
      shown.push_back({c, x, width});
      x += width;
      continue;
    }
    if (x + sep + widths_[c] - 1 > right_) break;
    shown.push_back({c, x + sep, widths_[c]});
    x += sep + widths_[c];
  }
  // Only a layout that really changed forces a full redraw and re-read, because each cached row
  // holds exactly one string per shown column.
  if (shown.size() != shown_.size() ||
      !std::equal(shown.begin(), shown.end(), shown_.begin(), [](const ShownColumn& a, const ShownColumn& b) {
        return a.column == b.column && a.x == b.x && a.width == b.width;
      })) {
    shown_ = std::move(shown);
    frame_dirty_ = true;
    MarkAll(RowState::kRead);
  }
}

bool Browser::IsShown(int column) const {
  // This relies on shown_ holding consecutive columns in ascending order.
  return !shown_.empty() && column >= shown_.front().column && column <= shown_.back().column;
}

void Browser::ShowColumn(int column) {
  if (!configured_) return;
  // A column to the left becomes the first one at once; for a column to the right the window
  // advances one column at a time until it fits, so that column ends up as the rightmost. The loop
  // also stops once the column is itself the first, where it is shown even if cut.
  if (column < left_visible_) left_visible_ = column;
  LayOutColumns();
  while (!IsShown(column) && left_visible_ < column) {
    ++left_visible_;
    LayOutColumns();
  }
}

// ---- Rows -------------------------------------------------------------------------------

long Browser::Skip(long n) {
  // A zero move or a missing skip_rows callback moves nothing and calls nothing.
  if (n == 0 || !skip_rows) return 0;
  return skip_rows(n);
}

void Browser::Mark(int row, RowState state) {
  if (row < 1 || row > row_count_) return;
  RowState& current = state_[row - 1];
  // The enum order kClean < kRepaint < kRead lets max keep the larger need, so a pending read is
  // never lowered to a repaint.
  current = std::max(current, state);
}

void Browser::MarkAll(RowState state) {
  for (int row = 1; row <= row_count_; ++row) Mark(row, state);
}

// Places the current row in the window: at its row position when there are
// rows enough above it, lower when the rows below would leave the window
// part empty, higher when there are not enough rows above.
void Browser::Relayout() {
  relayout_pending_ = false;
  if (row_count_ == 0) return;
  long below = 0, above = 0;
  // A source that cannot come back all the way (it stood on its end
  // position) now stands on its last real row, which becomes the current
  // one: count again from there. Rows below are counted as far as the
  // window could show them, so that a current row that moves up (too few
  // rows above it) still has the window filled below it.
  for (int pass = 0; pass < 2; ++pass) {
    below = Skip(row_count_ - 1);
    Skip(-below);
    // With a 10-row window, row position 3 and 4 rows below, 9 - min(4, 7) = 5 rows are wanted
    // above; these fill the window together with the current row and the rows below it.
    const long wanted_above = row_count_ - 1 - std::min<long>(below, row_count_ - row_pos_);
    const long went_up = -Skip(-wanted_above);
    above = Skip(went_up);
    // If fewer rows come back than went up, the source did not return to where it started, and the
    // second pass counts again from where it stands.
    if (above == went_up) break;
  }
  // Continuing the example with at least 5 rows above: min(max(3, 10 - 4), 5 + 1) = 6, so the
  // current row moves down to 6 and rows 7..10 show the 4 rows below it; with only 2 rows above it
  // becomes min(6, 3) = 3.
  row_pos_ = static_cast<int>(std::min<long>(std::max<long>(row_pos_, row_count_ - below), above + 1));
  const int last_with_data = row_pos_ + static_cast<int>(std::min<long>(below, row_count_ - row_pos_));
  for (int row = 1; row <= row_count_; ++row) {
    rows_[row - 1].has_data = row <= last_with_data;
    // After a new layout every row is read again, and only rows up to last_with_data get their
    // blocks called.
    state_[row - 1] = RowState::kRead;
  }
}

void Browser::ReadRows(int first, int last) {
  long at = row_pos_;  // the data row the source stands on
  bool source_ended = false;
  // The rows are walked downward while `at` tracks where the source stands, so each row read costs
  // one relative skip.
  for (int row = first; row <= last; ++row) {
    if (state_[row - 1] != RowState::kRead) continue;
    RowCells& cells = rows_[row - 1];
    state_[row - 1] = RowState::kRepaint;
    cells.cells.clear();
    if (cells.has_data && !source_ended) {
      const long wanted = row - at;
      const long moved = Skip(wanted);
      at += moved;
      if (moved == wanted) {
        for (const ShownColumn& shown : shown_) {
          const BrowserColumn& column = *columns_[shown.column];
          Value value = column.block ? column.block(std::nullopt) : Value();
          cells.cells.push_back(CellText(shown.column, value, widths_[shown.column]));
        }
        continue;
      }
      // Fewer rows than the window expected: the data changed under it.
      if (wanted > 0) source_ended = true;
    }
    cells.has_data = false;
    for (const ShownColumn& shown : shown_) cells.cells.emplace_back(widths_[shown.column], U' ');
  }
  // This returns the source to the current row, whatever was read.
  Skip(row_pos_ - at);
}

std::u32string Browser::CellText(int column, const Value& value, int width) const {
  const BrowserColumn& shown = *columns_[column];
  std::u32string text;
  // Any other value is formatted through the column's picture and decoded with the console's text
  // code page.
  if (value.type == ValueType::kMemo) {
    text = U"<Memo>";  // a memo's contents never reach the grid
  } else {
    text = DecodeToGlyphs(console_.FormatPicture(value, shown.picture), console_.text_code_page());
  }
  if (width < 0) return text;
  // Left-aligned like the values' own text (numbers carry their leading
  // blanks), so that an entry opened on the cell lies over the value.
  return Fit(std::move(text), width);
}

void Browser::ScrollCache(int rows) {
  if (rows > 0) {
    // For a positive count, data row 1 drops out and its slot becomes the last one; for a negative
    // count, the last row drops out and its slot becomes row 1. Each row then repaints at its new
    // screen row, and only the freshly exposed row (the last after Down, the first after Up) is
    // read. The moves here pass only 1 and -1.
    std::rotate(rows_.begin(), rows_.begin() + rows, rows_.end());
    std::rotate(state_.begin(), state_.begin() + rows, state_.end());
  } else {
    std::rotate(rows_.rbegin(), rows_.rbegin() - rows, rows_.rend());
    std::rotate(state_.rbegin(), state_.rbegin() - rows, state_.rend());
  }
  MarkAll(RowState::kRepaint);
  const int fresh = rows > 0 ? row_count_ : 1;
  rows_[fresh - 1].has_data = true;
  Mark(fresh, RowState::kRead);
}

void Browser::MoveHighlight(int new_row) {
  // The old row repaints to lose its highlight. The new row is read if it held no data, since the
  // source has just reached it, and otherwise it only repaints.
  Mark(row_pos_, RowState::kRepaint);
  row_pos_ = new_row;
  RowCells& cells = rows_[new_row - 1];
  Mark(new_row, cells.has_data ? RowState::kRepaint : RowState::kRead);
  cells.has_data = true;
}

// ---- Painting ---------------------------------------------------------------------------

void Browser::PaintRow(int row) {
  const int y = data_top_ + row - 1;
  const RowCells& cells = rows_[row - 1];
  int x = left_;
  // Each separator is drawn at x, the end of the previous cell; cells missing from the cache paint
  // as blanks, and the space right of the last column is cleared.
  for (size_t i = 0; i < shown_.size(); ++i) {
    const ShownColumn& shown = shown_[i];
    if (i > 0) console_.Put(y, x, col_sep_, standard_);
    const bool highlighted = row == row_pos_ && shown.column == col_pos_ - 1;
    std::u32string_view text = i < cells.cells.size() ? std::u32string_view(cells.cells[i]) : U"";
    console_.Put(y, shown.x, Fit(std::u32string(text), shown.width), highlighted ? enhanced_ : standard_);
    x = shown.x + shown.width;
  }
  if (x <= right_) console_.Put(y, x, std::u32string(right_ - x + 1, U' '), standard_);
}

void Browser::PaintFrame() {
  frame_dirty_ = false;
  if (!has_headings_) return;
  int x = left_;
  std::u32string headings, line;
  const char32_t fill = head_sep_.empty() ? U' ' : head_sep_.back();
  for (size_t i = 0; i < shown_.size(); ++i) {
    const ShownColumn& shown = shown_[i];
    if (i > 0) {
      const size_t gap = static_cast<size_t>(shown.x - x);
      headings.append(gap, U' ');
      // A gap as wide as the separator takes all of it; otherwise the gap is filled with the last
      // glyph and gets the middle glyph at its centre. With "═╤═" and a one-wide gap, the junction
      // is "╤".
      std::u32string junction = head_sep_.size() == gap ? head_sep_ : std::u32string(gap, fill);
      if (head_sep_.size() > 1 && head_sep_.size() != gap && gap > 0)
        junction[gap / 2] = head_sep_[head_sep_.size() / 2];
      line += junction;
    }
    headings += Fit(Utf8ToGlyphs(columns_[shown.column]->heading), shown.width);
    line.append(static_cast<size_t>(shown.width), fill);
    x = shown.x + shown.width;
  }
  if (x <= right_) {
    const auto rest = static_cast<size_t>(right_ - x) + 1;
    headings.append(rest, U' ');
    line.append(rest, fill);
  }
  console_.Put(top_, left_, headings, standard_);
  if (!head_sep_.empty()) console_.Put(top_ + 1, left_, line, standard_);
}

void Browser::PlaceCursor() {
  if (row_count_ == 0 || shown_.empty()) return;
  // When the current column is not shown, the cursor falls back to the first shown column; SetPos
  // is called only when the position differs.
  int x = shown_.front().x;
  for (const ShownColumn& shown : shown_) {
    if (shown.column == col_pos_ - 1) x = shown.x;
  }
  const int y = data_top_ + row_pos_ - 1;
  if (console_.row() != y || console_.col() != x) console_.SetPos(y, x);
}

// ---- Stabilisation ------------------------------------------------------------------------

bool Browser::IsStable() const {
  return !LookChanged() && !relayout_pending_ && !frame_dirty_ &&
         std::all_of(state_.begin(), state_.end(), [](RowState s) { return s == RowState::kClean; });
}

bool Browser::Settle(bool all) {
  // The hit flags of the moves since the last stabilisation become visible here, and a
  // stabilisation with no move before it that finds nothing to do clears them.
  const bool stable_at_entry = IsStable();
  if (moved_) {
    moved_ = false;
    hit_top_ = pending_hit_top_;
    hit_bottom_ = pending_hit_bottom_;
  } else if (stable_at_entry) {
    hit_top_ = hit_bottom_ = false;
  }
  if (stable_at_entry) {
    PlaceCursor();
    return true;
  }
  console_.DispBegin();
  if (LookChanged()) Configure();
  if (relayout_pending_) Relayout();
  if (frame_dirty_) PaintFrame();
  // A full settle reads every row marked for reading in one pass; a single step reads only the
  // first one, so Stabilize returns false while any row still waits.
  if (all) {
    ReadRows(1, row_count_);
  } else {
    auto next = std::find(state_.begin(), state_.end(), RowState::kRead);
    if (next != state_.end()) {
      const int row = static_cast<int>(next - state_.begin()) + 1;
      ReadRows(row, row);
    }
  }
  bool done = true;
  for (int row = 1; row <= row_count_; ++row) {
    if (state_[row - 1] == RowState::kRepaint) {
      PaintRow(row);
      state_[row - 1] = RowState::kClean;
    } else if (state_[row - 1] == RowState::kRead) {
      done = false;
    }
  }
  if (done) PlaceCursor();
  console_.DispEnd();
  return done;
}

bool Browser::Stabilize() { return Settle(false); }

void Browser::ForceStable() {
  Settle(true);
  // The source may have asked for a new layout while its rows were read
  // (its data changed under them): one more round lays them out on it.
  if (relayout_pending_) Settle(true);
}

void Browser::Invalidate() {
  // Rows are marked for repaint only, so the cached text is drawn again and no block is called.
  BeginMove();
  frame_dirty_ = true;
  MarkAll(RowState::kRepaint);
}

void Browser::RefreshAll() {
  BeginMove();
  // The relayout marks every row kRead, so the whole window is read again around the current row.
  relayout_pending_ = true;
}

void Browser::RefreshCurrent() {
  BeginMove();
  Mark(row_pos_, RowState::kRead);
}

// ---- Moves ----------------------------------------------------------------------------------

void Browser::BeginMove() {
  // Each move starts with both pending hit flags cleared, and the layout is brought up to date
  // before the move uses row_pos_ or row_count_.
  moved_ = true;
  pending_hit_top_ = pending_hit_bottom_ = false;
  if (LookChanged()) Configure();
}

void Browser::Down() {
  BeginMove();
  // The source moves first; a result of 0 means there is no row below, and the highlight stays
  // where it is.
  if (Skip(1) == 0) {
    pending_hit_bottom_ = true;
    return;
  }
  // With a relayout pending, the source's move stands and the relayout places the window around
  // the new row.
  if (relayout_pending_ || row_count_ == 0) return;
  if (row_pos_ < row_count_) {
    MoveHighlight(row_pos_ + 1);
  } else {
    ScrollCache(1);
  }
}

void Browser::Up() {
  BeginMove();
  if (Skip(-1) == 0) {
    pending_hit_top_ = true;
    return;
  }
  if (relayout_pending_ || row_count_ == 0) return;
  if (row_pos_ > 1) {
    MoveHighlight(row_pos_ - 1);
  } else {
    ScrollCache(-1);
  }
}

void Browser::PageDown() {
  BeginMove();
  // A partial page also counts as a move: the relayout keeps the row position where the rows allow
  // it, otherwise it moves the current row.
  if (Skip(row_count_) == 0) {
    pending_hit_bottom_ = true;
    return;
  }
  relayout_pending_ = true;
}

void Browser::PageUp() {
  BeginMove();
  if (Skip(-row_count_) == 0) {
    pending_hit_top_ = true;
    return;
  }
  relayout_pending_ = true;
}

void Browser::GoTop() {
  BeginMove();
  if (to_first_row) to_first_row();
  row_pos_ = 1;
  relayout_pending_ = true;
}

void Browser::GoBottom() {
  BeginMove();
  if (to_last_row) to_last_row();
  // Relayout moves the row up when the data is short: in a 10-row window over 4 rows, it becomes
  // min(max(10, 10), 3 + 1) = 4.
  row_pos_ = std::max(row_count_, 1);
  relayout_pending_ = true;
}

void Browser::Left() {
  if (col_pos_ > 1) ColumnPos(col_pos_ - 1);
}

void Browser::Right() {
  if (col_pos_ < ColumnCount()) ColumnPos(col_pos_ + 1);
}

void Browser::Home() {
  if (!shown_.empty()) ColumnPos(shown_.front().column + 1);
}

void Browser::End() {
  if (!shown_.empty()) ColumnPos(shown_.back().column + 1);
}

void Browser::Pan(int new_left_visible) {
  BeginMove();
  if (columns_.empty()) return;
  // The current column is pulled into view if the pan scrolled it off: with columns 3..5 shown,
  // column 2 becomes 3.
  left_visible_ = std::clamp(new_left_visible, 0, ColumnCount() - 1);
  LayOutColumns();
  Mark(row_pos_, RowState::kRepaint);
  if (!IsShown(col_pos_ - 1)) {
    col_pos_ = std::clamp(col_pos_ - 1, shown_.front().column, shown_.back().column) + 1;
  }
}

void Browser::PanLeft() {
  if (left_visible_ > 0) Pan(left_visible_ - 1);
}

void Browser::PanRight() {
  if (!shown_.empty() && shown_.back().column < ColumnCount() - 1) Pan(left_visible_ + 1);
}

void Browser::PanHome() {
  Pan(0);
  // Pan(0) shows the first column before it becomes current, so ShowColumn scrolls nothing.
  ColumnPos(1);
}

void Browser::PanEnd() { ColumnPos(ColumnCount()); }

// ---- Pointer ------------------------------------------------------------------------------

int Browser::RowAt(int screen_row) const {
  const int row = screen_row - data_top_ + 1;
  // Rows that show no data give 0, so a click there selects nothing.
  if (row < 1 || row > row_count_ || !rows_[row - 1].has_data) return 0;
  if (screen_row < top_ || screen_row > bottom_) return 0;
  return row;
}

int Browser::ColumnAt(int screen_col) const {
  for (const ShownColumn& shown : shown_) {
    // Screen cells on separators or right of the last column fall in no cell and give 0.
    if (screen_col >= shown.x && screen_col < shown.x + shown.width) return shown.column + 1;
  }
  return 0;
}

bool Browser::SelectRow(int row) {
  if (row < 1 || row > row_count_ || !rows_[row - 1].has_data) return false;
  BeginMove();
  // The source moves by the distance from the current row; a short move means the data changed,
  // and the current row goes as far as the source went, with a relayout to place the window again.
  const long wanted = row - row_pos_;
  const long moved = Skip(wanted);
  if (moved == wanted) {
    if (wanted != 0) MoveHighlight(row);
  } else {
    row_pos_ = std::clamp(row_pos_ + static_cast<int>(moved), 1, row_count_);
    relayout_pending_ = true;
  }
  return true;
}

bool HandleBrowserEvent(Browser& browser, const Event& event) {
  // Every event other than a left press goes to the movement table; a press with a column of 0
  // still selects the row but keeps the current column.
  if (event.code != event_code::kMouseLeftDown) return MoveBrowserCursor(event.key, browser);
  const int row = browser.RowAt(event.row);
  const int column = browser.ColumnAt(event.col);
  if (row == 0 || event.col < browser.LeftColumn() || event.col > browser.RightColumn()) return false;
  browser.SelectRow(row);
  if (column > 0) browser.ColumnPos(column);
  return true;
}

}  // namespace quillon
