/*
 * Turns values into display text through pictures. ParsePicture splits an optional "@" function
 * part from the template and stores both in a Picture. FormatValue then picks a path by value
 * type: text goes through ApplyTextTemplate, upper-casing and Leftmost, while numbers go through
 * FormatNumberTemplate or NumberText. Dates use the context's date format and logicals become
 * single letters. The helpers keep no state between calls.
 */
#include "platform/console/picture.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace quillon {
namespace {

bool IsDigitPlace(char c) { return c == '9' || c == '#'; }

// Any "Y" or "y" anywhere in the template picks the letters Y/N; otherwise, even with an empty
// template, the letters are T/F.
std::string LogicalText(bool value, const Picture& picture) {
  bool yes_no = picture.template_text.find_first_of("Yy") != std::string::npos;
  if (yes_no) return value ? "Y" : "N";
  return value ? "T" : "F";
}

// A text through a character template: each place takes the next character,
// "!" in upper case; literals are inserted.
std::string ApplyTextTemplate(std::string_view text, std::string_view template_text, CodePage page) {
  std::string out;
  size_t next = 0;
  for (char place : template_text) {
    if (!Picture::IsPlace(place)) {
      out += place;
      continue;
    }
    // Once the text runs out, each remaining place gets a blank, so "AAA" applied to "ab" gives
    // "ab ".
    std::string_view piece = next < text.size() ? text.substr(next, 1) : std::string_view(" ");
    // The piece is widened over the continuation bytes (10xxxxxx) that follow, and next moves past
    // all of them.
    if (page.is_utf8() && next < text.size()) {
      // Keep a whole UTF-8 sequence in one place.
      size_t end = next + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      piece = text.substr(next, end - next);
    }
    next += piece.size();
    out += place == '!' ? UpperBytes(piece, page) : std::string(piece);
  }
  return out;
}

// The first `width` characters of a text (UTF-8 sequences count as one).
std::string Leftmost(std::string_view text, int width, CodePage page) {
  // Outside UTF-8 each byte is one character; substr clamps when width is longer than the text.
  if (!page.is_utf8()) return std::string(text.substr(0, static_cast<size_t>(width)));
  size_t pos = 0;
  for (int count = 0; pos < text.size() && count < width; ++count) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(text.substr(0, pos));
}

std::string TrimLeft(std::string text) {
  size_t first = text.find_first_not_of(' ');
  // Leading blanks move to the end so the width is kept: "  12" becomes "12  ".
  return first == std::string::npos ? std::string() : text.substr(first) + std::string(first, ' ');
}

}  // namespace

bool Picture::IsPlace(char c) {
  switch (c) {
    case '9':
    case '#':
    case 'X':
    case 'x':
    case 'A':
    case 'a':
    case 'N':
    case 'n':
    case 'L':
    case 'l':
    case 'Y':
    case 'y':
    case '!':
      return true;
    default:
      return false;
  }
}

Picture ParsePicture(std::string_view text) {
  Picture picture;
  // Without a leading "@" the whole text is the template.
  if (!text.empty() && text[0] == '@') {
    size_t pos = 1;
    while (pos < text.size() && text[pos] != ' ') {
      char function = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
      ++pos;
      switch (function) {
        case '!':
          picture.upper = true;
          break;
        case 'D':
          picture.date = true;
          break;
        case '9':
          picture.plain_number = true;
          break;
        case 'B':
          picture.left_align = true;
          break;
        case 'Z':
          picture.zero_blank = true;
          break;
        case 'S': {
          int width = 0;
          while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            // Digits stop adding once width reaches 10000 but are still consumed, so "@S123456"
            // gives 12345 and the int cannot overflow.
            if (width < 10000) width = width * 10 + (text[pos] - '0');
            ++pos;
          }
          picture.scroll_width = width;
          break;
        }
        default:
          break;  // functions this toolkit does not know are ignored
      }
    }
    // Only one blank is skipped; with no blank, pos is at the end and the template is empty.
    if (pos < text.size()) ++pos;  // the blank before the template
    text.remove_prefix(pos);
  }
  picture.template_text = std::string(text);
  return picture;
}

