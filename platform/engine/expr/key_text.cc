/*
 * Builds the fixed-length key bytes an index stores for a value, so that byte-by-byte key order
 * matches value order. NtxKeyText picks a text for each type, with NumericKey handling numbers,
 * then pads with blanks or cuts to key_size. NaturalKeySize gives the length of a value's own key
 * text.
 */
#include "platform/engine/expr/key_text.h"

#include <algorithm>

namespace quillon {
namespace {

std::string NumericKey(const Value& number, int key_size, int decimals) {
  std::string text = NumberText(number, key_size, decimals);
  if (text.find('*') != std::string::npos) return text;
  bool negative = text.find('-') != std::string::npos;
  for (char& c : text) {
    if (c == ' ' || c == '-') c = '0';
  }
  if (negative) {
    for (char& c : text) {
      // '0' becomes 0x2C and '9' becomes 0x23, both below '0'. Negatives therefore sort before
      // positives, with larger magnitudes first.
      if (c >= '0' && c <= '9') c = static_cast<char>(0x5C - c);
    }
  }
  return text;
}

}  // namespace

std::string NtxKeyText(const Value& value, int key_size, int decimals) {
  key_size = std::max(key_size, 0);
  std::string key;
  switch (value.type) {
    case ValueType::kCharacter:
    case ValueType::kMemo:
      key = value.text;
      break;
    case ValueType::kNumeric:
      // With a zero key size, a number gives an empty key before any formatting is done.
      if (key_size == 0) return "";
      key = NumericKey(value, key_size, std::clamp(decimals, 0, key_size));
      break;
    case ValueType::kDate:
      key = value.date.Dtos();
      break;
    case ValueType::kLogical:
      key.assign(1, value.logical ? 'T' : 'F');
      break;
    case ValueType::kUndefined:
      break;
  }
  key.resize(key_size, ' ');
  return key;
}

int NaturalKeySize(const Value& value) {
  switch (value.type) {
    case ValueType::kCharacter:
    case ValueType::kMemo:
      return static_cast<int>(value.text.size());
    case ValueType::kNumeric:
      return static_cast<int>(NumberText(value).size());
    case ValueType::kDate:
      return 8;
    case ValueType::kLogical:
      return 1;
    case ValueType::kUndefined:
      break;
  }
  return 0;
}

}  // namespace quillon
