// Memo viewer: a long text shown read-only in a region of the screen, wrapped
// to the region's width, scrolled by the user until Esc.
#pragma once

#include <string_view>

#include "platform/console/console_core.h"

namespace quillon {

// Shows `text` (bytes in the console's text code page, wrapped as
// text_wrap.h says: CR LF ends a line, soft breaks join, other control bytes
// show as glyphs) in the region top..bottom, left..right in the standard
// colour. Up/Down scroll a line, PgUp/PgDn a region's height, Home and
// Ctrl+Home go to the start, End and Ctrl+End to the end; Esc returns. The
// cursor is hidden meanwhile and its shape put back.
void MemoView(Console& console, int top, int left, int bottom, int right, std::string_view text);

}  // namespace quillon
