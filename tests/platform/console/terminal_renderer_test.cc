/*
 * Checks TerminalRenderer by feeding its output to MiniTerminal, a small interpreter of the escape
 * sequences the renderer sends, and comparing the resulting screen and cursor with the grid.
 * Render appends the bytes that bring the terminal from the last frame it rendered to the new
 * grid. So tests call it in sequence and apply each output in turn. Invalidate, or a grid of a new
 * size, makes the next frame whole.
 */
#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/base/code_page.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

// A small terminal: enough of the sequences the renderer sends (cursor
// position, SGR colours, cursor visibility and shape, UTF-8 text, no
// auto-wrap) to check that its screen ends up as the grid.
class MiniTerminal {
 public:
  // Every cell starts as '?', so any cell the renderer never writes fails the comparison with the
  // grid.
  MiniTerminal(int rows, int cols) : screen_(rows, cols, Cell{U'?', Colour{}}) {}

  void Apply(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
      if (bytes[pos] == '\x1b') {
        ASSERT_LT(pos + 1, bytes.size());
        ASSERT_EQ(bytes[pos + 1], '[');
        size_t end = pos + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        Csi(bytes.substr(pos + 2, end - pos - 2), bytes[end]);
        pos = end + 1;
        continue;
      }
      ASSERT_GE(static_cast<unsigned char>(bytes[pos]), 0x20) << "control byte sent as text";
      size_t length = 1;
      unsigned char lead = static_cast<unsigned char>(bytes[pos]);
      // The lead byte gives the UTF-8 length: 0xC0 and up takes two bytes, 0xE0 three, 0xF0 four.
      // Each piece must decode to exactly one glyph.
      if (lead >= 0xF0)
        length = 4;
      else if (lead >= 0xE0)
        length = 3;
      else if (lead >= 0xC0)
        length = 2;
      std::u32string glyph = Utf8ToGlyphs(bytes.substr(pos, length));
      ASSERT_EQ(glyph.size(), 1u);
      ASSERT_TRUE(screen_.contains(row_, col_)) << row_ << "," << col_;
      screen_.at(row_, col_) = Cell{glyph[0], colour_};
      // Writing in the last column leaves the cursor there, as on a terminal without auto-wrap.
      if (col_ < screen_.cols() - 1) ++col_;  // no auto-wrap
      pos += length;
    }
  }

  const CellGrid& screen() const { return screen_; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  int shape() const { return shape_; }

 private:
  void Csi(std::string_view params, char final) {
    std::vector<int> p;
    int value = 0;
    bool any = false;
    for (char c : params) {
      // Empty parameters count as 0, so "\x1b[;5H" gives {0, 5}.
      if (c >= '0' && c <= '9') value = value * 10 + (c - '0'), any = true;
      if (c == ';') p.push_back(any ? value : 0), value = 0, any = false;
    }
    p.push_back(any ? value : 0);
    if (final == 'H') {
      // Positions are 1-based, with 0 or a missing value taken as 1: "\x1b[4;5H" puts the cursor
      // on row 3, column 4.
      row_ = std::max(p[0], 1) - 1;
      col_ = p.size() > 1 ? std::max(p[1], 1) - 1 : 0;
    } else if (final == 'm') {
      for (int code : p) {
        static constexpr uint8_t kPcOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        // The code minus its base indexes kPcOf, and the 90s and 100s add 8. The "\x1b[34;41m"
        // checked at the end of the file gives kPcOf[4] and kPcOf[1], back to Colour{1, 4}.
        if (code >= 30 && code <= 37) colour_.foreground = kPcOf[code - 30];
        if (code >= 90 && code <= 97) colour_.foreground = kPcOf[code - 90] | 8;
        if (code >= 40 && code <= 47) colour_.background = kPcOf[code - 40];
        if (code >= 100 && code <= 107) colour_.background = kPcOf[code - 100] | 8;
      }
    } else if (final == 'h' || final == 'l') {
      if (params == "?25") visible_ = final == 'h';
    } else if (final == 'q') {
      shape_ = p[0];
    } else if (final == 'J') {
      for (int r = 0; r < screen_.rows(); ++r)
        for (int c = 0; c < screen_.cols(); ++c) screen_.at(r, c) = Cell{U' ', colour_};
    } else {
      // Any other final byte fails the test, so the renderer may send only the sequences handled
      // above.
      ADD_FAILURE() << "unexpected sequence " << params << final;
    }
  }

  CellGrid screen_;
  int row_ = 0, col_ = 0;
  Colour colour_;
  bool visible_ = true;
  int shape_ = 0;
};

TEST(TerminalRendererTest, FirstFrameDrawsAllAndAnUnchangedScreenCostsNothing) {
  CellGrid grid(3, 5, Cell{U' ', Colour{7, 1}});
  grid.at(1, 2) = Cell{U'╔', Colour{14, 1}};
  TerminalRenderer renderer;
  MiniTerminal terminal(3, 5);
  std::string out;
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  terminal.Apply(out);
  EXPECT_EQ(terminal.screen(), grid);
  EXPECT_FALSE(terminal.cursor_visible());
  std::string again;
  renderer.Render(grid, CursorState{0, 0, 0}, again);
  // An unchanged grid and cursor produce no bytes at all.
  EXPECT_EQ(again, "");
}

