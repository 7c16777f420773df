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

// `line` padded with blanks (or cut) to exactly `width` columns.
std::string PadToWidth(std::string_view line, int width, CodePage page = {});

}  // namespace quillon
