/*
 * Tests the table browser. A Browser draws a grid in a region of the console, reading each cell
 * through its column's GetSetBlock and moving a data source through to_first_row, to_last_row and
 * skip_rows. Moves show on screen once the browser is stabilised: Stabilize draws in increments
 * and ForceStable finishes in one call, and both leave the source on the highlighted row. The Rows
 * fixture counts cell reads and skips, so the tests can show that only rows scrolling into view
 * are read again. HandleBrowserEvent maps keys and clicks onto the same moves.
 */
#include "platform/console/browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_console.h"

namespace quillon {
namespace {

using testing::HeadlessConsole;
using testing::Pair;

// A data source of `count` rows whose cells are computed from the row
// number, counting what the browser reads.
struct Rows {
  explicit Rows(long row_count) : count(row_count) {}
  // A test may change this while the browser holds rows, to show rows vanishing.
  long count;
  long pos = 0;  // 0-based current row
  // One per cell value requested through either block.
  long reads = 0;
  long skips = 0;
  std::vector<std::string> names;  // overrides the computed names when set

  std::string Name(long row) const {
    // When set, the list must cover every 0-based row the browser reaches.
    if (!names.empty()) return names[static_cast<size_t>(row)];
    return "N" + std::to_string(row + 1);
  }
  GetSetBlock NameBlock() {
    return [this](const std::optional<Value>&) {
      ++reads;
      // Padding or cutting to 8 gives the column a measured width of 8; an empty source still
      // yields 8 blanks.
      return Value::Character(count == 0 ? std::string(8, ' ') : (Name(pos) + "        ").substr(0, 8));
    };
  }
  GetSetBlock NumberBlock() {
    return [this](const std::optional<Value>&) {
      ++reads;
      return Value::Numeric(static_cast<double>(pos + 1), 7, 0);
    };
  }
  void Attach(Browser& b) {
    b.to_first_row = [this] { pos = 0; };
    // With no rows the last row is 0, the same as the first.
    b.to_last_row = [this] { pos = count > 0 ? count - 1 : 0; };
    b.skip_rows = [this](long n) {
      ++skips;
      // Clamps into 0..count-1 and returns the distance actually moved, so a skip past either end
      // moves less than asked. Example: at pos 98 of 100, a skip of 5 gives target 99 and returns
      // 1. With no rows the range is 0..0.
      long target = std::clamp(pos + n, 0L, count > 0 ? count - 1 : 0L);
      long moved = target - pos;
      pos = target;
      return moved;
    };
  }
};

// The main grid's settings: rows 2..22, columns 1..77, headings and
// separators, cells "BG+/B", the highlight "N/W".
std::unique_ptr<Browser> MainGrid(HeadlessConsole& h, Rows& rows) {
  // Rows 2 to 22 hold a heading on row 2, the heading separator on row 3 and 19 data rows from row
  // 4 to 22.
  auto b = MakeBrowser(h.console(), 2, 1, 22, 77);
  // The first pair colours cells and the second the highlight.
  b->colour_text = "BG+/B,N/W";
  b->heading_separator = "═╤═";
  b->column_separator = " │ ";
  rows.Attach(*b);
  b->AddColumn(MakeBrowserColumn("NAME", rows.NameBlock()));
  b->AddColumn(MakeBrowserColumn("NUMBER", rows.NumberBlock()));
  return b;
}

TEST(Browser, DrawsHeadingsSeparatorsRowsAndHighlight) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // NAME is 8 wide (its values), NUMBER 7 (its values), " │ " between.
  EXPECT_EQ(h.Text(2, 1, 19), "NAME       NUMBER  ");
  // "╤" falls under the "│" of the column separator, at column 10.
  EXPECT_EQ(h.Text(3, 1, 19), "═════════╤═════════");
  EXPECT_EQ(h.Text(4, 1, 19), "N1       │       1 ");
  EXPECT_EQ(h.Text(22, 1, 19), "N19      │      19 ");
  EXPECT_EQ(h.Text(3, 76, 78), "══ ") << "the separator line spans the region";
  EXPECT_EQ(h.Text(23, 1, 19), std::string(19, ' '));
  EXPECT_EQ(h.ColourAt(4, 1), Pair("N/W"));
  EXPECT_EQ(h.ColourAt(4, 8), Pair("N/W"));
  // Column 9 is the first blank of the separator after the 8-wide NAME cell.
  EXPECT_EQ(h.ColourAt(4, 9), Pair("BG+/B")) << "only the current cell is highlighted";
  EXPECT_EQ(h.ColourAt(4, 12), Pair("BG+/B"));
  EXPECT_EQ(h.ColourAt(5, 1), Pair("BG+/B"));
  EXPECT_TRUE(b->IsStable());
  // 21 region rows less the heading and its separator.
  EXPECT_EQ(b->RowCount(), 19);
  // The cursor sits at the start of the current cell.
  EXPECT_EQ(h.screen().cursor().row, 4);
  EXPECT_EQ(h.screen().cursor().col, 1);
  EXPECT_EQ(rows.pos, 0) << "the source stands on the highlighted row";
}

TEST(Browser, ColoursFromCreationWhenNoneAreSet) {
  HeadlessConsole h;
  // Colours are taken when the browser is made: the later W/N has no effect, and the second pair,
  // b/W*, highlights the current cell.
  h.console().SetColour("N/W,b/W*");
  Rows rows(3);
  auto b = MakeBrowser(h.console(), 10, 21, 14, 59);
  h.console().SetColour("W/N");
  rows.Attach(*b);
  auto column = MakeBrowserColumn("", rows.NameBlock());
  // A width set by hand takes the place of one measured from the values.
  column->width = 37;
  b->AddColumn(column);
  b->ForceStable();
  EXPECT_EQ(b->RowCount(), 5) << "no headings: every row holds data";
  EXPECT_EQ(h.Text(10, 21, 59), "N1" + std::string(37, ' '));
  EXPECT_EQ(h.ColourAt(10, 21), Pair("b/W*"));
  EXPECT_EQ(h.ColourAt(10, 58), Pair("N/W")) << "beyond the 37-column cell";
  EXPECT_EQ(h.ColourAt(11, 21), Pair("N/W"));
  // Rows 13 and 14 are past the three data rows.
  EXPECT_EQ(h.Text(13, 21, 59), std::string(39, ' '));
}

TEST(Browser, MovingWithinTheWindowReadsNothing) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  const long reads = rows.reads;
  // Both moves stay inside the window, so cells already read are repainted and nothing is read
  // again.
  b->Down();
  b->Down();
  b->ForceStable();
  EXPECT_EQ(rows.reads, reads);
  EXPECT_EQ(rows.pos, 2);
  // RowPos is 1-based in the window: pos 2 is window row 3, screen row 6 (4 + 2).
  EXPECT_EQ(b->RowPos(), 3);
  EXPECT_EQ(h.ColourAt(6, 1), Pair("N/W"));
  EXPECT_EQ(h.ColourAt(4, 1), Pair("BG+/B"));
  EXPECT_EQ(h.screen().cursor().row, 6);
  b->Right();
  b->ForceStable();
  EXPECT_EQ(rows.reads, reads);
  EXPECT_EQ(b->ColumnPos(), 2);
  // Column 2 starts at screen column 12: 1, plus the 8-wide cell, plus the 3-wide separator.
  EXPECT_EQ(h.ColourAt(6, 12), Pair("N/W"));
  EXPECT_EQ(h.ColourAt(6, 1), Pair("BG+/B"));
  EXPECT_EQ(h.screen().cursor().col, 12);
}