TEST(TerminalRendererTest, OnlyChangedCellsAreSent) {
  CellGrid grid(25, 80, Cell{U' ', Colour{7, 0}});
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  grid.at(10, 40) = Cell{U'x', Colour{7, 0}};
  out.clear();
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  // Positions go out 1-based, so cell (10, 40) is "\x1b[11;41H"; the colour is already in force,
  // so no SGR is sent.
  EXPECT_EQ(out, "\x1b[11;41Hx");
  grid.at(10, 41) = Cell{U'y', Colour{14, 1}};
  out.clear();
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  EXPECT_EQ(out, "\x1b[93;44my");  // the cursor is already there
  // A short unchanged stretch in the colour in force is written again
  // rather than jumped over.
  grid.at(10, 42) = Cell{U'-', Colour{14, 1}};
  grid.at(10, 43) = Cell{U'.', Colour{14, 1}};
  out.clear();
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  EXPECT_EQ(out, "-.");
  grid.at(10, 42) = Cell{U'+', Colour{14, 1}};
  grid.at(10, 44) = Cell{U'z', Colour{14, 1}};
  out.clear();
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  // The cursor was left after column 43 by the last frame, so it moves back to column 42 (43 in
  // 1-based). It then rewrites the unchanged "." rather than jumping again to 44.
  EXPECT_EQ(out, "\x1b[11;43H+.z");
}

TEST(TerminalRendererTest, CursorPlaceVisibilityAndShape) {
  CellGrid grid(2, 4);
  TerminalRenderer renderer;
  MiniTerminal terminal(2, 4);
  std::string out;
  // CursorState holds row, column and shape. Shape 2 shows the cursor and the terminal receives
  // shape 6, shape 1 gives 0, and shape 0 only hides it.
  renderer.Render(grid, CursorState{1, 2, 2}, out);
  terminal.Apply(out);
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.shape(), 6);
  EXPECT_EQ(terminal.row(), 1);
  EXPECT_EQ(terminal.col(), 2);
  out.clear();
  renderer.Render(grid, CursorState{0, 1, 1}, out);
  terminal.Apply(out);
  EXPECT_EQ(terminal.shape(), 0);
  EXPECT_EQ(terminal.col(), 1);
  out.clear();
  renderer.Render(grid, CursorState{0, 1, 0}, out);
  EXPECT_EQ(out, "\x1b[?25l");
  // A renderer built with false sends no shape sequence, the one ending in " q".
  TerminalRenderer linux_console(false);
  out.clear();
  linux_console.Render(grid, CursorState{0, 0, 2}, out);
  EXPECT_EQ(out.find(" q"), std::string::npos);
}

TEST(TerminalRendererTest, InvalidateAndResizeRedrawEverything) {
  CellGrid grid(2, 3, Cell{U'a', Colour{}});
  TerminalRenderer renderer;
  std::string out;
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  // After Invalidate, a fresh '?'-filled terminal still ends up matching, so every cell was sent;
  // a grid of another size likewise gets a whole frame.
  renderer.Invalidate();
  MiniTerminal terminal(2, 3);
  out.clear();
  renderer.Render(grid, CursorState{0, 0, 0}, out);
  terminal.Apply(out);
  EXPECT_EQ(terminal.screen(), grid);
  CellGrid bigger(3, 4, Cell{U'b', Colour{2, 0}});
  MiniTerminal big_terminal(3, 4);
  out.clear();
  renderer.Render(bigger, CursorState{0, 0, 0}, out);
  big_terminal.Apply(out);
  EXPECT_EQ(big_terminal.screen(), bigger);
}

// Random screens one after another: the terminal always ends up showing the
// grid, whatever the renderer chose to send.
TEST(TerminalRendererTest, RandomChangesKeepTheTerminalInStep) {
  std::mt19937 random(testing::TestSeed(20240229));
  const char32_t glyphs[] = {U' ', U'a', U'Z', U'é', U'│', U'═', U'█', U'Ж'};
  CellGrid grid(6, 9);
  TerminalRenderer renderer;
  MiniTerminal terminal(6, 9);
  for (int round = 0; round < 200; ++round) {
    // Up to 19 cells change per round, with multi-byte glyphs and all 16 colours each way. The
    // cursor position is compared only when its shape makes it visible.
    const int changes = static_cast<int>(random() % 20);
    for (int i = 0; i < changes; ++i) {
      Cell& cell = grid.at(static_cast<int>(random() % 6), static_cast<int>(random() % 9));
      cell.glyph = glyphs[random() % 8];
      cell.colour = Colour{static_cast<uint8_t>(random() % 16), static_cast<uint8_t>(random() % 16)};
    }
    CursorState cursor{static_cast<int>(random() % 6), static_cast<int>(random() % 9),
                       static_cast<int>(random() % 3)};
    std::string out;
    renderer.Render(grid, cursor, out);
    terminal.Apply(out);
    ASSERT_EQ(terminal.screen(), grid) << "round " << round;
    ASSERT_EQ(terminal.cursor_visible(), cursor.shape != 0);
    if (cursor.shape != 0) {
      ASSERT_EQ(terminal.row(), cursor.row);
      ASSERT_EQ(terminal.col(), cursor.col);
    }
  }
}

TEST(TerminalRendererTest, ColoursInTheTerminalsNumbering) {
  std::string out;
  TerminalRenderer::AppendColour(Colour{1, 4}, out);  // blue on red
  EXPECT_EQ(out, "\x1b[34;41m");
  out.clear();
  TerminalRenderer::AppendColour(Colour{14, 11}, out);  // yellow on bright cyan
  EXPECT_EQ(out, "\x1b[93;106m");
}

}  // namespace
}  // namespace quillon
