// TableVersion: which program's layout a table file has, read from its
// version byte (and, for the byte two layouts share, from the header's
// shape). The dBase III layout is what this program writes; the others are
// read, and written only where the layout is plain enough to keep true.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon {

enum class TableVersion : uint8_t {
  kDbase3,        // 0x03, 0x83: 32-byte descriptors, .dbt of text ended by 0x1A
  kDbase4,        // 0x8B, 0xCB, 0x04 (level 4): .dbt with block headers and its own block size
  kFoxPro2,       // 0xF5, 0xFB: .fpt with big-endian block size and typed blocks
  kVisualFoxPro,  // 0x30, 0x31, 0x32: binary types, _NullFlags, 263-byte backlink
  kDbase7,        // 0x04, 0x8C (level 7): 68-byte header, 48-byte descriptors
};

// The version of a table from the first bytes of its header (`header` may
// be shorter than the whole header; the level-7 layout is told from level 4
// by its header length and terminator when the bytes reach that far).
// Nothing for a version byte this program does not read.
std::optional<TableVersion> TableVersionOf(std::string_view header);

// What F1 and the batch export name the version.
std::string_view TableVersionName(TableVersion version);

// Where the field descriptors start, how long each is and how many bytes
// of it the name may take.
struct DescriptorLayout {
  size_t first = 32;
  size_t size = 32;
  size_t name_bytes = 11;
  size_t type_at = 11;
  size_t length_at = 16;
  size_t decimals_at = 17;
};
DescriptorLayout DescriptorLayoutOf(TableVersion version);

// The memo file a table of the version keeps beside it.
enum class MemoFormat : uint8_t {
  kDbase3,  // .dbt, 512-byte blocks, text ended by 0x1A
  kDbase4,  // .dbt, block size at offset 20, each memo FF FF 08 00 + length
  kFoxPro,  // .fpt, big-endian next free and block size, typed blocks
};
MemoFormat MemoFormatOf(TableVersion version);

}  // namespace quillon
