#include "platform/base/value.h"

#include <cmath>
#include <cstdio>

namespace quillon {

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

Value Value::Numeric(double number, int width, int decimals) {
  Value v;
  v.type = ValueType::kNumeric;
  v.number = number;
  v.width = width;
  v.decimals = decimals;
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
    case ValueType::kUndefined: return true;
    case ValueType::kCharacter:
    case ValueType::kMemo: return a.text == b.text;
    case ValueType::kNumeric: return a.number == b.number;
    case ValueType::kDate: return a.date == b.date;
    case ValueType::kLogical: return a.logical == b.logical;
  }
  return false;
}

std::string NumberText(double number, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  if (width > 255) width = 255;
  if (width <= 0) width = decimals > 0 ? 10 + decimals + 1 : 10;
  if (!std::isfinite(number)) return std::string(width, '*');
  char buffer[400];
  int length = std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, number);
  if (length < 0 || length > width) return std::string(width, '*');
  std::string text(buffer, length);
  // "-0.00" reads oddly in a field; a value that rounds to zero is zero.
  if (text.find_first_of("123456789") == std::string::npos) {
    auto minus = text.find('-');
    if (minus != std::string::npos) text[minus] = ' ';
  }
  return text;
}

std::string NumberText(const Value& value) { return NumberText(value.number, value.width, value.decimals); }

}  // namespace quillon
