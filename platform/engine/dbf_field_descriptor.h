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
#include "platform/engine/table_version.h"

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
  // Visual FoxPro's field flags (kSystemField, kNullableField); zero in
  // other versions.
  uint8_t flags = 0;
};

// Visual FoxPro's descriptor flags (byte 18).
inline constexpr uint8_t kSystemField = 0x01;
inline constexpr uint8_t kNullableField = 0x02;

// `bytes` must hold kFieldDescriptorSize bytes.
FieldDescriptor DecodeFieldDescriptor(std::string_view bytes);
// The same for a table of `version` (`bytes` holds its descriptor size).
FieldDescriptor DecodeFieldDescriptor(std::string_view bytes, TableVersion version);
// Character fields longer than 255 store the high byte of the length in the
// decimal byte. The name is upper-cased and cut to 10 characters.
std::string EncodeFieldDescriptor(const FieldInfo& field);

// Lays out the fields described in `header_bytes` (the whole header, up to
// header_length bytes): descriptors up to the 0x0D terminator or the header's
// end (laid out as `version` lays them), each field's offset in a record of `record_length` bytes. Fails when
// there are no fields or the fields need more than record_length bytes; the
// message begins with `file_name`. Visual FoxPro's hidden system fields
// (_NullFlags) take their place in the record but are no field of the
// result; each nullable field learns where its null bit lives.
Result<std::vector<FieldInfo>> DecodeFieldLayout(std::string_view header_bytes, uint16_t record_length,
                                                 const std::string& file_name,
                                                 TableVersion version = TableVersion::kDbase3);

// The header length a writer uses for n fields: 32n + 33.
inline uint32_t HeaderLengthFor(size_t field_count) {
  return static_cast<uint32_t>(32 + kFieldDescriptorSize * field_count + 1);
}

}  // namespace quillon