TEST(Browser, ScrollingOneRowReadsOneRow) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // 18 Downs reach window row 19, the bottom, so the next Down scrolls.
  for (int i = 0; i < 18; ++i) b->Down();
  b->ForceStable();
  const long reads = rows.reads;
  b->Down();
  b->ForceStable();
  EXPECT_EQ(rows.reads - reads, 2) << "one row of two columns";
  EXPECT_EQ(h.Text(4, 1, 2), "N2");
  EXPECT_EQ(h.Text(22, 1, 3), "N20");
  EXPECT_EQ(h.ColourAt(22, 1), Pair("N/W"));
  EXPECT_EQ(h.ColourAt(21, 1), Pair("BG+/B"));
  b->Up();
  b->ForceStable();
  EXPECT_EQ(rows.reads - reads, 2) << "moving back within the window";
  // From window row 18, 17 Ups reach row 1 and the 18th scrolls back one row, reading 2 more
  // cells.
  for (int i = 0; i < 18; ++i) b->Up();
  b->ForceStable();
  EXPECT_EQ(h.Text(4, 1, 2), "N1");
  EXPECT_EQ(h.Text(22, 1, 3), "N19");
  EXPECT_EQ(rows.reads - reads, 4);
}

TEST(Browser, HitTopAndBottomShowAfterStabilisingAndLastOneRound) {
  HeadlessConsole h;
  Rows rows(3);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // Up on the first row has nothing to move to, which sets HitTop.
  b->Up();
  b->ForceStable();
  EXPECT_TRUE(b->HitTop());
  EXPECT_FALSE(b->HitBottom());
  b->ForceStable();  // the next round of the loop, no move
  // The flag reports only on the round after the failed move.
  EXPECT_FALSE(b->HitTop());
  b->Down();
  b->Down();
  b->ForceStable();
  EXPECT_FALSE(b->HitBottom());
  b->Down();
  b->ForceStable();
  EXPECT_TRUE(b->HitBottom());
  EXPECT_EQ(rows.pos, 2);
  // Row 7 is the fourth data row, past the three rows, so only the separator is drawn.
  EXPECT_EQ(h.Text(7, 1, 19), "         │         ") << "rows past the data are blank";
  b->RefreshAll();
  b->ForceStable();
  // RefreshAll clears the flag.
  EXPECT_FALSE(b->HitBottom());
}

