/*
 * Formats a value as text through a TRANSFORM picture. SplitPicture separates the "@" function
 * letters from the template. Transform then goes by the value's type: text through
 * TextThroughTemplate, numbers through NumberThroughPicture (which uses NumberThroughTemplate when
 * a template is given), dates by the settings' format, and logicals as one letter. Upper case from
 * "@!" is applied last, to every type.
 */
#include "platform/engine/expr/picture.h"

#include <cmath>

#include "platform/engine/expr/text_util.h"

namespace quillon::expr {
namespace {

// Flags set by the letters after "@".
struct PictureFunctions {
  bool upper = false;
  bool left_align = false;
  bool blank_zero = false;
  bool parentheses = false;
};


// '*' and '$' take digits just as '9' and '#' do; they also fill the leading blanks.
bool IsDigitPlace(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

// Splits "@fn template" into its functions and its template.
PictureFunctions SplitPicture(std::string_view picture, std::string_view& template_text) {
  PictureFunctions functions;
  template_text = picture;
  // Without a leading "@", the whole picture is the template.
  if (picture.empty() || picture[0] != '@') return functions;
  size_t end = picture.find(' ');
  // "@Z 9,999.99" gives the letters "Z" and the template "9,999.99", while "@!" alone leaves the
  // template empty.
  std::string_view letters = picture.substr(1, end == std::string_view::npos ? picture.size() - 1 : end - 1);
  template_text = end == std::string_view::npos ? std::string_view() : picture.substr(end + 1);
  for (char c : letters) {
    switch (AsciiUpper(c)) {
      case '!': functions.upper = true; break;
      case 'B': functions.left_align = true; break;
      case 'Z': functions.blank_zero = true; break;
      case '(': functions.parentheses = true; break;
      default: break;  // "@D" and unknown letters: nothing to do here
    }
  }
  return functions;
}

std::string TextThroughTemplate(std::string_view text, std::string_view template_text) {
  std::string out;
  size_t next = 0;
  for (char t : template_text) {
    // Each placeholder takes the next character, or a blank once the text runs out, and extra text
    // is cut. "(999)" on "12" gives "(12 )".
    if (t == '!' || t == '9' || t == '#' || t == 'A' || t == 'N' || t == 'X' || t == 'L' || t == 'Y') {
      char c = next < text.size() ? text[next] : ' ';
      ++next;
      out += t == '!' ? AsciiUpper(c) : c;
    } else {
      out += t;
    }
  }
  return out;
}

std::string NumberThroughTemplate(double number, std::string_view template_text) {
  // Overflow is asterisks as wide as the whole template.
  const std::string overflow(template_text.size(), '*');
  size_t point = template_text.find('.');
  std::string_view int_template = template_text.substr(0, point);
  std::string_view frac_template =
      point == std::string_view::npos ? std::string_view() : template_text.substr(point + 1);
  int decimals = 0;
  // The decimals are the digit places after the point: "9,999.99" gives 2.
  for (char c : frac_template) decimals += IsDigitPlace(c) ? 1 : 0;
  if (!std::isfinite(number) || std::fabs(number) >= 1e18) return overflow;

  // Formats the magnitude only; the sign is placed separately.
  std::string digits = NumberText(std::fabs(number), 40, decimals);
  digits.erase(0, digits.find_first_not_of(' '));
  size_t digits_point = digits.find('.');
  std::string int_digits = digits.substr(0, digits_point);
  std::string frac_digits = digits_point == std::string::npos ? "" : digits.substr(digits_point + 1);
  // A minus is shown only when a nonzero digit shows, so -0.001 at two decimals prints no minus.
  bool negative = number < 0 && digits.find_first_of("123456789") != std::string::npos;

  // The integer part, filled from the right.
  std::string int_out(int_template);
  size_t remaining = int_digits.size();
  size_t leftmost_digit = int_out.size();
  // Fills from the right; a comma stays only while digits remain to its left. Through "9,999",
  // 1234 gives "1,234" and 12 gives "   12".
  for (size_t i = int_out.size(); i > 0; --i) {
    char t = int_template[i - 1];
    if (IsDigitPlace(t)) {
      if (remaining > 0) {
        int_out[i - 1] = int_digits[--remaining];
        leftmost_digit = i - 1;
      } else {
        int_out[i - 1] = ' ';
      }
    } else if (t == ',') {
      int_out[i - 1] = remaining > 0 ? ',' : ' ';
    }
  }
  if (remaining > 0) return overflow;
  if (negative) {
    // The minus needs a blank place left of the leftmost digit, so -123 through "999" overflows.
    if (leftmost_digit == 0 || int_out[leftmost_digit - 1] != ' ') return overflow;
    int_out[leftmost_digit - 1] = '-';
  }
  // '*' or '$' at the front of the template fills the leading blanks up to the first non-blank, so
  // 5 through "$$$9" gives "$$$5".
  char fill = int_template.empty() ? ' ' : int_template.front();
  if (fill == '*' || fill == '$') {
    for (char& c : int_out) {
      if (c != ' ') break;
      c = fill;
    }
  }
  if (point == std::string_view::npos) return int_out;

  std::string frac_out(frac_template);
  size_t next = 0;
  for (char& c : frac_out) {
    // Digit places after the available fraction digits get '0'.
    if (IsDigitPlace(c)) c = next < frac_digits.size() ? frac_digits[next++] : '0';
  }
  return int_out + "." + frac_out;
}

std::string NumberThroughPicture(const Value& value, std::string_view template_text,
                                 const PictureFunctions& functions) {
  // With "@(", the magnitude is formatted and then put in parentheses.
  bool wrap = functions.parentheses && value.number < 0;
  double shown = wrap ? -value.number : value.number;
  std::string text = template_text.empty() ? NumberText(shown, value.width, value.decimals)
                                           : NumberThroughTemplate(shown, template_text);
  // Blanks of the same width as the formatted text.
  if (functions.blank_zero && value.number == 0) return std::string(text.size(), ' ');
  if (functions.left_align) {
    size_t blanks = text.find_first_not_of(' ');
    // Leading blanks move to the end, so the width is kept.
    if (blanks != std::string::npos) text = text.substr(blanks) + std::string(blanks, ' ');
  }
  if (!wrap) return text;
  std::string wrapped(1, '(');
  // Leading blanks are dropped inside the parentheses: -5 through "999" gives "(5)".
  size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos) wrapped.append(text, first);
  wrapped += ')';
  return wrapped;
}

}  // namespace

std::string Transform(const Value& value, std::string_view picture, const ExprSettings& settings) {
  std::string_view template_text;
  PictureFunctions functions = SplitPicture(picture, template_text);
  std::string out;
  switch (value.type) {
    case ValueType::kCharacter:
    case ValueType::kMemo:
      // Text with no template comes out unchanged.
      out = template_text.empty() ? value.text : TextThroughTemplate(value.text, template_text);
      break;
    case ValueType::kNumeric: out = NumberThroughPicture(value, template_text, functions); break;
    // Dates ignore the template and always use the settings' date format.
    case ValueType::kDate: out = value.date.Format(settings.date_format); break;
    case ValueType::kLogical:
      if (!template_text.empty() && AsciiUpper(template_text.front()) == 'Y') {
        out.assign(1, value.logical ? 'Y' : 'N');
      } else {
        out.assign(1, value.logical ? 'T' : 'F');
      }
      break;
    // An undefined value gives empty text.
    case ValueType::kUndefined: break;
  }
  if (functions.upper) {
    for (char& c : out) c = AsciiUpper(c);
  }
  return out;
}

}  // namespace quillon::expr
