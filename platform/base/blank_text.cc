/*
 * Blank-padded texts: detects texts made only of blanks and trims leading and trailing blanks,
 * leaving tabs and other whitespace in place.
 */
#include "platform/base/blank_text.h"

namespace quillon {

bool IsBlankText(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string TrimmedText(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace quillon