TEST(Browser, PageDownReadsOnePageAndKeepsTheRow) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // Starting on window row 2 shows that PageDown keeps the row.
  b->Down();
  b->ForceStable();
  const long reads = rows.reads;
  b->PageDown();
  b->ForceStable();
  // A whole page is read again: 19 rows of 2 columns.
  EXPECT_EQ(rows.reads - reads, 2 * 19);
  EXPECT_EQ(rows.pos, 20);
  EXPECT_EQ(b->RowPos(), 2);
  EXPECT_EQ(h.Text(4, 1, 3), "N20");
  b->PageUp();
  b->ForceStable();
  EXPECT_EQ(rows.pos, 1);
  EXPECT_EQ(h.Text(4, 1, 3), "N1 ");
  b->PageUp();
  b->ForceStable();
  EXPECT_EQ(rows.pos, 0) << "a partial page up goes to the first row";
  EXPECT_EQ(b->RowPos(), 1);
  // A partial move is still a move, so HitTop stays clear.
  EXPECT_FALSE(b->HitTop());
  b->PageUp();
  b->ForceStable();
  EXPECT_TRUE(b->HitTop());
}

TEST(Browser, PageDownNearTheEndKeepsTheWindowFull) {
  HeadlessConsole h;
  Rows rows(30);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  for (int i = 0; i < 4; ++i) b->Down();
  b->PageDown();  // from row 5 by 19: row 24 of 30
  b->ForceStable();
  EXPECT_EQ(rows.pos, 23);
  b->PageDown();  // only 6 rows left
  b->ForceStable();
  EXPECT_EQ(rows.pos, 29);
  EXPECT_EQ(b->RowPos(), 19) << "the last row at the bottom of the window";
  // The window starts at row 12, which is 30 - 19 + 1.
  EXPECT_EQ(h.Text(4, 1, 3), "N12");
  EXPECT_EQ(h.Text(22, 1, 3), "N30");
  b->PageDown();
  b->ForceStable();
  EXPECT_TRUE(b->HitBottom());
}

