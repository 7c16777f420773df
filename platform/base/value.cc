#include "platform/base/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillon {
namespace {

// Rounds half away from zero at `decimals` places, on the decimal digits of
// the number as it was typed rather than on its binary approximation:
// 7.255 is stored as 7.25499999..., and a person expects 7.26 from it.
// Fifteen significant digits are what a double holds faithfully.
double RoundHalfAway(double number, int decimals) {
  if (number == 0 || !std::isfinite(number)) return number;
  // d.ddddddddddddddde+XX, as "%.14e" writes it (to_chars: no locale, and
  // fast enough for every number of a whole-table page).
  char buffer[32];
  char* end =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number), std::chars_format::scientific, 14).ptr;
  *end = '\0';
  std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
  int exponent = std::atoi(buffer + 17);
  int keep = exponent + 1 + decimals;  // digits before the rounding place
  if (keep >= static_cast<int>(digits.size())) return number;
  if (keep < 0) return 0;
  std::string kept = digits.substr(0, keep);
  if (digits[keep] >= '5') {
    int i = keep - 1;
    for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      kept.insert(kept.begin(), '1');
      ++exponent;
    }
  }
  if (kept.empty()) return 0;
  // kept holds the leading digits of the rounded number, whose first digit
  // stands at 10^exponent.
  std::string text = "0." + kept + "e" + std::to_string(exponent + 1);
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return number < 0 ? -rounded : rounded;
}

// Decimals 0 to 30, a width of at most 255; no width means ten places for
// the whole part, and the decimals after a point.
void ClampNumberShape(int& width, int& decimals) {
  decimals = std::clamp(decimals, 0, 30);
  if (width > 255) width = 255;
  if (width <= 0) width = decimals > 0 ? 10 + decimals + 1 : 10;
}

}  // namespace

Value Value::Character(std::string bytes) {
  Value v;
  v.type = ValueType::kCharacter;
  v.text = std::move(bytes);
  return v;
}

Value Value::Memo(std::string bytes) {
  Value v;
  v.type = ValueType::kMemo;
  v.text = std::move(bytes);
  return v;
}

Value Value::UnreadableMemo() {
  Value v = Memo(std::string());
  v.stored_text = std::string(kUnreadableMemoText);
  return v;
}

Value Value::Numeric(double number, int width, int decimals) {
  Value v;
  v.type = ValueType::kNumeric;
  v.number = number;
  v.width = width;
  v.decimals = decimals;
  return v;
}

Value Value::Numeric(const Decimal& number, int width, int decimals) {
  Value v = Numeric(number.ToDouble(), width, decimals);
  v.exact = number;
  return v;
}

Value Value::OfDate(Date date) {
  Value v;
  v.type = ValueType::kDate;
  v.date = date;
  return v;
}

Value Value::Logical(bool logical) {
  Value v;
  v.type = ValueType::kLogical;
  v.logical = logical;
  return v;
}

bool operator==(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case ValueType::kUndefined:
      return true;
    case ValueType::kCharacter:
      return a.text == b.text;
    case ValueType::kMemo:
      return a.text == b.text && a.stored_text == b.stored_text;
    case ValueType::kNumeric:
      return CompareNumbers(a, b) == 0;
    case ValueType::kDate:
      return a.date == b.date;
    case ValueType::kLogical:
      return a.logical == b.logical;
  }
  return false;
}

std::string NumberText(double number, int width, int decimals) {
  ClampNumberShape(width, decimals);
  if (!std::isfinite(number)) return std::string(width, '*');
  number = RoundHalfAway(number, decimals);
  // The text "%*.*f" gives (exact, correctly rounded), without the
  // locale and format parsing: a whole-table page shows every number.
  char digits[400];
  auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, decimals);
  const int length = static_cast<int>(end - digits);
  if (error != std::errc() || length > width) return std::string(width, '*');
  std::string text(static_cast<size_t>(width - length), ' ');
  text.append(digits, end);
  // "-0.00" reads oddly in a field; a value that rounds to zero is zero.
  if (text.find_first_of("123456789") == std::string::npos) {
    auto minus = text.find('-');
    if (minus != std::string::npos) text[minus] = ' ';
  }
  return text;
}

std::string NumberText(const Value& value) { return NumberText(value, value.width, value.decimals); }

std::string NumberText(const Value& value, int width, int decimals) {
  if (!value.exact) return NumberText(value.number, width, decimals);
  ClampNumberShape(width, decimals);
  return value.exact->Text(width, decimals);
}

bool NumberTextFits(const Value& value) {
  if (!value.exact) return NumberText(value).find('*') == std::string::npos;
  int width = value.width, decimals = value.decimals;
  ClampNumberShape(width, decimals);
  return value.exact->PlainTextSize(decimals) <= static_cast<size_t>(width);
}

std::string ShownNumberText(const Value& value) {
  return value.stored_text.empty() ? NumberText(value) : value.stored_text;
}

int CompareNumbers(const Value& a, const Value& b) {
  if (a.exact && b.exact) return Decimal::Compare(*a.exact, *b.exact);
  return (a.number > b.number) - (a.number < b.number);
}

}  // namespace quillon
