#include "platform/console/colour.h"

#include <cctype>

#include "platform/base/blank_text.h"

namespace quillon {
namespace {

constexpr const char* kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// One side of a pair: colour letters combine (B 1, G 2, R 4; W is all three,
// N none), "+" brightens; "*" is handled by the caller. Letters it does not
// know add nothing, so an unknown letter reads as black.
uint8_t ParseSide(std::string_view side, bool& plus, bool& star) {
  uint8_t value = 0;
  for (char raw : side) {
    switch (std::toupper(static_cast<unsigned char>(raw))) {
      case 'B':
        value |= 1;
        break;
      case 'G':
        value |= 2;
        break;
      case 'R':
        value |= 4;
        break;
      case 'W':
        value |= 7;
        break;
      case '+':
        plus = true;
        break;
      case '*':
        star = true;
        break;
      default:
        break;  // N, blanks, U, I, X and anything else
    }
  }
  return value;
}

Colour ParsePair(std::string_view pair) {
  size_t slash = pair.find('/');
  std::string_view fg_text = pair.substr(0, slash);
  std::string_view bg_text = slash == std::string_view::npos ? std::string_view() : pair.substr(slash + 1);
  bool plus = false, star = false;
  uint8_t fg = ParseSide(fg_text, plus, star);
  bool bg_plus = false;
  uint8_t bg = ParseSide(bg_text, bg_plus, star);
  // "+" brightens the foreground and "*" the background wherever they stand.
  if (plus || bg_plus) fg |= 8;
  if (star) bg |= 8;
  return Colour{fg, bg};
}

}  // namespace

ColourSetting ParseColourSetting(std::string_view text, const ColourSetting& current) {
  ColourSetting colours = current;
  size_t start = 0;
  for (int index = 0; index < ColourSetting::kPairs && start <= text.size(); ++index) {
    size_t comma = text.find(',', start);
    std::string_view pair =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (!IsBlankText(pair)) colours.pairs[index] = ParsePair(pair);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return colours;
}

std::string ColourPairText(Colour colour) {
  std::string text = kLetters[colour.foreground & 7];
  if (colour.foreground & 8) text += '+';
  text += '/';
  text += kLetters[colour.background & 7];
  if (colour.background & 8) text += '*';
  return text;
}

std::string ColourSettingText(const ColourSetting& colours) {
  std::string text;
  for (int i = 0; i < ColourSetting::kPairs; ++i) {
    if (i > 0) text += ',';
    text += ColourPairText(colours.pairs[i]);
  }
  return text;
}

}  // namespace quillon