TEST(Browser, GoTopAndGoBottom) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  // Called before anything has been drawn.
  b->GoBottom();
  b->ForceStable();
  EXPECT_EQ(rows.pos, 99);
  EXPECT_EQ(b->RowPos(), 19);
  EXPECT_EQ(h.Text(22, 1, 4), "N100");
  // The window starts at row 82, which is 100 - 19 + 1.
  EXPECT_EQ(h.Text(4, 1, 3), "N82");
  b->GoTop();
  b->ForceStable();
  EXPECT_EQ(rows.pos, 0);
  EXPECT_EQ(b->RowPos(), 1);
  EXPECT_EQ(h.Text(4, 1, 3), "N1 ");
}

TEST(Browser, RefreshAllRereadsAroundTheCurrentRow) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  for (int i = 0; i < 5; ++i) b->Down();
  b->ForceStable();
  // Another part of the program moved the source (a go-to-record).
  rows.pos = 49;
  b->RefreshAll();
  b->ForceStable();
  EXPECT_EQ(b->RowPos(), 6) << "the highlight keeps its row";
  EXPECT_EQ(h.Text(9, 1, 3), "N50");
  // With the highlight on window row 6, the window starts five rows above pos 49, at pos 44
  // ("N45"); screen row 9 is 4 + 5.
  EXPECT_EQ(h.Text(4, 1, 3), "N45");
  rows.pos = 1;  // near the top: the window starts at the first row
  b->RefreshAll();
  b->ForceStable();
  // Only one row lies above pos 1, so the highlight drops to window row 2.
  EXPECT_EQ(b->RowPos(), 2);
  EXPECT_EQ(h.Text(4, 1, 3), "N1 ");
}

TEST(Browser, RefreshFromTheEndPositionShowsTheLastRows) {
  // A table's skip: the end position lies after the last row; skipping onto
  // it steps back, skipping forward from it moves nothing.
  HeadlessConsole h;
  Rows rows(30);
  auto b = MainGrid(h, rows);
  b->skip_rows = [&rows](long n) {
    if (n == 0 || (n > 0 && rows.pos >= rows.count)) return 0L;
    long target = std::clamp(rows.pos + n, 0L, rows.count);
    long moved = target - rows.pos;
    rows.pos = target;
    // Landing on the end position steps back to the last row, and the step back is taken off the
    // reported distance.
    if (rows.pos == rows.count) rows.pos -= 1, moved -= 1;
    return moved;
  };
  b->ForceStable();
  rows.pos = 30;  // a go-to-record past the last one
  b->RefreshAll();
  b->ForceStable();
  EXPECT_EQ(rows.pos, 29);
  // The last row is placed at the bottom of the window.
  EXPECT_EQ(b->RowPos(), 19);
  EXPECT_EQ(h.Text(22, 1, 3), "N30");
  EXPECT_EQ(h.Text(4, 1, 3), "N12");
}

TEST(Browser, RefreshAfterRowsWentAway) {
  HeadlessConsole h;
  Rows rows(30);
  auto b = MainGrid(h, rows);
  b->GoBottom();
  b->ForceStable();
  rows.count = 10;  // another station packed the table
  rows.pos = 9;
  b->RefreshAll();
  b->ForceStable();
  // Only 10 rows remain, so the window starts at the first row and the highlight lands on its 10th
  // row.
  EXPECT_EQ(b->RowPos(), 10);
  EXPECT_EQ(h.Text(4, 1, 3), "N1 ");
  EXPECT_EQ(h.Text(13, 1, 3), "N10");
  // Rows past the end show only the separator.
  EXPECT_EQ(h.Text(14, 1, 10), "         │");
  EXPECT_EQ(rows.pos, 9);
}

TEST(Browser, RefreshCurrentRereadsOnlyThatRow) {
  HeadlessConsole h;
  Rows rows(5);
  rows.names = {"ann", "bob", "cy", "dan", "eve"};
  auto b = MainGrid(h, rows);
  b->ForceStable();
  b->Down();
  b->ForceStable();
  rows.names[0] = "ANNA";
  rows.names[1] = "BOBBY";
  const long reads = rows.reads;
  b->RefreshCurrent();
  b->ForceStable();
  // One row of two columns is read again; the row above keeps its stored "ann".
  EXPECT_EQ(rows.reads - reads, 2);
  EXPECT_EQ(h.Text(5, 1, 5), "BOBBY");
  EXPECT_EQ(h.Text(4, 1, 4), "ann ");
  EXPECT_EQ(rows.pos, 1);
}

