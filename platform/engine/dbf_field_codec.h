// The bytes of one field inside a record and the typed value they hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/engine/field_info.h"
#include "platform/engine/table_version.h"

namespace quillon {

// The value of a field from its bytes (exactly field.length of them):
// character text at full width (trailing NULs read as blanks), numbers
// exactly as their digits, with the field's width and decimals (blank or
// unreadable text reads as 0), dates (blank, zeros or an impossible date
// read as the empty date), logicals (T t Y y are true); the binary types of
// later versions as the numbers and texts BinaryFieldText gives. Number and date
// text that is no value of its type is kept in the value's `stored_text`,
// and so is a number whose text at the field's decimals would not fit.
// A memo field gives an empty memo: its text lives in the memo file. A
// foreign type gives its raw bytes as character.
Value DecodeFieldValue(const FieldInfo& field, std::string_view bytes);

// The bytes that store `value` in a field of any type but memo; fails for a
// value of the wrong type, a foreign field type or a malformed field width.
// Numbers too wide for the field are stored as asterisks.
Result<std::string> EncodeFieldValue(const FieldInfo& field, const Value& value);

// The value of a field read from the whole record, which knows what the
// field bytes alone do not: a Visual FoxPro null (blank, see NullValue)
// and the length of a V field shorter than its width.
Value DecodeRecordField(const FieldInfo& field, std::string_view record);
// Whether the record's _NullFlags say the field is null.
bool IsNull(const FieldInfo& field, std::string_view record);

// A new record: active, every field blank.
std::string BlankRecord(size_t record_length);
// The same for a layout of a later version: binary fields (and Visual
// FoxPro's memo pointers and null flags, bytes no field covers) zero, and
// every field that may be null flagged null.
std::string BlankRecordOf(const std::vector<FieldInfo>& fields, size_t record_length, TableVersion version);

inline constexpr char kActiveMark = ' ';
inline constexpr char kDeletedMark = '*';

}  // namespace quillon
