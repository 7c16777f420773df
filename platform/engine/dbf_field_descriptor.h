// The 32-byte field descriptors that follow the table header, and the
// record layout derived from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/field_info.h"

namespace quillon {

inline constexpr size_t kFieldDescriptorSize = 32;
inline constexpr char kHeaderTerminator = 0x0D;
// Field names hold at most this many significant characters.
inline constexpr size_t kMaxFieldNameLength = 10;

// One descriptor as stored: the length and decimal bytes are left raw
// because character fields may use the decimal byte as a length high byte.
struct FieldDescriptor {
  std::string name;                        // bytes up to the first NUL, trimmed of blanks
  char letter = 'C';                       // the type letter as stored, in either case
  FieldType type = FieldType::kCharacter;  // what the letter stands for
  uint8_t length = 0;
  uint8_t decimals = 0;
};

// `bytes` must hold kFieldDescriptorSize bytes.
FieldDescriptor DecodeFieldDescriptor(std::string_view bytes);
// Character fields longer than 255 store the high byte of the length in the
// decimal byte. The name is upper-cased and cut to 10 characters.
std::string EncodeFieldDescriptor(const FieldInfo& field);

// Lays out the fields described in `header_bytes` (the whole header, up to
// header_length bytes): descriptors up to the 0x0D terminator or the header's
// end, each field's offset in a record of `record_length` bytes. Fails when
// there are no fields or the fields need more than record_length bytes; the
// message begins with `file_name`.
Result<std::vector<FieldInfo>> DecodeFieldLayout(std::string_view header_bytes, uint16_t record_length,
                                                 const std::string& file_name);

// The header length a writer uses for n fields: 32n + 33.
inline uint32_t HeaderLengthFor(size_t field_count) {
  return static_cast<uint32_t>(32 + kFieldDescriptorSize * field_count + 1);
}

}  // namespace quillon