TEST(Browser, InvalidateRepaintsWithoutReading) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  const CellGrid drawn = h.screen().screen();
  // Wipes the whole screen behind the browser's back.
  h.console().Clear(0, 0, 24, 79);
  h.console().Flush();
  const long reads = rows.reads;
  b->ForceStable();
  EXPECT_EQ(h.Text(4, 1, 2), "  ") << "stable: nothing redrawn";
  b->Invalidate();
  b->ForceStable();
  // Invalidate repaints from the cells it already holds, so the screen matches the snapshot with
  // no new reads.
  EXPECT_EQ(rows.reads, reads);
  EXPECT_EQ(h.screen().screen(), drawn);
}

TEST(Browser, StabilizeWorksInIncrementsAndLeavesTheSourceOnTheCurrentRow) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  b->Down();
  b->ForceStable();
  b->PageDown();
  int steps = 0;
  // Stabilize returns false while rows remain to be drawn. Between rounds the source is back on
  // pos 20, the highlighted row.
  while (!b->Stabilize()) {
    ++steps;
    EXPECT_EQ(rows.pos, 20) << "after step " << steps;
  }
  EXPECT_EQ(steps, 18) << "one row per step";
  // PageDown kept window row 2, so the window starts at pos 19 ("N20") and ends at pos 37 ("N38").
  EXPECT_EQ(h.Text(22, 1, 3), "N38");
  // Window row 2 is screen row 5.
  EXPECT_EQ(h.screen().cursor().row, 5);
}

TEST(Browser, ForceStableReadsEveryRowInOnePass) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // Count only the skips from the PageDown on.
  rows.skips = 0;
  b->PageDown();
  b->ForceStable();
  // The move, counting the rows below and above, one pass down, back.
  EXPECT_LE(rows.skips, 1 + 4 + 19 + 1);
}

TEST(Browser, MillionRowsReadOnlyTheRowsShown) {
  HeadlessConsole h;
  Rows rows(1'000'000);
  auto b = MainGrid(h, rows);
  // Reads must stay within one screen of 19 rows by 2 columns, plus 2.
  b->GoBottom();
  b->ForceStable();
  EXPECT_EQ(h.Text(22, 1, 8), "N1000000");
  EXPECT_LE(rows.reads, 2 * 19 + 2);
  const long reads = rows.reads;
  // Ten PageUps before stabilising draw only the final page, 190 rows up from the last.
  for (int i = 0; i < 10; ++i) b->PageUp();
  b->ForceStable();
  EXPECT_LE(rows.reads - reads, 2 * 19);
  EXPECT_EQ(rows.pos, 1'000'000 - 1 - 190);
}

TEST(Browser, EmptySourceShowsOneBlankRow) {
  HeadlessConsole h;
  Rows rows(0);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // One blank row at the top, with only its separator showing.
  EXPECT_EQ(h.Text(4, 1, 10), "         │");
  EXPECT_EQ(h.Text(5, 1, 19), "         │         ");
  b->Down();
  b->ForceStable();
  // On an empty source, Down and PageUp each hit an end.
  EXPECT_TRUE(b->HitBottom());
  b->PageUp();
  b->ForceStable();
  EXPECT_TRUE(b->HitTop());
}

// Ten columns of 20: three fit in 77 columns.
std::unique_ptr<Browser> WideGrid(HeadlessConsole& h, Rows& rows) {
  auto b = MakeBrowser(h.console(), 2, 1, 22, 77);
  b->column_separator = " │ ";
  rows.Attach(*b);
  for (int c = 1; c <= 10; ++c) {
    auto column = MakeBrowserColumn("C" + std::to_string(c), [c, &rows](const std::optional<Value>&) {
      ++rows.reads;
      return Value::Character("r" + std::to_string(rows.pos + 1) + "c" + std::to_string(c));
    });
    // Three columns need 20 + 3 + 20 + 3 + 20 = 66 of the 77 columns; a fourth would need 89.
    column->width = 20;
    b->AddColumn(column);
  }
  return b;
}

