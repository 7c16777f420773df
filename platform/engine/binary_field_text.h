// The values of the binary field types of later table versions (I, +, B,
// O, Y, T, @, and the marker of G, P, W, Q): numbers exactly as stored,
// dates and times as text, pictures and objects as a marker that never
// shows their bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/value.h"
#include "platform/engine/field_info.h"

namespace quillon {

// Width of a date and time shown as "YYYY-MM-DD HH:MM:SS".
inline constexpr size_t kDateTimeWidth = 19;

// The number a binary field holds (I and +: an integer; B and O: the
// double's shortest exact text; Y: ten-thousandths), or zero when the
// field's width is not the type's.
Value DecodeBinaryNumber(const FieldInfo& field, std::string_view bytes);

// Whether the type's stored bytes are binary (I, B, Y, T, G and kin), so
// that only its decoded value may be shown, searched or written out.
bool IsStoredBinary(FieldType type);

// The text of the value of a field: a number as ShownNumberText gives it,
// other values' text.
std::string ValueTextOf(const Value& value);

// "YYYY-MM-DD HH:MM:SS" of a T or @ field; blanks when it holds no date.
std::string DateTimeText(const FieldInfo& field, std::string_view bytes);

// What stands for the bytes of a G, P, W, Q (or dBase IV B) field.
std::string BinaryMarker(const FieldInfo& field);

// What a null field shows: blank, at the type's width.
Value NullValue(const FieldInfo& field);

// The width a field's value is shown at (the stored width, or the text's
// for a type whose stored bytes are binary).
int ShownWidth(const FieldInfo& field);

// The most characters the text of a field's decoded value takes. Wider
// than ShownWidth for a double or a currency too large to show in full,
// whose text then is the shortest one that reads back as it.
size_t LongestValueText(const FieldInfo& field);

}  // namespace quillon
