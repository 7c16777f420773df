/*
 * Searches one field of a raw record for a text anywhere in it, ignoring case. The constructor
 * upper-cases the search text once and builds a one-byte upper-case table for the code page.
 * Matches cuts the field out of the record by offset and length and picks a path by type. Binary
 * fields, and numbers not stored as number text, are searched in their decoded text. Dates are
 * written through stored_date_ into the reused date_text_ buffer. Character bytes are scanned in
 * place through the table unless UTF-8 high bytes call for a full decode. Matches is not const
 * because of that date buffer.
 */
#include "find/column_match.h"

#include "platform/engine/binary_field_text.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/number_field_text.h"

namespace quillon {
namespace {

// Each byte maps to its upper case in the page when that is a single byte; any other byte maps to
// itself.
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
  // The bytes are OR-ed together, so the high bit shows whether any byte is 0x80 or above; an
  // empty view gives false.
  unsigned char any = 0;
  for (char c : bytes) any |= static_cast<unsigned char>(c);
  return (any & 0x80) != 0;
}

}  // namespace

ColumnMatch::ColumnMatch(const FieldInfo& field, char type, std::string_view text, CodePage page,
                         std::string date_format)
    : field_(field),
      type_(type),
      page_(page),
      date_format_(std::move(date_format)),
      text_(UpperBytes(text, page)),
      upper_(UpperTable(page)),
      stored_date_(date_format_) {}

// Here the type comes from type_, not from field_.type. N uses the number's text, D uses the date
// formatted by date_format_, and any other type uses the decoded text in upper case.
std::string ColumnMatch::ComparisonText(std::string_view bytes) const {
  switch (type_) {
    case 'N':
      return NumberFieldText(field_, bytes);
    case 'D':
      return DecodeFieldValue(field_, bytes).date.Format(date_format_);
    default:
      return UpperBytes(DecodeFieldValue(field_, bytes).text, page_);
  }
}

bool ColumnMatch::Matches(std::string_view record) {
  std::string_view bytes =
      record.substr(static_cast<size_t>(field_.offset), static_cast<size_t>(field_.length));
  // Binary bytes are no text: the value's text is what is searched.
  if (IsStoredBinary(field_.type)) return ComparisonText(bytes).find(text_) != std::string::npos;
  switch (type_) {
    case 'N':
      // Bytes already in number-text form for the field's decimals are searched as they stand,
      // with no decode.
      if (IsNumberFieldText(bytes, field_.decimals)) return bytes.find(text_) != std::string_view::npos;
      return ComparisonText(bytes).find(text_) != std::string::npos;
    case 'D':
      return DateMatches(bytes);
    default:
      // The table leaves multi-byte UTF-8 letters unchanged, so such a field is upper-cased whole
      // before the search.
      if (page_.is_utf8() && HasHighByte(bytes))
        return ComparisonText(bytes).find(text_) != std::string::npos;
      return CharacterMatches(bytes);
  }
}

// The text's first byte is looked for through the upper-case table, and the
// rest compared in place: no copy of the field is made.
bool ColumnMatch::CharacterMatches(std::string_view bytes) const {
  const size_t n = text_.size();
  // An empty text matches every field, and a text longer than the field never matches.
  if (n == 0) return true;
  if (n > bytes.size()) return false;
  const auto* field = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* text = reinterpret_cast<const unsigned char*>(text_.data());
  const unsigned char first = text[0];
  // For a 10-byte field and a 3-byte text, the starts tried are 0 to 7.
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
  date_text_.resize(stored_date_.size());
  // Put writes the stored date into the buffer sized to stored_date_; when it fails, the formatted
  // decoded date is searched instead.
  if (!stored_date_.Put(bytes, date_text_.data())) date_text_ = ComparisonText(bytes);
  return date_text_.find(text_) != std::string::npos;
}

}  // namespace quillon
