/*
 * Turns the bytes of binary-stored fields into values and display text. Integer, double and
 * currency bytes become numeric Values at fixed widths; date-time bytes become "YYYY-MM-DD
 * HH:MM:SS"; general and picture fields become a marker; a null field becomes blanks at its shown
 * width. Unsigned gathers the bytes in either order, IntegerOf and DoubleOf undo the sortable
 * form, and NumberOfText and DoubleValue build the numeric Value, keeping the text itself when the
 * number does not fit. ShownWidth and LongestValueText give widths that match what the decoders
 * produce.
 */
#include "platform/engine/binary_field_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/base/date.h"

namespace quillon {
namespace {

// Shown widths of decoded numbers; a 4-byte integer reaches down to -2147483648, which is eleven
// characters.
constexpr int kIntegerWidth = 11;
constexpr int kDoubleWidth = 20;
constexpr int kCurrencyWidth = 20;
// A Y field counts ten-thousandths, so its text always has four decimals.
constexpr int kCurrencyDecimals = 4;
// "-2.2250738585072014e-308": a sign, 17 digits, the point and an exponent.
constexpr size_t kLongestDoubleText = 24;
// "-922337203685477.5808": the lowest 64-bit count of ten-thousandths.
constexpr size_t kLongestCurrencyText = 21;

// Reads up to eight bytes as an unsigned number: big-endian takes bytes[0] as the most
// significant, otherwise the last byte is. For example, {0x01, 0x02} gives 0x0102 big-endian and
// 0x0201 little-endian.
uint64_t Unsigned(std::string_view bytes, bool big_endian) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const size_t at = big_endian ? i : bytes.size() - 1 - i;
    value = value << 8 | static_cast<unsigned char>(bytes[at]);
  }
  return value;
}

// dBase 7's sortable form: big-endian, the sign bit turned over for
// integers; for doubles all bits turned over when negative, else only the
// sign bit.
int64_t IntegerOf(const FieldInfo& field, std::string_view bytes) {
  uint64_t raw = Unsigned(bytes, field.sortable_binary);
  const unsigned bits = static_cast<unsigned>(bytes.size() * 8);
  if (field.sortable_binary) raw ^= uint64_t{1} << (bits - 1);
  // Fills the bits above a short value when its top bit is set: four bytes 0xFFFFFFFF become -1. A
  // sortable 0x80000001 first loses its top bit and gives 1.
  if (bits < 64 && (raw >> (bits - 1)) != 0) raw |= ~uint64_t{0} << bits;  // sign extension
  return static_cast<int64_t>(raw);
}

