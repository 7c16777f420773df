#include "find/column_match.h"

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
      upper_(UpperTable(page)) {}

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
      if (page_.is_utf8() && HasHighByte(bytes)) return ComparisonText(bytes).find(text_) != std::string::npos;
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

bool ColumnMatch::DateMatches(std::string_view bytes) {
  if (bytes != last_date_bytes_) {
    last_date_bytes_.assign(bytes);
    last_date_text_ = ComparisonText(bytes);
  }
  return last_date_text_.find(text_) != std::string::npos;
}

}  // namespace quillon