TEST(Browser, ColumnMovesScrollSideways) {
  HeadlessConsole h;
  Rows rows(50);
  auto b = WideGrid(h, rows);
  b->ForceStable();
  // Headings start at columns 1, 24 and 47.
  EXPECT_EQ(h.Text(2, 1, 50), "C1                     C2                     C3  ");
  // End goes to the last column on screen, not to column 10.
  b->End();
  b->ForceStable();
  EXPECT_EQ(b->ColumnPos(), 3);
  b->Right();
  b->ForceStable();
  EXPECT_EQ(b->ColumnPos(), 4);
  // Right past the screen scrolls by one column, so C2 is leftmost and column 4 sits at column 47.
  EXPECT_EQ(h.Text(2, 1, 2), "C2");
  EXPECT_EQ(h.Text(3, 47, 52), "r1c4  ");
  EXPECT_EQ(h.screen().cursor().col, 47);
  b->Home();
  b->ForceStable();
  // Home goes to the first column on screen.
  EXPECT_EQ(b->ColumnPos(), 2);
  b->PanEnd();
  b->ForceStable();
  EXPECT_EQ(b->ColumnPos(), 10);
  // PanEnd shows the last three columns, with the cursor on column 10.
  EXPECT_EQ(h.Text(2, 1, 2), "C8");
  b->PanLeft();
  b->ForceStable();
  EXPECT_EQ(h.Text(2, 1, 2), "C7");
  EXPECT_EQ(b->ColumnPos(), 9) << "the cursor stays on the screen";
  b->PanRight();
  b->PanRight();  // nothing more to the right
  b->ForceStable();
  EXPECT_EQ(h.Text(2, 1, 2), "C8");
  b->PanHome();
  b->ForceStable();
  EXPECT_EQ(b->ColumnPos(), 1);
  EXPECT_EQ(h.Text(2, 1, 2), "C1");
  b->Left();
  b->ForceStable();
  EXPECT_EQ(b->ColumnPos(), 1);
  // Setting the column scrolls it onto the screen as the rightmost of C4 to C6.
  b->ColumnPos(6);
  b->ForceStable();
  EXPECT_EQ(h.Text(2, 47, 48), "C6");
}

TEST(Browser, ColumnWiderThanTheRegionIsCut) {
  HeadlessConsole h;
  Rows rows(5);
  auto b = MakeBrowser(h.console(), 2, 1, 22, 77);
  rows.Attach(*b);
  b->AddColumn(MakeBrowserColumn(
      "WIDE", [&](const std::optional<Value>&) { return Value::Character(std::string(250, 'w')); }));
  b->AddColumn(MakeBrowserColumn("NEXT", rows.NameBlock()));
  b->ForceStable();
  // The 250-character value is cut to the region's 77 columns.
  EXPECT_EQ(h.Text(3, 0, 78), " " + std::string(77, 'w') + " ");
  b->Right();
  b->ForceStable();
  // Column 2 is too wide to share the screen with the wide column, so it stands alone from column
  // 1.
  EXPECT_EQ(h.Text(2, 1, 4), "NEXT");
  EXPECT_EQ(h.Text(3, 1, 2), "N1");
  b->Left();
  b->ForceStable();
  EXPECT_EQ(h.screen().cursor().col, 1);
}

TEST(Browser, MemoValuesNeverReachTheGrid) {
  HeadlessConsole h;
  Rows rows(2);
  auto b = MakeBrowser(h.console(), 2, 1, 22, 77);
  rows.Attach(*b);
  b->AddColumn(
      MakeBrowserColumn("NOTES", [](const std::optional<Value>&) { return Value::Memo("secret\x1b[2J"); }));
  b->ForceStable();
  // A memo cell shows "<Memo>" instead of its text, so the escape characters in the value are
  // never written.
  EXPECT_EQ(h.Text(3, 1, 6), "<Memo>");
}

