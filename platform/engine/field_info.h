// FieldInfo: one field of a table's structure, as the engine lays it out.
#pragma once

#include <string>

#include "platform/engine/field_type.h"

namespace quillon {

struct FieldInfo {
  std::string name;  // as stored, trimmed; up to 10 characters
  FieldType type = FieldType::kCharacter;
  int length = 0;
  int decimals = 0;
  int offset = 0;  // of the field's first byte within the record (deletion flag is byte 0)
  // The descriptor's letter, as stored, when `type` is kUnknown; unused
  // otherwise.
  char unknown_letter = '\0';
  bool operator==(const FieldInfo&) const = default;
};

// The letter a descriptor stores for the field's type: the known type's
// letter, or the unknown one as it was read.
inline char TypeLetter(const FieldInfo& field) {
  return field.type == FieldType::kUnknown ? field.unknown_letter : KnownTypeLetter(field.type);
}

}  // namespace quillon
