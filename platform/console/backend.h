// Backend: where the console's screen is shown and its input comes from.
// Two implementations: the real terminal (terminal_backend.h) and a headless
// one for tests (headless_backend.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/status.h"
#include "platform/console/cell_grid.h"
#include "platform/console/colour.h"
#include "platform/console/key.h"

namespace quillon {

struct CursorState {
  int row = 0;
  int col = 0;
  int shape = 1;  // 0 hidden, 1 normal, 2 insert
  bool operator==(const CursorState&) const = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // ---- Line mode: before the screen is taken over --------------------------
  // Writes text (UTF-8, already free of control characters) where the
  // console cursor stands, in a colour; a line break starts a new line.
  virtual void LineText(std::string_view text, Colour colour) = 0;
  virtual void LineBreak() = 0;

  // ---- Full screen ------------------------------------------------------------
  // Takes the screen over (raw input, alternate screen). Fails with a clear
  // message when the screen is smaller than `min_rows` x `min_cols`.
  virtual Status TakeOver(int min_rows, int min_cols) = 0;
  // Gives the screen back exactly as it was before TakeOver.
  virtual void Release() = 0;
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // Shows the grid and the cursor; a real terminal sends only the difference
  // to what it already shows.
  virtual void Present(const CellGrid& screen, const CursorState& cursor) = 0;

  // ---- Input -----------------------------------------------------------------
  // The next input event; waits at most timeout_ms (negative: no limit).
  // Nothing when the time ran out.
  virtual std::optional<InputEvent> ReadInput(int timeout_ms) = 0;
  virtual void SetMouse(bool on, bool report_motion) = 0;

  // ---- Sound -----------------------------------------------------------------
  virtual void Tone(double hertz, double ticks) = 0;
};

}  // namespace quillon
