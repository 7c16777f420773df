// Text wrap: a text cut into display lines of a fixed width, as the record
// detail view and the memo viewer show it.
//
// Rules: CR LF ends a line; a soft break (0x8D 0x0A, left by editors that
// wrapped a memo) joins its two sides; every other byte is a character of
// the line (control bytes included, which the screen shows as glyphs). A
// line longer than the width is broken after the last blank that still fits,
// the blanks at the break are dropped, and a word longer than the width is
// cut at the width. Tabs are not expanded. Widths count characters: bytes in
// a single-byte code page, whole sequences in UTF-8 (never split).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"

namespace quillon {

// The number of display lines of `text` at `width` columns (at least 1 for a
// non-empty text; 0 for an empty one).
int WrapLineCount(std::string_view text, int width, CodePage page = {});

// Display line `n` (1-based), padded with blanks to `width` columns; beyond
// the last line, `width` blanks.
std::string WrapLine(std::string_view text, int width, int n, CodePage page = {});

// All display lines, unpadded, soft breaks removed.
std::vector<std::string> WrapLines(std::string_view text, int width, CodePage page = {});

// The display line of a text without soft breaks that starts at byte
// `begin`: it ends before byte `end`, and the next one starts at byte
// `next` (the text's size after the last line). Looks at no more of the
// text than the line and the blanks after it.
struct LineBreak {
  size_t end;
  size_t next;
};
LineBreak NextLineBreak(std::string_view text, size_t begin, int width, CodePage page);

// The display lines of a text of any length, without holding them: the
// lines are counted once and each is found again when it is asked for, from
// a mark kept every few lines. Beyond the text itself (which must outlive
// this) it holds a copy only when the text has soft breaks, and a few bytes
// per mark.
class WrappedText {
 public:
  WrappedText(std::string_view text, int width, CodePage page = {});
  size_t line_count() const { return line_count_; }
  // Display line `n` (from 0), unpadded; empty beyond the last.
  std::string Line(size_t n) const;

 private:
  static constexpr size_t kLinesPerMark = 64;
  int width_;
  CodePage page_;
  std::string joined_;  // the text without its soft breaks, when it has any
  std::string_view text_;
  std::vector<size_t> marks_;  // where lines 0, kLinesPerMark, 2 * kLinesPerMark, ... start
  size_t line_count_ = 0;
};

// `line` padded with blanks (or cut) to exactly `width` columns.
std::string PadToWidth(std::string_view line, int width, CodePage page = {});

}  // namespace quillon
