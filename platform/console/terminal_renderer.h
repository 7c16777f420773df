// TerminalRenderer: the bytes that bring a terminal from what it shows to a
// new grid and cursor. It remembers what the terminal shows and sends only
// the difference: changed cells (with a cursor move where a run of changes
// starts and a colour change where the colour differs), the cursor's place,
// visibility and shape. An unchanged screen costs no bytes at all.
//
// Pure: it produces text and does no I/O, so it is tested and measured with
// plain strings. It assumes auto-wrap is off (the terminal back end turns it
// off), so writing the last column never scrolls.
#pragma once

#include <string>

#include "platform/console/backend.h"
#include "platform/console/cell_grid.h"

namespace quillon {

class TerminalRenderer {
 public:
  // Whether DECSCUSR cursor shapes are sent (the Linux console has none).
  explicit TerminalRenderer(bool cursor_shapes = true) : cursor_shapes_(cursor_shapes) {}

  // Forgets what the terminal shows: the next Render clears the screen and
  // writes every cell (after taking over, a resize, a resume).
  void Invalidate();

  // Appends to `out` what brings the terminal to `screen` and `cursor`.
  void Render(const CellGrid& screen, const CursorState& cursor, std::string& out);

  // The SGR sequence of a colour (16 colours, bright as 90-97 / 100-107).
  static void AppendColour(Colour colour, std::string& out);

 private:
  void MoveTo(int row, int col, std::string& out);
  bool SkipByRewriting(int row, int col, std::string& out);

  bool cursor_shapes_;
  bool valid_ = false;  // false: the terminal's content is unknown
  CellGrid shown_;
  // The terminal's own state as far as we set it.
  int term_row_ = -1, term_col_ = -1;
  Colour term_colour_;
  bool colour_known_ = false;
  int shown_shape_ = -1;  // -1: unknown
};

}  // namespace quillon
