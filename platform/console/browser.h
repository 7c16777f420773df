// The table browser: a grid of rows and columns over a data source that the
// caller reaches through three operations (go to top, go to bottom, skip n
// rows), with a highlighted cell, scrolling in both directions and
// incremental redrawing.
//
// The browser reads only the rows it shows and re-reads only what a move
// makes necessary: moving the highlight within the window reads nothing,
// scrolling one row reads one row, a page reads one page, `RefreshAll`
// re-reads the window. It never looks at a column's value except through the
// column's block, at a row it shows.
//
// The data source's current row is always the highlighted one when a call
// returns; rows are reached relative to it with `skip_rows`. The current row
// is always shown, also when the source is empty (its blocks must then give
// empty values, as a table does at its end position). When the window could
// show more rows, the current row moves down so that the window stays full.
//
//   auto browser = MakeBrowser(console, 2, 1, 22, 77);
//   browser->to_first_row = [&] { ... };
//   browser->to_last_row = [&] { ... };
//   browser->skip_rows = [&](long n) { ...; return moved; };
//   browser->AddColumn(MakeBrowserColumn("NAME", name_block));
//   browser->ForceStable();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/console/console_core.h"
#include "platform/console/get_set_block.h"

namespace quillon {

// One column of a browser. Change a column after it was added only together
// with `Invalidate`/`RefreshAll` on the browser.
struct BrowserColumn {
  std::string heading;  // UTF-8; empty: no heading
  GetSetBlock block;    // read with nothing at the row to show
  std::string picture;  // empty: the value's default text
  int width = 0;        // 0: the wider of the heading and the first value read
  // The field of the source's rows the column shows (from 1), for callers
  // that act on the current cell; any column may show any field. 0: none.
  int field = 0;
};

std::shared_ptr<BrowserColumn> MakeBrowserColumn(std::string heading, GetSetBlock block);

class Browser {
 public:
  // The region is inclusive; the colours are those in force now unless
  // `colour_text` is set.
  Browser(Console& console, int top, int left, int bottom, int right);

  // ---- Data source -----------------------------------------------------------
  std::function<void()> to_first_row;
  std::function<void()> to_last_row;
  // Moves the current row by n (negative: up) as far as it can, stopping at
  // either end; returns the rows moved (0 when empty).
  std::function<long(long)> skip_rows;

  // ---- Look (read at the next stabilisation) ---------------------------------
  std::string heading_separator;       // drawn under the headings; "═╤═": fill, junction, fill
  std::string column_separator = " ";  // between columns in the data rows
  std::string colour_text;             // empty: the colour at creation; 1st pair cells, 2nd the highlight

  // ---- Columns ---------------------------------------------------------------
  void AddColumn(std::shared_ptr<BrowserColumn> column);
  // Column n (1-based); nothing outside 1..ColumnCount.
  std::shared_ptr<BrowserColumn> GetColumn(int n) const;
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  int ColumnPos() const { return col_pos_; }
  // Makes column n current (clamped), scrolling it into view.
  void ColumnPos(int n);
  // The highlighted row within the data rows (1-based) and their number.
  int RowPos() const { return row_pos_; }
  // Asks for the current row at data row n when the window is laid out
  // next, as far as the rows above and below allow.
  void RowPos(int n);
  int RowCount() const { return row_count_; }

  // ---- Stabilisation ---------------------------------------------------------
  // Does one step of the pending redraw (one row at most); true when nothing
  // is left, the cursor then stands at the highlighted cell.
  bool Stabilize();
  void ForceStable();
  bool IsStable() const;
  // The last vertical move ran into the first / last row: set by the
  // stabilisation that follows the move, cleared by the next move (or
  // refresh) or by a stabilisation that finds nothing to do.
  bool HitTop() const { return hit_top_; }
  bool HitBottom() const { return hit_bottom_; }
  // Redraws the whole browser from what it has read (after the screen under
  // it was overwritten); reads no data.
  void Invalidate();
  // Re-reads every row around the current one at the next stabilisation.
  void RefreshAll();
  // Re-reads the current row.
  void RefreshCurrent();

