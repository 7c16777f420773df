/*
 * Centres text in a width counted in code points by padding both sides.
 */
#include "screens/centre_text.h"

namespace quillon {
namespace {

int CharCount(std::string_view utf8) {
  int count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

std::string CentreText(std::string_view utf8, int width, std::string_view fill_char) {
  int spare = width - CharCount(utf8);
  if (spare <= 0) return std::string(utf8);
  // Width 10 and "abc": spare 7, three fills before and four after.
  return Repeat(fill_char, spare / 2) + std::string(utf8) + Repeat(fill_char, spare - spare / 2);
}

}  // namespace quillon
