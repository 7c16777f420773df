// FieldInfo: one field of a table's structure, as the engine lays it out.
#pragma once

#include <string>

namespace quillon {

struct FieldInfo {
  std::string name;  // as stored, trimmed; up to 10 characters
  char type = 'C';   // 'C' 'N' 'D' 'L' 'M', or the raw letter of a foreign type
  int length = 0;
  int decimals = 0;
  int offset = 0;  // of the field's first byte within the record (deletion flag is byte 0)
  bool operator==(const FieldInfo&) const = default;
};

// True for the five types the engine reads and writes (C N D L M).
inline bool IsEditableType(char type) {
  return type == 'C' || type == 'N' || type == 'D' || type == 'L' || type == 'M';
}

}  // namespace quillon
