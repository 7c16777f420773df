/*
 * Reads picture strings, an optional "@" block of function letters followed by a template, into a
 * Picture, and formats values through it for display. FormatValue chooses by the value's type.
 * Character and memo text pass through the character template and the upper-case and scroll
 * functions, using the context's code page. Numbers go through NumberThroughPicture for
 * parentheses, the digit template, zero blanking and left alignment. Dates use the context's date
 * format, and logicals give T/F or Y/N. Stored text on a numeric value replaces the formatting;
 * for dates and logicals it is padded to the formatted width.
 */
#include "platform/base/picture.h"

#include <cctype>
#include <cmath>
#include <optional>

namespace quillon {
namespace {

// These places receive a number's digits; "*" and "$" also act as the leading fill when they start
// the template.
bool IsDigitPlace(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

std::string LogicalText(bool value, const Picture& picture) {
  // Any Y or y anywhere in the template switches the output to Y/N.
  bool yes_no = picture.template_text.find_first_of("Yy") != std::string::npos;
  if (yes_no) return value ? "Y" : "N";
  return value ? "T" : "F";
}

std::string Upper(std::string_view text, const std::optional<CodePage>& page) {
  // Without a code page, only ASCII a-z are raised to upper case.
  if (page) return UpperBytes(text, *page);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool IsUtf8(const std::optional<CodePage>& page) { return page && page->is_utf8(); }

// A text through a character template: each place takes the next character,
// "!" in upper case; literals are inserted.
std::string ApplyTextTemplate(std::string_view text, std::string_view template_text,
                              const std::optional<CodePage>& page) {
  std::string out;
  size_t next = 0;
  for (char place : template_text) {
    if (!Picture::IsPlace(place)) {
      out += place;
      continue;
    }
    // Places past the end of the text take a blank, and text beyond the last place is dropped:
    // "ab" through "!!-!" gives "AB- ".
    std::string_view piece = next < text.size() ? text.substr(next, 1) : std::string_view(" ");
    if (IsUtf8(page) && next < text.size()) {
      // Keep a whole UTF-8 sequence in one place.
      size_t end = next + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      piece = text.substr(next, end - next);
    }
    next += piece.size();
    out += place == '!' ? Upper(piece, page) : std::string(piece);
  }
  return out;
}

// The first `width` characters of a text (UTF-8 sequences count as one).
std::string Leftmost(std::string_view text, int width, const std::optional<CodePage>& page) {
  // A single-byte page counts bytes. UTF-8 counts a lead byte together with its continuation bytes
  // as one character.
  if (!IsUtf8(page)) return std::string(text.substr(0, static_cast<size_t>(width)));
  size_t pos = 0;
  for (int count = 0; pos < text.size() && count < width; ++count) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(text.substr(0, pos));
}

// The leading blanks moved to the end ("@B").
std::string BlanksToTheEnd(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  // "  5" becomes "5  "; text that is all blanks is returned unchanged.
  return first == std::string::npos ? text : text.substr(first) + std::string(first, ' ');
}

// "(5)" for -5 shown as "  5" ("@(").
std::string InParentheses(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  std::string out = "(";
  // Leading blanks are dropped, so the result is the digits plus the two parentheses.
  if (first != std::string::npos) out.append(text, first);
  out += ')';
  return out;
}

// The value with its sign turned over, exact when it is.
Value Negated(const Value& value) {
  Value negated = value;
  negated.number = -value.number;
  if (value.exact) negated.exact = value.exact->Negated();
  return negated;
}

bool IsNegative(const Value& value) { return value.exact ? value.exact->negative() : value.number < 0; }
bool IsZero(const Value& value) { return value.exact ? value.exact->is_zero() : value.number == 0; }

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string NumberThroughPicture(const Value& value, const Picture& picture) {
  // With "@(", a negative value is formatted as its magnitude and then wrapped, so the template
  // never has to hold a minus sign.
  bool wrapped = picture.parentheses && IsNegative(value);
  const Value shown = wrapped ? Negated(value) : value;
  // "@9" sets plain_number, which sets the template aside and uses the number's standard text
  // instead.
  std::string text = picture.has_template() && !picture.plain_number
                         ? FormatNumberTemplate(shown, picture.template_text)
                         : NumberText(shown);
  // Zero is tested on the original value, and the blanks keep the width of the formatted text.
  if (picture.zero_blank && IsZero(value)) return std::string(text.size(), ' ');
  if (picture.left_align) text = BlanksToTheEnd(text);
  return wrapped ? InParentheses(text) : text;
}

}  // namespace

bool Picture::IsPlace(char template_char) {
  switch (template_char) {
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
  // Function letters are read case-insensitively up to the first blank. Without a leading "@", the
  // whole text is the template.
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
        case '(':
          picture.parentheses = true;
          break;
        case 'S': {
          int width = 0;
          while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            // Accumulation stops once the width reaches 10000, which keeps it below 100000; "@S20"
            // gives 20.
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
    // An "@" block that has no blank after it leaves the template empty.
    if (pos < text.size()) ++pos;  // the blank before the template
    text.remove_prefix(pos);
  }
  picture.template_text = std::string(text);
  return picture;
}

std::string FormatNumberTemplate(double number, std::string_view template_text) {
  return FormatNumberTemplate(Value::Numeric(number), template_text);
}

std::string FormatNumberTemplate(const Value& number, std::string_view template_text) {
  const size_t point = template_text.find('.');
  // Places before the first "." are integer places and all places after it are decimal places, so
  // "999.99" has 3 and 2.
  const size_t int_end = point == std::string_view::npos ? template_text.size() : point;
  int int_places = 0, dec_places = 0;
  for (size_t i = 0; i < template_text.size(); ++i) {
    if (IsDigitPlace(template_text[i])) ++(i < int_end ? int_places : dec_places);
  }
  // A template with no digit places, such as "XXX", is returned unchanged.
  if (int_places + dec_places == 0) return std::string(template_text);

  std::string out(template_text);
  // Every digit place "*", every literal as it stands.
  auto overflow = [&out, template_text] {
    for (size_t i = 0; i < out.size(); ++i) out[i] = IsDigitPlace(template_text[i]) ? '*' : template_text[i];
    return out;
  };
  // The digits as the number's standard text gives them, rounded half away
  // from zero on the decimal digits.
  std::string digits = number.exact                   ? number.exact->Abs().PlainText(dec_places)
                       : std::isfinite(number.number) ? NumberText(std::fabs(number.number), 255, dec_places)
                                                      : "*";
  // A non-finite number gives "*" and so takes the overflow form, as does any asterisk in the
  // number's text.
  if (digits.find('*') != std::string::npos) return overflow();
  digits.erase(0, digits.find_first_not_of(' '));
  size_t digits_point = digits.find('.');
  std::string int_digits = digits.substr(0, digits_point);
  std::string dec_digits = digits_point == std::string::npos ? "" : digits.substr(digits_point + 1);
  // A value whose shown digits are all zero, such as -0.001 at two places, gets no minus sign.
  const bool negative = IsNegative(number) && digits.find_first_of("123456789") != std::string::npos;
  if (int_places == 0) {
    // ".99": only a zero integer part fits.
    if (int_digits != "0") return overflow();
    int_digits.clear();
  }

  // Integer places, from the point leftwards.
  size_t remaining = int_digits.size();
  size_t leftmost_digit = int_end;
  for (size_t i = int_end; i-- > 0;) {
    if (IsDigitPlace(template_text[i])) {
      // Digits are taken from the right. Places beyond the digits turn blank, and literals other
      // than commas keep their template characters.
      out[i] = remaining > 0 ? int_digits[--remaining] : ' ';
      if (out[i] != ' ') leftmost_digit = i;
    } else if (template_text[i] == ',') {
      out[i] = remaining > 0 ? ',' : ' ';  // a separator shows only between digits
    }
  }
  // Leftover digits mean the integer part is too wide: 1234 in "999" gives "***".
  if (remaining > 0) return overflow();
  if (negative) {
    // The sign takes the blank place just before the digits.
    if (leftmost_digit == 0 || out[leftmost_digit - 1] != ' ') return overflow();
    out[leftmost_digit - 1] = '-';
  }
  const char fill = template_text.front();
  // Leading blanks, including any before the sign, become the fill: -5 in "$$$9" gives "$$-5".
  if (fill == '*' || fill == '$') {
    for (size_t i = 0; i < int_end && out[i] == ' '; ++i) out[i] = fill;
  }
  // Decimal places, left to right.
  size_t next = 0;
  for (size_t i = int_end; i < out.size(); ++i) {
    // Missing decimal digits are written as zeros; the point and other literals keep their
    // template characters.
    if (IsDigitPlace(template_text[i])) out[i] = next < dec_digits.size() ? dec_digits[next++] : '0';
  }
  return out;
}

std::string FormatValue(const Value& value, const Picture& picture, const PictureContext& context) {
  std::string text;
  switch (value.type) {
    case ValueType::kUndefined:
      // An undefined value shows as nothing, whatever the picture.
      return std::string();
    case ValueType::kCharacter:
    case ValueType::kMemo:
      text = picture.has_template() ? ApplyTextTemplate(value.text, picture.template_text, context.code_page)
                                    : value.text;
      if (picture.upper) text = Upper(text, context.code_page);
      // Text returns here, so its scroll width counts characters rather than the bytes cut at the
      // end.
      if (picture.scroll_width > 0) text = Leftmost(text, picture.scroll_width, context.code_page);
      return text;
    case ValueType::kNumeric:
      // Stored text, when present, is shown as it is, with no picture applied.
      text = value.stored_text.empty() ? NumberThroughPicture(value, picture) : value.stored_text;
      break;
    case ValueType::kDate:
      text = value.date.Format(context.date_format);
      // Stored bytes that are no date, in the room a date takes, so that a
      // column sized on them still holds the dates after them.
      if (!value.stored_text.empty()) text = Padded(value.stored_text, text.size());
      break;
    case ValueType::kLogical:
      text = LogicalText(value.logical, picture);
      // A null (a later version's field) shows its blank in the letter's room.
      if (!value.stored_text.empty()) text = Padded(value.stored_text, text.size());
      break;
  }
  // For numbers, dates and logicals, the scroll width cuts bytes.
  if (picture.scroll_width > 0) text = text.substr(0, static_cast<size_t>(picture.scroll_width));
  return text;
}

std::string FormatValue(const Value& value, std::string_view picture, const PictureContext& context) {
  // Parses the picture again on every call; the Picture overload lets a caller parse it once.
  return FormatValue(value, ParsePicture(picture), context);
}

}  // namespace quillon
