// The key text of a value as an NTX index stores it: fixed-length bytes
// whose plain byte order is the order of the values.
#pragma once

#include <string>

#include "platform/base/value.h"

namespace quillon {

// Character and memo: the text padded with blanks to key_size or cut.
// Numeric: STR(value, key_size, decimals) with the leading blanks made
// zeros; a negative number has its minus made a zero and every digit d
// replaced by the byte 0x5C - d, so that negatives sort first and in order
// (12.5 -> "00012.50", -12.5 -> ",,,+*.',"; too wide: asterisks).
// Date: "YYYYMMDD" (the empty date eight blanks). Logical: "T" or "F".
// Any key is then padded or cut to key_size; undefined gives blanks.
std::string NtxKeyText(const Value& value, int key_size, int decimals);

// The key size a value gives of itself, as an index built on it holds its
// keys: a text its length, a number the width of its standard text, a date
// 8, a logical 1; 0 for a value no index holds (undefined).
int NaturalKeySize(const Value& value);

}  // namespace quillon