TEST(Browser, HandleEventMovesAndSelectsClickedCell) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  struct Step {
    const char* key;
    long pos;
    int col;
  };
  // Each key's expected source pos and column. C-PgDn and C-PgUp go to the last and first row, End
  // and Home to the last and first column on screen, and C-End and C-Home to the last and first
  // column.
  const std::vector<Step> steps = {
      {"<Down>", 1, 1},    {"<PgDn>", 20, 1},  {"<Up>", 19, 1},   {"<PgUp>", 0, 1},
      {"<C-PgDn>", 99, 1}, {"<C-PgUp>", 0, 1}, {"<Right>", 0, 2}, {"<Left>", 0, 1},
      {"<End>", 0, 2},     {"<Home>", 0, 1},   {"<C-End>", 0, 2}, {"<C-Home>", 0, 1},
  };
  for (const Step& step : steps) {
    h.Type(step.key);
    EXPECT_TRUE(HandleBrowserEvent(*b, h.console().WaitEvent()));
    b->ForceStable();
    EXPECT_EQ(rows.pos, step.pos) << step.key;
    EXPECT_EQ(b->ColumnPos(), step.col) << step.key;
  }
  for (const char* key : {"<F7>", "<Enter>"}) {
    h.Type(key);
    // Keys with no browser action return false, leaving them to the caller.
    EXPECT_FALSE(HandleBrowserEvent(*b, h.console().WaitEvent())) << key;
  }
  // A click on row 9, column 14: the fifth data row, second column.
  EXPECT_TRUE(HandleBrowserEvent(*b, Event{event_code::kMouseLeftDown, 9, 14}));
  b->ForceStable();
  EXPECT_EQ(rows.pos, 5);
  EXPECT_EQ(b->RowPos(), 6);
  EXPECT_EQ(b->ColumnPos(), 2);
  EXPECT_EQ(h.screen().cursor().row, 9);
  // The cursor goes to the start of the cell, not to the clicked column.
  EXPECT_EQ(h.screen().cursor().col, 12);
  // Headings, separators and the frame select nothing.
  EXPECT_FALSE(HandleBrowserEvent(*b, Event{event_code::kMouseLeftDown, 2, 14}));
  // Column 0 lies left of the region, which starts at column 1, and row 24 lies below it.
  EXPECT_FALSE(HandleBrowserEvent(*b, Event{event_code::kMouseLeftDown, 9, 0}));
  EXPECT_FALSE(HandleBrowserEvent(*b, Event{event_code::kMouseLeftDown, 24, 14}));
  b->ForceStable();
  EXPECT_EQ(rows.pos, 5);
}

TEST(Browser, ClickBelowTheLastRowDoesNothing) {
  HeadlessConsole h;
  Rows rows(3);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // The three rows occupy screen rows 4 to 6, so row 10 is below the data.
  EXPECT_FALSE(HandleBrowserEvent(*b, Event{event_code::kMouseLeftDown, 10, 3}));
  EXPECT_TRUE(HandleBrowserEvent(*b, Event{event_code::kMouseLeftDown, 6, 3}));
  b->ForceStable();
  EXPECT_EQ(rows.pos, 2);
}

TEST(Browser, StableBrowserWritesNothing) {
  HeadlessConsole h;
  Rows rows(100);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  h.console().Write(4, 1, "XX");
  h.console().SetPos(0, 0);
  b->ForceStable();
  EXPECT_EQ(h.Text(4, 1, 2), "XX") << "nothing redrawn";
  EXPECT_EQ(h.screen().cursor().row, 4) << "but the cursor is put back on the cell";
}

TEST(Browser, LookChangesRedrawTheFrame) {
  HeadlessConsole h;
  Rows rows(10);
  auto b = MainGrid(h, rows);
  b->ForceStable();
  // Look fields changed on a stable browser are picked up by the next ForceStable, and a
  // one-character heading separator fills the whole line.
  b->column_separator = " | ";
  b->heading_separator = "-";
  b->ForceStable();
  EXPECT_EQ(h.Text(3, 1, 19), "-------------------");
  EXPECT_EQ(h.Text(4, 1, 19), "N1       |       1 ");
}

}  // namespace
}  // namespace quillon
