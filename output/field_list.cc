/*
 * Turns the typed list into names by making each comma a line break and reading the wrapped lines
 * back one at a time. Example: "NAME, CITY" becomes "NAME" and "CITY".
 */
#include "output/field_list.h"

#include "platform/base/blank_text.h"
#include "platform/console/text_wrap.h"

namespace quillon {
namespace {

constexpr int kNameWidth = 12;

}  // namespace

std::vector<std::string> SplitFieldList(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() * 2);
  for (char c : text) {
    if (c == ',') {
      lines += "\r\n";
    } else {
      lines += c;
    }
  }
  std::vector<std::string> names;
  const int count = WrapLineCount(lines, kNameWidth);
  for (int n = 1; n <= count; ++n) names.push_back(TrimmedText(WrapLine(lines, kNameWidth, n)));
  return names;
}

}  // namespace quillon
