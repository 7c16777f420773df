// How a logical field's stored byte reads.
#pragma once

#include <string_view>

namespace quillon {

// Whether a logical field's bytes say true: a first byte of T, t, Y or y.
// Anything else (F, N, a blank, no byte at all) reads as false.
inline bool StoredLogicalIsTrue(std::string_view bytes) {
  const char mark = bytes.empty() ? ' ' : bytes[0];
  return mark == 'T' || mark == 't' || mark == 'Y' || mark == 'y';
}

}  // namespace quillon
