#include "platform/console/terminal_renderer.h"

#include "platform/base/code_page.h"

namespace quillon {
namespace {

// The toolkit numbers colours blue 1, green 2, red 4 (as the PC did); ANSI
// numbers them red 1, green 2, blue 4.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(int value, std::string& out) {
  char digits[12];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (length > 0) out += digits[--length];
}

}  // namespace

void TerminalRenderer::Invalidate() { valid_ = false; }

void TerminalRenderer::AppendColour(Colour colour, std::string& out) {
  out += "\x1b[";
  AppendNumber((colour.foreground & 8 ? 90 : 30) + kAnsiOf[colour.foreground & 7], out);
  out += ';';
  AppendNumber((colour.background & 8 ? 100 : 40) + kAnsiOf[colour.background & 7], out);
  out += 'm';
}

void TerminalRenderer::MoveTo(int row, int col, std::string& out) {
  if (row == term_row_ && col == term_col_) return;
  out += "\x1b[";
  AppendNumber(row + 1, out);
  if (col > 0) {
    out += ';';
    AppendNumber(col + 1, out);
  }
  out += 'H';
  term_row_ = row, term_col_ = col;
}

// A short stretch of unchanged cells in the colour in force costs fewer
// bytes written again than a cursor move over it.
bool TerminalRenderer::SkipByRewriting(int row, int col, std::string& out) {
  constexpr int kMaxGap = 4;
  if (row != term_row_ || term_col_ < 0 || col <= term_col_ || col - term_col_ > kMaxGap || !colour_known_) {
    return false;
  }
  std::string gap;
  for (int c = term_col_; c < col; ++c) {
    const Cell& cell = shown_.at(row, c);
    if (cell.glyph == 0 || !(cell.colour == term_colour_)) return false;
    AppendUtf8(gap, cell.glyph);
  }
  // "ESC [ row ; col H"
  size_t move_cost = 4 + std::to_string(row + 1).size() + std::to_string(col + 1).size();
  if (gap.size() >= move_cost) return false;
  out += gap;
  term_col_ = col;
  return true;
}

void TerminalRenderer::Render(const CellGrid& screen, const CursorState& cursor, std::string& out) {
  size_t start = out.size();
  bool full = !valid_ || shown_.rows() != screen.rows() || shown_.cols() != screen.cols();
  if (full) {
    // Every cell is written: clearing the screen first would be shorter, but
    // some terminals (tmux after a resize) scroll a cleared alternate screen
    // into the normal one.
    out += "\x1b[?25l";
    colour_known_ = false;
    term_row_ = -1, term_col_ = -1;
    shown_ = CellGrid(screen.rows(), screen.cols(), Cell{0, Colour{}});  // glyph 0: unknown
    shown_shape_ = 0;
    valid_ = true;
  }
  bool hid_cursor = shown_shape_ == 0;
  for (int row = 0; row < screen.rows(); ++row) {
    for (int col = 0; col < screen.cols(); ++col) {
      const Cell& want = screen.at(row, col);
      Cell& have = shown_.at(row, col);
      if (want == have) continue;
      if (!hid_cursor) {
        // Hide the cursor while cells change so it does not flicker across.
        out += "\x1b[?25l";
        hid_cursor = true;
        shown_shape_ = 0;
      }
      if (!SkipByRewriting(row, col, out)) MoveTo(row, col, out);
      if (!colour_known_ || !(want.colour == term_colour_)) {
        AppendColour(want.colour, out);
        term_colour_ = want.colour, colour_known_ = true;
      }
      AppendUtf8(out, PrintableGlyph(want.glyph));
      have = want;
      // Without auto-wrap the cursor stays on the last column.
      if (term_col_ < screen.cols() - 1)
        ++term_col_;
      else
        term_col_ = -1;
    }
  }
  bool changed = out.size() != start;
  int shape = cursor.shape;
  if (shape != 0 && (changed || cursor.row != term_row_ || cursor.col != term_col_)) {
    MoveTo(cursor.row, cursor.col, out);
  }
  if (shape != shown_shape_) {
    if (shape == 0) {
      out += "\x1b[?25l";
    } else {
      if (cursor_shapes_)
        out += shape == 2 ? "\x1b[6 q" : "\x1b[0 q";  // insert: a bar; normal: the user's own
      out += "\x1b[?25h";
    }
    shown_shape_ = shape;
  }
}

}  // namespace quillon
