#include "find/column_match.h"

#include <cctype>

#include "platform/base/value.h"
#include "platform/engine/dbf_field_codec.h"

namespace quillon {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::array<unsigned char, 256> UpperTable(CodePage page) {
  std::array<unsigned char, 256> table;
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = static_cast<unsigned char>(byte);
    // A UTF-8 byte above ASCII is part of a sequence, not a letter of its own.
    if (page.is_utf8() && byte >= 0x80) continue;
    std::string upper = UpperBytes(std::string(1, static_cast<char>(byte)), page);
    if (upper.size() == 1) table[byte] = static_cast<unsigned char>(upper[0]);
  }
  return table;
}

bool HasHighByte(std::string_view bytes) {
  unsigned char any = 0;
  for (char c : bytes) any |= static_cast<unsigned char>(c);
  return (any & 0x80) != 0;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Runs of d, m and y in a date format are filled from their right end with
// the day, month and year digits, as the date text is made; the digits are
// those stored, so each place of the text can be taken from a stored byte.
std::vector<int> DatePlan(std::string_view format) {
  std::vector<int> plan(format.size(), -1);
  for (size_t i = 0; i < format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (c != 'd' && c != 'm' && c != 'y') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < format.size() && std::tolower(static_cast<unsigned char>(format[end])) == c) ++end;
    // The part's digits in "YYYYMMDD": first and one past the last.
    const int first = c == 'y' ? 0 : c == 'm' ? 4 : 6;
    int digit = c == 'y' ? 4 : c == 'm' ? 6 : 8;
    for (size_t k = end; k > i; --k) plan[k - 1] = --digit >= first ? digit : -2;
    i = end;
  }
  return plan;
}

}  // namespace

bool IsStandardNumberText(std::string_view bytes, int decimals) {
  size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] == ' ') ++pos;
  bool negative = pos < bytes.size() && bytes[pos] == '-';
  if (negative) ++pos;
  const size_t digits_from = pos;
  bool nonzero = false;
  while (pos < bytes.size() && IsDigit(bytes[pos])) nonzero |= bytes[pos++] != '0';
  if (pos == digits_from) return false;
  if (decimals > 0) {
    if (pos >= bytes.size() || bytes[pos] != '.') return false;
    ++pos;
    if (bytes.size() - pos != static_cast<size_t>(decimals)) return false;
    for (; pos < bytes.size(); ++pos) {
      if (!IsDigit(bytes[pos])) return false;
      nonzero |= bytes[pos] != '0';
    }
  }
  return pos == bytes.size() && (nonzero || !negative);
}

ColumnMatch::ColumnMatch(const FieldInfo& field, char type, std::string_view text, CodePage page,
                         std::string date_format)
    : field_(field),
      type_(type),
      page_(page),
      date_format_(std::move(date_format)),
      text_(UpperBytes(text, page)),
      upper_(UpperTable(page)),
      date_plan_(DatePlan(date_format_)) {}

std::string ColumnMatch::ComparisonText(std::string_view bytes) const {
  switch (type_) {
    case 'N':
      if (IsStandardNumberText(bytes, field_.decimals)) return std::string(bytes);
      return NumberText(DecodeFieldValue(field_, bytes));
    case 'D':
      return DecodeFieldValue(field_, bytes).date.Format(date_format_);
    default:
      return UpperBytes(DecodeFieldValue(field_, bytes).text, page_);
  }
}

bool ColumnMatch::Matches(std::string_view record) {
  std::string_view bytes =
      record.substr(static_cast<size_t>(field_.offset), static_cast<size_t>(field_.length));
  switch (type_) {
    case 'N':
      if (IsStandardNumberText(bytes, field_.decimals)) return bytes.find(text_) != std::string_view::npos;
      return ComparisonText(bytes).find(text_) != std::string::npos;
    case 'D':
      return DateMatches(bytes);
    default:
      if (page_.is_utf8() && HasHighByte(bytes))
        return ComparisonText(bytes).find(text_) != std::string::npos;
      return CharacterMatches(bytes);
  }
}

// The text's first byte is looked for through the upper-case table, and the
// rest compared in place: no copy of the field is made.
bool ColumnMatch::CharacterMatches(std::string_view bytes) const {
  const size_t n = text_.size();
  if (n == 0) return true;
  if (n > bytes.size()) return false;
  const auto* field = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* text = reinterpret_cast<const unsigned char*>(text_.data());
  const unsigned char first = text[0];
  const size_t last_start = bytes.size() - n;
  for (size_t i = 0; i <= last_start; ++i) {
    if (upper_[field[i]] != first) continue;
    size_t k = 1;
    while (k < n && upper_[field[i + k]] == text[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

bool ColumnMatch::DateTextOf(std::string_view bytes, std::string& text) const {
  if (bytes.size() != 8) return false;
  for (char c : bytes)
    if (!IsDigit(c)) return false;
  auto number = [&bytes](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (bytes[i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  text.assign(date_format_);
  for (size_t i = 0; i < date_plan_.size(); ++i) {
    if (date_plan_[i] >= 0) text[i] = bytes[static_cast<size_t>(date_plan_[i])];
    if (date_plan_[i] == -2) text[i] = '0';
  }
  return true;
}

bool ColumnMatch::DateMatches(std::string_view bytes) {
  if (!DateTextOf(bytes, date_text_)) date_text_ = ComparisonText(bytes);
  return date_text_.find(text_) != std::string::npos;
}

}  // namespace quillon
