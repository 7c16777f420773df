// The dBase III memo file (.dbt): 512-byte blocks, block 0 holding the next
// free block number, each memo a run of text ended by 0x1A. Pure codecs; the
// file I/O is in memo_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr size_t kMemoBlockSize = 512;
inline constexpr char kMemoEnd = 0x1A;
inline constexpr size_t kMemoPointerWidth = 10;

// The block number in a memo field; nothing for a blank field, 0 or text
// that is not a number.
std::optional<uint32_t> ParseMemoPointer(std::string_view field_bytes);
// A block number right-aligned in `width` characters; blanks for no memo.
std::string FormatMemoPointer(std::optional<uint32_t> block, size_t width = kMemoPointerWidth);

// Next free block number from the first bytes of block 0 (at least 4).
uint32_t DecodeMemoNextFree(std::string_view block0);
// Bytes 0-3 of block 0.
std::string EncodeMemoNextFree(uint32_t next_free);
// A whole block 0 of a new, empty memo file (next free = 1).
std::string NewMemoFileHeader();

// The stored form of a memo text: the text and two end markers.
std::string EncodeMemoText(std::string_view text);
// Blocks taken by a memo of `text_length` bytes.
uint32_t MemoBlocksFor(size_t text_length);
// Where a new memo goes: after the header's next free block and after
// whatever the file already holds, whichever is later (a stale header must
// not make us overwrite a memo).
uint32_t MemoAppendBlock(uint32_t header_next_free, uint64_t file_size);

}  // namespace quillon
