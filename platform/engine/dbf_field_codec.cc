/*
 * Converts between one field's stored bytes and a typed Value, and builds the blank records a new
 * row starts from. DecodeRecordField is the entry that sees the whole record. It checks the
 * field's _NullFlags bit first, then trims a V field to the length held in its last byte, and
 * otherwise hands the field's bytes to DecodeFieldValue, which dispatches on the field type.
 * EncodeFieldValue goes the other way for the editable types, giving the field's bytes or an
 * InvalidArgument status. BlankRecordOf starts from an all-blank record and, by table version,
 * zeroes and flags bytes.
 */
#include "platform/engine/dbf_field_codec.h"

#include <charconv>
#include <cstring>

#include "platform/engine/binary_field_text.h"
#include "platform/engine/logical_field.h"

namespace quillon {
namespace {

// Only spaces and NULs count as blank, and an empty view is blank too. The explicit length 2 keeps
// the NUL in the set; a plain C string would stop before it.
bool IsBlank(std::string_view bytes) {
  return bytes.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// A number field's value: its digits exactly; blank text is zero at the
// field's places, and text that is no number reads as zero with its bytes
// kept to be shown.
Value DecodeNumber(const FieldInfo& field, std::string_view bytes) {
  if (std::optional<Decimal> number = Decimal::Parse(bytes)) {
    Value value = Value::Numeric(*number, field.length, field.decimals);
    // A writer that keeps fewer decimals than the field declares may fill
    // its width with the whole part ("-1234567.8" in a field of width 10
    // with 2 decimals): the declared form has no room, the stored one has.
    if (!NumberTextFits(value)) value.stored_text = std::string(bytes);
    return value;
  }
  // Unreadable text reads as zero rounded to the field's decimals. Blank bytes leave stored_text
  // empty, so only non-blank text keeps its bytes to be shown.
  Value zero = Value::Numeric(Decimal().Rounded(field.decimals), field.length, field.decimals);
  if (!IsBlank(bytes)) zero.stored_text = std::string(bytes);
  return zero;
}

Value DecodeDate(std::string_view bytes) {
  // Some writers make date fields wider than 8 and pad them.
  std::string_view date_bytes = bytes;
  // A width-10 field holding eight digits and two blanks is cut to those eight digits. If bytes
  // past the eighth are not blank, the whole field goes to FromDtos.
  if (date_bytes.size() > 8 && IsBlank(date_bytes.substr(8))) date_bytes = date_bytes.substr(0, 8);
  if (std::optional<Date> date = Date::FromDtos(date_bytes)) return Value::OfDate(*date);
  Value empty = Value::OfDate(Date());
  // All-blank or all-zero bytes such as "00000000" give the plain empty date. Other text that is
  // no date keeps its full bytes, not the cut ones.
  if (!IsBlank(bytes) && bytes.find_first_not_of('0') != std::string_view::npos)
    empty.stored_text = std::string(bytes);
  return empty;
}

// Whether the record's flag at `byte` and `mask` (of _NullFlags) is set; a
// flag the record is too short to hold is not.
bool FlagIsSet(std::string_view record, int byte, uint8_t mask) {
  // A zero mask means the field has no flag bit.
  if (mask == 0 || static_cast<size_t>(byte) >= record.size()) return false;
  return (static_cast<uint8_t>(record[static_cast<size_t>(byte)]) & mask) != 0;
}

}  // namespace

Value DecodeFieldValue(const FieldInfo& field, std::string_view bytes) {
  switch (field.type) {
    case FieldType::kNumeric:
      return DecodeNumber(field, bytes);
    case FieldType::kDate:
      return DecodeDate(bytes);
    case FieldType::kLogical:
      return Value::Logical(StoredLogicalIsTrue(bytes));
    case FieldType::kMemo:
      // The record holds no memo text, so the value starts empty.
      return Value::Memo("");
    case FieldType::kFloat:
      return DecodeNumber(field, bytes);
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
      return DecodeBinaryNumber(field, bytes);
    case FieldType::kDateTime:
      return Value::Character(DateTimeText(field, bytes));
    case FieldType::kBinary:
      return Value::Character(BinaryMarker(field));
    case FieldType::kVarChar:
    case FieldType::kCharacter:
    case FieldType::kUnknown:
      break;
  }
  // Text, and the raw bytes of a type this engine does not read.
  std::string text(bytes);
  // Only trailing NULs become blanks ("AB\0\0" gives "AB  "); NULs inside the text stay.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '\0'; --i) text[i - 1] = ' ';
  return Value::Character(std::move(text));
}

Result<std::string> EncodeFieldValue(const FieldInfo& field, const Value& value) {
  auto wrong_type = [&] {
    return Status::InvalidArgument("field " + field.name + " of type " + std::string(1, TypeLetter(field)) +
                                   " cannot hold a value of type " + std::string(1, value.type_letter()));
  };
  auto wrong_width = [&] {
    return Status::InvalidArgument("field " + field.name + " has an unusable width of " +
                                   std::to_string(field.length));
  };
  switch (field.type) {
    case FieldType::kFloat:
    case FieldType::kNumeric: {
      if (value.type != ValueType::kNumeric) return wrong_type();
      if (field.length < 1) return wrong_width();
      std::string text = NumberText(value, field.length, field.decimals);
      // Any number text whose size differs from the width becomes that many asterisks, e.g. 12345
      // in a width-4 field gives "****".
      if (static_cast<int>(text.size()) != field.length) text.assign(static_cast<size_t>(field.length), '*');
      return text;
    }
    case FieldType::kCharacter: {
      // A memo value may be stored in a character field; its text is cut or blank-padded to the
      // field's width.
      if (value.type != ValueType::kCharacter && value.type != ValueType::kMemo) return wrong_type();
      std::string bytes = value.text.substr(0, static_cast<size_t>(field.length));
      bytes.resize(static_cast<size_t>(field.length), ' ');
      return bytes;
    }
    case FieldType::kDate: {
      if (value.type != ValueType::kDate) return wrong_type();
      if (field.length != 8) return wrong_width();
      return value.date.Dtos();
    }
    case FieldType::kLogical: {
      if (value.type != ValueType::kLogical) return wrong_type();
      if (field.length < 1) return wrong_width();
      // The letter goes in the first byte and blanks fill the rest.
      std::string bytes(static_cast<size_t>(field.length), ' ');
      bytes[0] = value.logical ? 'T' : 'F';
      return bytes;
    }
    // Every type listed here falls through to the "cannot be edited" error below.
    case FieldType::kMemo:  // written through the memo file
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
    case FieldType::kVarChar:
    case FieldType::kBinary:
    case FieldType::kUnknown:
      break;
  }
  return Status::InvalidArgument("field " + field.name + " of type " + std::string(1, TypeLetter(field)) +
                                 " cannot be edited");
}

std::string BlankRecord(size_t record_length) { return std::string(record_length, ' '); }

std::string BlankRecordOf(const std::vector<FieldInfo>& fields, size_t record_length, TableVersion version) {
  std::string blank = BlankRecord(record_length);
  // Other versions keep the plain all-blank record.
  if (version != TableVersion::kVisualFoxPro && version != TableVersion::kDbase7) return blank;
  auto within = [&](int offset, int length) {
    // Offset 0 is the deletion mark, so no field may start there. The sum check keeps each replace
    // inside the record.
    return offset >= 1 && length >= 0 &&
           static_cast<size_t>(offset) + static_cast<size_t>(length) <= record_length;
  };
  if (version == TableVersion::kVisualFoxPro) {
    std::string covered(record_length, '\0');
    // The deletion mark counts as covered so it stays a blank. Bytes no field covers, such as
    // _NullFlags, are zeroed next.
    covered[0] = 1;
    for (const FieldInfo& f : fields) {
      if (within(f.offset, f.length))
        covered.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.length),
                        static_cast<size_t>(f.length), 1);
    }
    // This zeroing must come before the null flags are set below, or it would wipe them.
    for (size_t i = 0; i < record_length; ++i) {
      if (covered[i] == 0) blank[i] = '\0';
    }
  }
  for (const FieldInfo& f : fields) {
    if (!within(f.offset, f.length)) continue;
    // Binary-stored fields and Visual FoxPro's 4-byte memo or binary pointers start zeroed rather
    // than blank.
    if (IsStoredBinary(f.type) || f.binary_pointer)
      blank.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.length),
                    static_cast<size_t>(f.length), '\0');
    // OR keeps the other fields' bits that share this flag byte.
    if (f.null_mask != 0 && static_cast<size_t>(f.null_byte) < record_length)
      blank[static_cast<size_t>(f.null_byte)] =
          static_cast<char>(blank[static_cast<size_t>(f.null_byte)] | f.null_mask);
  }
  return blank;
}

bool IsNull(const FieldInfo& field, std::string_view record) {
  return FlagIsSet(record, field.null_byte, field.null_mask);
}

Value DecodeRecordField(const FieldInfo& field, std::string_view record) {
  std::string_view bytes;
  // A field starting past the record's end reads as empty bytes; substr cuts a field that runs
  // past the end.
  if (static_cast<size_t>(field.offset) < record.size())
    bytes = record.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.length));
  // A null field never reaches the type decoding.
  if (IsNull(field, record)) return NullValue(field);
  if (field.type == FieldType::kVarChar && !bytes.empty() &&
      FlagIsSet(record, field.varlength_byte, field.varlength_mask)) {
    // The value's length is in the field's last byte; the rest is blank.
    const size_t used = std::min<size_t>(static_cast<uint8_t>(bytes.back()), bytes.size() - 1);
    std::string text(bytes.substr(0, used));
    text.resize(bytes.size(), ' ');
    return Value::Character(std::move(text));
  }
  return DecodeFieldValue(field, bytes);
}

}  // namespace quillon
