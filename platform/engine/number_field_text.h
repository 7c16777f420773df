// The text of a number field: the one text a stored number shows on every
// screen and in every output (the grid, the record view, the search, the
// listing, the HTML page, the text copies).
//
// It is the text of the value the bytes hold, at the field's width and
// decimals, as the grid shows it: "0012.50" shows as "12.50" and "-0.00"
// as "0.00". Blank bytes read as zero. Bytes that are no number show as
// stored ("*****"), and so does a number whose text at the field's
// decimals would not fit the field ("-1234567.8" in a field of width 10
// with 2 decimals).
//
// Writers of many records copy the bytes where they already are that text
// (the usual case: a number stored as other programs write it), and take
// the general way, NumberFieldText, for the others.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/field_info.h"

namespace quillon {

// The text of a number field's bytes, as wide as the field.
std::string NumberFieldText(const FieldInfo& field, std::string_view bytes);

// Where the number starts in `bytes` (after its leading blanks) when the
// bytes are NumberFieldText of themselves for a field with `decimals`
// decimals: blanks, an optional "-", the whole part without leading zeros,
// then "." and exactly `decimals` digits, and no minus before a zero. npos
// when they are not.
size_t NumberTextStart(std::string_view bytes, int decimals);

// Whether `bytes` already are their NumberFieldText.
inline bool IsNumberFieldText(std::string_view bytes, int decimals) {
  return NumberTextStart(bytes, decimals) != std::string_view::npos;
}

}  // namespace quillon
