// The memo files of later table versions: dBase IV's .dbt (its block size
// in the header, each memo behind an 8-byte block header that counts it)
// and FoxPro's .fpt (big-endian next free block and block size, each memo
// behind a big-endian type and length). Pure codecs; MemoFile does the I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/table_version.h"

namespace quillon {

// Bytes of the memo file header read to learn the block size.
inline constexpr size_t kMemoHeaderBytes = 32;
// The 8 bytes in front of each memo of these formats.
inline constexpr uint32_t kMemoBlockHeaderSize = 8;

// The block size the file header gives (`header` holds kMemoHeaderBytes or
// fewer); 512 where it gives none or an unusable one.
uint32_t MemoBlockSizeOf(MemoFormat format, std::string_view header);

// The next free block the file header gives.
uint32_t MemoNextFreeOf(MemoFormat format, std::string_view header);
std::string EncodeMemoNextFreeOf(MemoFormat format, uint32_t next_free);

// What the 8 bytes in front of a memo say: its length in bytes after them,
// and whether it is text (FoxPro type 1; a dBase IV memo always is).
// Nothing when the bytes are no block header of the format.
struct MemoBlockHeader {
  uint32_t length = 0;
  bool text = true;
};
std::optional<MemoBlockHeader> DecodeMemoBlockHeader(MemoFormat format, std::string_view bytes);
// The 8 bytes in front of a text memo of `length` bytes.
std::string EncodeMemoBlockHeader(MemoFormat format, uint32_t length);

// A memo pointer stored as a 4-byte little-endian block number (Visual
// FoxPro); nothing for block 0.
std::optional<uint32_t> ParseBinaryMemoPointer(std::string_view field_bytes);
std::string FormatBinaryMemoPointer(std::optional<uint32_t> block);

}  // namespace quillon