double DoubleOf(const FieldInfo& field, std::string_view bytes) {
  uint64_t raw = Unsigned(bytes, field.sortable_binary);
  // Stored with the top bit set means the value was not negative, so only that bit is cleared;
  // otherwise every bit is inverted back. For example, 1.0 (0x3FF0...) is stored as 0xBFF0... and
  // comes back as 0x3FF0....
  if (field.sortable_binary) raw = (raw >> 63) != 0 ? raw ^ (uint64_t{1} << 63) : ~raw;
  double value = 0;
  // The 64 bits are read as the double they encode.
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

// Decimals are the digits after the point, so "12.3456" keeps 4. When the text does not parse, the
// value is zero with no decimals.
Value NumberOfText(std::string_view text, int width) {
  const size_t point = text.find('.');
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
  if (auto exact = Decimal::Parse(text)) {
    Value value = Value::Numeric(*exact, width, decimals);
    // When NumberTextFits rejects the value, the text itself is kept as stored_text, so the digits
    // are shown as decoded.
    if (!NumberTextFits(value)) value.stored_text = std::string(text);
    return value;
  }
  return Value::Numeric(Decimal(), width, 0);
}

Value DoubleValue(double number) {
  char text[400];
  // Fixed notation first; on failure `fixed` is left empty and the general form is used.
  auto [end, error] = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
  std::string_view fixed(text, error == std::errc() ? static_cast<size_t>(end - text) : 0);
  // For example, 1e30 takes 31 characters in fixed notation, more than the 20 of the width, so its
  // text becomes "1e+30"; 0.1 stays "0.1" with one decimal.
  if (fixed.empty() || fixed.size() > static_cast<size_t>(kDoubleWidth)) {
    // Too long to show in full: the shortest text that reads back as it.
    auto [general_end, general_error] = std::to_chars(text, text + sizeof text, number);
    Value value = Value::Numeric(number, kDoubleWidth, 0);
    if (general_error == std::errc()) value.stored_text.assign(text, general_end);
    return value;
  }
  return NumberOfText(fixed, kDoubleWidth);
}

std::string TwoDigits(int n) {
  // The last two decimal digits: 7 gives "07", 123 gives "23".
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

Value DecodeBinaryNumber(const FieldInfo& field, std::string_view bytes) {
  switch (field.type) {
    case FieldType::kInteger:
      // A field whose byte count is not the type's falls through to zero at the shown width.
      if (bytes.size() != 4) break;
      return Value::Numeric(*Decimal::Parse(std::to_string(IntegerOf(field, bytes))), kIntegerWidth, 0);
    case FieldType::kDouble:
      if (bytes.size() != 8) break;
      return DoubleValue(DoubleOf(field, bytes));
    case FieldType::kCurrency: {
      if (bytes.size() != 8) break;
      const int64_t units = IntegerOf(field, bytes);
      // The magnitude is taken in unsigned arithmetic, so the lowest 64-bit value does not
      // overflow when negated.
      const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
      std::string digits = std::to_string(magnitude);
      // Left zeros give at least one digit before the point. For example, -5 becomes "5", then
      // "00005", then "0.0005", and finally "-0.0005"; 123456 becomes "12.3456".
      if (digits.size() <= kCurrencyDecimals) digits.insert(0, kCurrencyDecimals + 1 - digits.size(), '0');
      digits.insert(digits.size() - kCurrencyDecimals, ".");
      return NumberOfText((units < 0 ? "-" : "") + digits, kCurrencyWidth);
    }
    default:
      break;
  }
  return Value::Numeric(Decimal(), ShownWidth(field), 0);
}

std::string DateTimeText(const FieldInfo& field, std::string_view bytes) {
  const auto blank = [] { return std::string(kDateTimeWidth, ' '); };
  if (bytes.size() != 8) return blank();
  const bool big_endian = field.sortable_binary;
  // The first four bytes are a day number and the next four are milliseconds into that day.
  const auto day = static_cast<int64_t>(Unsigned(bytes.substr(0, 4), big_endian));
  const uint64_t milliseconds = Unsigned(bytes.substr(4, 4), big_endian);
  const Date date = Date::FromDayNumber(day);
  if (date.empty()) return blank();
  // Rounds to the nearest second and wraps at a day, so 23:59:59.5 shows 00:00:00 on the same
  // date. For example, 45296000 ms is 45296 s, which gives 12:34:56.
  const uint64_t seconds = (milliseconds + 500) / 1000 % 86400;
  std::string year = std::to_string(date.year());
  // Years below 1000 are padded, so 987 becomes "0987".
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return year + "-" + TwoDigits(date.month()) + "-" + TwoDigits(date.day()) + " " +
         TwoDigits(static_cast<int>(seconds / 3600)) + ":" + TwoDigits(static_cast<int>(seconds / 60 % 60)) +
         ":" + TwoDigits(static_cast<int>(seconds % 60));
}

std::string BinaryMarker(const FieldInfo& field) {
  // The type letter matches in either case; any letter other than G or P gets "<Binary>".
  switch (TypeLetter(field)) {
    case 'G':
    case 'g':
      return "<General>";
    case 'P':
    case 'p':
      return "<Picture>";
    default:
      return "<Binary>";
  }
}

Value NullValue(const FieldInfo& field) {
  switch (field.type) {
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency: {
      // Numbers keep a zero value, but their stored text is all blanks, so they show as empty.
      Value value = Value::Numeric(Decimal(), ShownWidth(field), 0);
      value.stored_text.assign(static_cast<size_t>(ShownWidth(field)), ' ');
      return value;
    }
    case FieldType::kDate:
      return Value::OfDate(Date());
    case FieldType::kLogical: {
      Value value = Value::Logical(false);
      value.stored_text = " ";
      return value;
    }
    case FieldType::kMemo:
      return Value::Memo("");
    case FieldType::kCharacter:
    case FieldType::kDateTime:
    case FieldType::kVarChar:
    case FieldType::kBinary:
    case FieldType::kUnknown:
      break;
  }
  // Character, date-time, binary and unknown fields get blanks at ShownWidth; for date-time that
  // is 19.
  return Value::Character(std::string(static_cast<size_t>(ShownWidth(field)), ' '));
}

bool IsStoredBinary(FieldType type) {
  switch (type) {
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
    case FieldType::kBinary:
      return true;
    case FieldType::kCharacter:
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kDate:
    case FieldType::kLogical:
    case FieldType::kMemo:
    case FieldType::kVarChar:
    case FieldType::kUnknown:
      break;
  }
  return false;
}

std::string ValueTextOf(const Value& value) {
  return value.type == ValueType::kNumeric ? ShownNumberText(value) : value.text;
}

int ShownWidth(const FieldInfo& field) {
  switch (field.type) {
    case FieldType::kInteger:
      return kIntegerWidth;
    case FieldType::kDouble:
      return kDoubleWidth;
    case FieldType::kCurrency:
      return kCurrencyWidth;
    case FieldType::kDateTime:
      return static_cast<int>(kDateTimeWidth);
    case FieldType::kBinary:
      // The width of the marker text, since the stored bytes themselves are never shown.
      return static_cast<int>(BinaryMarker(field).size());
    case FieldType::kCharacter:
    case FieldType::kNumeric:
    case FieldType::kFloat:
    case FieldType::kDate:
    case FieldType::kLogical:
    case FieldType::kMemo:
    case FieldType::kVarChar:
    case FieldType::kUnknown:
      break;
  }
  return field.length;
}

size_t LongestValueText(const FieldInfo& field) {
  // A negative field length counts as 0. A double then gets 24 and a currency 21, because their
  // fallback text can be longer than their width.
  const size_t shown = static_cast<size_t>(std::max(0, ShownWidth(field)));
  switch (field.type) {
    case FieldType::kDouble:
      return std::max(shown, kLongestDoubleText);
    case FieldType::kCurrency:
      return std::max(shown, kLongestCurrencyText);
    default:
      return shown;
  }
}

}  // namespace quillon
