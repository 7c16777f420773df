// Centring a text in a width, as dialog titles and help lines are laid out:
// half of the spare width, rounded down, goes before the text and the rest
// after it, filled with blanks or the fill character given.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// Widths count characters (UTF-8 code points), not bytes. A text wider than
// the width is returned unchanged.
std::string CentreText(std::string_view utf8, int width, std::string_view fill_char = " ");

}  // namespace quillon