std::string FormatNumberTemplate(double number, std::string_view template_text) {
  int int_places = 0, dec_places = 0;
  size_t point = template_text.find('.');
  for (size_t i = 0; i < template_text.size(); ++i) {
    if (!IsDigitPlace(template_text[i])) continue;
    (point != std::string_view::npos && i > point ? dec_places : int_places)++;
  }
  // A template with no digit places is returned unchanged.
  if (int_places + dec_places == 0) return std::string(template_text);
  if (!std::isfinite(number)) number = 0;

  char buffer[400];
  // snprintf rounds to the decimal places; the sign is handled separately from the magnitude.
  std::snprintf(buffer, sizeof buffer, "%.*f", dec_places, std::fabs(number));
  std::string digits(buffer);
  std::string int_digits = digits.substr(0, digits.find('.'));
  std::string dec_digits = dec_places > 0 ? digits.substr(digits.find('.') + 1) : std::string();
  // The sign counts only when a nonzero digit survives rounding, so -0.004 through "9.99" shows
  // "0.00".
  bool negative = number < 0 && digits.find_first_not_of("0.") != std::string::npos;
  bool overflow = false;
  if (int_places == 0) {
    // ".99": only a zero integer part fits.
    overflow = int_digits != "0";
    int_digits.clear();
  }
  // The minus sign takes an integer place of its own, so -123 through "999" gives "***".
  overflow = overflow || static_cast<int>(int_digits.size()) + (negative ? 1 : 0) > int_places;

  std::string out(template_text);
  if (overflow) {
    for (char& c : out) {
      if (IsDigitPlace(c)) c = '*';
    }
    return out;
  }
  // Integer places, from the right of the point leftwards.
  size_t int_end = point == std::string_view::npos ? out.size() : point;
  int next = static_cast<int>(int_digits.size()) - 1;
  bool sign_placed = !negative;
  // Right to left, the digits go first, then one "-", then blanks. For example, -5 through "9,999"
  // becomes "   -5", with the comma blanked.
  for (size_t i = int_end; i-- > 0;) {
    char place = out[i];
    if (IsDigitPlace(place)) {
      if (next >= 0) {
        out[i] = int_digits[next--];
      } else if (!sign_placed) {
        out[i] = '-';
        sign_placed = true;
      } else {
        out[i] = ' ';
      }
    } else if (place == ',' && next < 0) {
      out[i] = ' ';  // a separator shows only between digits
    }
  }
  // Decimal places, left to right.
  size_t next_dec = 0;
  for (size_t i = int_end; i < out.size(); ++i) {
    // With no point, int_end is the full length and no place is filled here.
    if (IsDigitPlace(out[i])) out[i] = next_dec < dec_digits.size() ? dec_digits[next_dec++] : '0';
  }
  return out;
}

std::string FormatValue(const Value& value, const Picture& picture, const PictureContext& context) {
  std::string text;
  switch (value.type) {
    case ValueType::kUndefined:
      return std::string();
    case ValueType::kCharacter:
    case ValueType::kMemo:
      text = picture.has_template() ? ApplyTextTemplate(value.text, picture.template_text, context.code_page)
                                    : value.text;
      if (picture.upper) text = UpperBytes(text, context.code_page);
      if (picture.scroll_width > 0) text = Leftmost(text, picture.scroll_width, context.code_page);
      return text;
    case ValueType::kNumeric:
      // The blanks are as wide as the shown zero would be, so columns stay aligned.
      if (picture.zero_blank && value.number == 0) {
        text = picture.has_template() && !picture.plain_number
                   ? std::string(FormatNumberTemplate(0, picture.template_text).size(), ' ')
                   : std::string(NumberText(value).size(), ' ');
      } else if (picture.has_template() && !picture.plain_number) {
        text = FormatNumberTemplate(value.number, picture.template_text);
      } else {
        text = NumberText(value);
      }
      if (picture.left_align) text = TrimLeft(text);
      break;
    case ValueType::kDate:
      text = value.date.Format(context.date_format);
      break;
    case ValueType::kLogical:
      text = LogicalText(value.logical, picture);
      break;
  }
  // Text values have already returned; here the scroll width cuts the bytes of the other types.
  if (picture.scroll_width > 0) text = text.substr(0, static_cast<size_t>(picture.scroll_width));
  return text;
}

std::string FormatValue(const Value& value, std::string_view picture, const PictureContext& context) {
  return FormatValue(value, ParsePicture(picture), context);
}

}  // namespace quillon
