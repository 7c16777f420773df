// FieldInfo: one field of a table's structure, as the engine lays it out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/field_type.h"

namespace quillon {

struct FieldInfo {
  std::string name;  // as stored, trimmed; up to 10 characters
  FieldType type = FieldType::kCharacter;
  int length = 0;
  int decimals = 0;
  int offset = 0;  // of the field's first byte within the record (deletion flag is byte 0)
  // The descriptor's letter, as stored, when `type` is kUnknown or a type
  // whose letter depends on the table's version (O, +, @, P, W, Q); '\0'
  // where the type tells the letter.
  char unknown_letter = '\0';
  // dBase 7 stores binary numbers big-endian with the sign bit turned over,
  // so that their bytes sort as their values.
  bool sortable_binary = false;
  // A binary memo pointer (4 bytes, little-endian) in place of digits.
  bool binary_pointer = false;
  // Visual FoxPro: where in the record the bit lives that says the field
  // is null (null_mask 0: the field cannot be null), and the bit that says
  // a V field holds fewer bytes than its width, their count in its last
  // byte.
  int null_byte = 0;
  uint8_t null_mask = 0;
  int varlength_byte = 0;
  uint8_t varlength_mask = 0;
  bool operator==(const FieldInfo&) const = default;
};

// The letter a descriptor stores for the field's type: the known type's
// letter, or the unknown one as it was read.
inline char TypeLetter(const FieldInfo& field) {
  return field.unknown_letter != '\0' ? field.unknown_letter : KnownTypeLetter(field.type);
}

}  // namespace quillon
