// Texts padded with blanks to a width, as fields, entries and forms hold them.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// True for an empty text or one of blanks only.
bool IsBlankText(std::string_view text);
// The text without its leading and trailing blanks.
std::string TrimmedText(std::string_view text);

}  // namespace quillon
