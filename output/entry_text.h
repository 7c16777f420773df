// Texts as entries and forms hold them: padded with blanks to their width.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// True for an empty text or one of blanks only.
bool IsBlankText(std::string_view text);
// The text without its leading and trailing blanks.
std::string TrimmedText(std::string_view text);

}  // namespace quillon
