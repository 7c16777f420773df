/*
 * Shows wrapped text read-only and lets the user scroll it until Esc. MemoView wraps the text once
 * into a WrappedText, then loops: it redraws every row of the region between DispBegin and
 * DispEnd, waits for a key, moves the first shown line and clamps it so the view never runs past
 * the last page. The cursor is hidden on entry, and its shape is put back on Esc.
 */
#include "platform/console/memo_view.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/console/text_wrap.h"

namespace quillon {

void MemoView(Console& console, int top, int left, int bottom, int right, std::string_view text) {
  if (bottom < top || right < left) return;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const CodePage page = console.text_code_page();
  // The lines are found again as they are shown: a long memo costs about its
  // own size, not a string per line.
  const WrappedText lines(text, width, page);
  // The count is capped at INT_MAX so that the int arithmetic below cannot overflow on a huge
  // memo.
  const int line_count = static_cast<int>(std::min<size_t>(lines.line_count(), INT_MAX));
  const int last_first = std::max(line_count - height, 0);
  const std::string blank_line(static_cast<size_t>(width), ' ');
  const int saved_shape = console.SetCursor(0);

  int first = 0;
  for (;;) {
    console.DispBegin();
    for (int row = 0; row < height; ++row) {
      const int line = first + row;
      console.WriteBytes(
          top + row, left,
          line < line_count ? PadToWidth(lines.Line(static_cast<size_t>(line)), width, page) : blank_line);
    }
    console.DispEnd();
    const Key key = console.WaitKey();
    if (key.Is(KeyName::kEsc)) {
      console.SetCursor(saved_shape);
      return;
    }
    if (key.Is(KeyName::kUp)) {
      first -= 1;
    } else if (key.Is(KeyName::kDown)) {
      first += 1;
    } else if (key.Is(KeyName::kPgUp)) {
      first -= height;
    } else if (key.Is(KeyName::kPgDn)) {
      first += height;
    } else if (key.Is(KeyName::kHome) || key == CtrlKey(KeyName::kHome)) {
      first = 0;
    } else if (key.Is(KeyName::kEnd) || key == CtrlKey(KeyName::kEnd)) {
      first = last_first;
    }
    // Clamping after every key keeps first in 0..last_first, so Up at the top or PgDn past the end
    // leaves the view where it is.
    first = std::clamp(first, 0, last_first);
  }
}

}  // namespace quillon
