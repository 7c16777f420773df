/*
 * Encodes and decodes the parts of a dBase III memo file: the block number a memo field holds, the
 * next-free counter in the first four bytes of block 0, and a memo's stored text. MemoAppendBlock
 * picks where a new memo starts, and MemoBlocksFor how many blocks it takes; their sum is the new
 * next-free value.
 */
#include "platform/engine/memo_block.h"

#include "platform/engine/dbf_header.h"

namespace quillon {

std::optional<uint32_t> ParseMemoPointer(std::string_view field_bytes) {
  uint64_t block = 0;
  bool digits = false, ended = false;
  for (char c : field_bytes) {
    if (c == ' ' || c == '\0') {
      ended = digits;  // blanks after the number end it
      continue;
    }
    if (c < '0' || c > '9' || ended) return std::nullopt;
    block = block * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so a long run of digits fails instead of wrapping.
    if (block > UINT32_MAX) return std::nullopt;
    digits = true;
  }
  if (!digits || block == 0) return std::nullopt;
  return static_cast<uint32_t>(block);
}

std::string FormatMemoPointer(std::optional<uint32_t> block, size_t width) {
  if (!block) return std::string(width, ' ');
  std::string digits = std::to_string(*block);
  // A number wider than the field keeps its last digits: 12345 at width 3 gives "345".
  if (digits.size() >= width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), ' ') + digits;
}

uint32_t DecodeMemoNextFree(std::string_view block0) { return ReadU32(block0, 0); }

std::string EncodeMemoNextFree(uint32_t next_free) {
  std::string bytes(4, '\0');
  PutU32(bytes, 0, next_free);
  return bytes;
}

std::string NewMemoFileHeader() {
  std::string block(kMemoBlockSize, '\0');
  block.replace(0, 4, EncodeMemoNextFree(1));
  block[16] = 0x03;
  return block;
}

std::string EncodeMemoText(std::string_view text) {
  std::string bytes(text);
  bytes.push_back(kMemoEnd);
  bytes.push_back(kMemoEnd);
  return bytes;
}

uint32_t MemoBlocksFor(size_t text_length) {
  // The two end markers count: 510 bytes of text take one block, 511 take two.
  return static_cast<uint32_t>((text_length + 2 + kMemoBlockSize - 1) / kMemoBlockSize);
}

uint32_t MemoAppendBlock(uint32_t header_next_free, uint64_t file_size) {
  uint64_t by_size = (file_size + kMemoBlockSize - 1) / kMemoBlockSize;
  // A header far beyond the file's end is garbage, not a reservation.
  constexpr uint64_t kPlausibleSlack = 16;
  // Example: a 1030-byte file covers 3 blocks by size; a header of 5 is used, while one of 30 or
  // of 2 gives way to 3.
  uint64_t block = header_next_free > by_size && header_next_free <= by_size + kPlausibleSlack
                       ? header_next_free
                       : by_size;
  return static_cast<uint32_t>(block < 1 ? 1 : block);
}

}  // namespace quillon