  // ---- Moves -----------------------------------------------------------------
  void Down();
  void Up();
  void PageDown();
  void PageUp();
  void GoTop();
  void GoBottom();
  void Left();
  void Right();
  void Home();  // the first column on the screen
  void End();   // the last column on the screen
  void PanLeft();
  void PanRight();
  void PanHome();  // the first column
  void PanEnd();   // the last column

  // ---- Geometry (for pointer events) -----------------------------------------
  int TopRow() const { return top_; }
  int LeftColumn() const { return left_; }
  int BottomRow() const { return bottom_; }
  int RightColumn() const { return right_; }
  // The data row (1-based) and column number under a screen cell; 0 when
  // none (headings, separators, empty rows, outside).
  int RowAt(int screen_row) const;
  int ColumnAt(int screen_col) const;
  // Highlights data row `row` (1-based, a row showing data); false when
  // there is none there.
  bool SelectRow(int row);

 private:
  enum class RowState : uint8_t { kClean, kRepaint, kRead };
  struct ShownColumn {
    int column;  // 0-based index into columns_
    int x;       // screen column of the cell
    int width;   // cells shown (clipped at the region)
  };
  struct RowCells {
    bool has_data = false;
    std::vector<std::u32string> cells;  // one per shown column, padded
  };

  void Configure();
  bool LookChanged() const;
  void LayOutColumns();
  int ColumnWidth(int column);
  bool IsShown(int column) const;
  void ShowColumn(int column);
  void Relayout();
  void MarkAll(RowState state);
  void Mark(int row, RowState state);
  void ScrollCache(int rows);
  // Reads the rows first..last (1-based) that need it, in one pass through
  // the source, which ends back on the current row.
  void ReadRows(int first, int last);
  void PaintRow(int row);
  void PaintFrame();
  void PlaceCursor();
  void MoveHighlight(int new_row);
  void BeginMove();
  void Pan(int new_left_visible);
  bool Settle(bool all);
  long Skip(long n);
  // A value as the column shows it; width < 0: unpadded.
  std::u32string CellText(int column, const Value& value, int width) const;

  Console& console_;
  int top_, left_, bottom_, right_;
  ColourSetting creation_colour_;
  std::vector<std::shared_ptr<BrowserColumn>> columns_;
  std::vector<int> widths_;

  // What the current look was computed from.
  std::string used_head_sep_, used_col_sep_, used_colour_setting_;
  bool configured_ = false;
  Colour standard_, enhanced_;
  std::u32string head_sep_, col_sep_;
  bool has_headings_ = false;
  int data_top_ = 0;  // screen row of data row 1
  int row_count_ = 0;

  int col_pos_ = 1;
  int left_visible_ = 0;  // 0-based first column on the screen
  std::vector<ShownColumn> shown_;

  int row_pos_ = 1;
  std::vector<RowCells> rows_;  // index 0 is data row 1
  std::vector<RowState> state_;
  bool frame_dirty_ = true;
  bool relayout_pending_ = true;
  // The hit flags of the moves since the last stabilisation become visible
  // when it starts, and stay until the next one that finds nothing to do.
  bool moved_ = false;
  bool pending_hit_top_ = false, pending_hit_bottom_ = false;
  bool hit_top_ = false, hit_bottom_ = false;
};

std::unique_ptr<Browser> MakeBrowser(Console& console, int top, int left, int bottom, int right);

// Applies a navigation event of Console::WaitEvent to a browser: a key of
// the movement table (move_cursor.h) makes its move, a left-button press in
// the data area selects the cell. True when the event was one of these.
bool HandleBrowserEvent(Browser& browser, const Event& event);

}  // namespace quillon
