/*
 * Encodes and decodes the fields of dBase IV and FoxPro memo files: the block size and next free
 * block in the file header, the 8-byte header in front of each memo, and the 4-byte binary memo
 * pointer. FoxPro numbers are big-endian and go through the local helpers; dBase numbers go
 * through the ReadU16, ReadU32 and PutU32 helpers. Every function works only on the bytes it is
 * given and keeps no state.
 */
#include "platform/engine/memo_formats.h"

#include "platform/engine/dbf_header.h"

namespace quillon {
namespace {

constexpr uint32_t kDefaultBlockSize = 512;

// Most significant byte first; the caller keeps at + width within `bytes` and width at most 4.
// Bytes 00 00 02 00 give 512.
uint32_t BigEndian(std::string_view bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutBigEndian(std::string& bytes, size_t at, uint32_t value) {
  // Writes four bytes, most significant first; 512 becomes 00 00 02 00.
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
}

}  // namespace

uint32_t MemoBlockSizeOf(MemoFormat format, std::string_view header) {
  uint32_t size = 0;
  switch (format) {
    case MemoFormat::kDbase3:
      return kDefaultBlockSize;
    case MemoFormat::kDbase4:
      // A header shorter than 22 bytes leaves size 0, so the default applies.
      if (header.size() >= 22) size = ReadU16(header, 20);
      break;
    case MemoFormat::kFoxPro:
      if (header.size() >= 8) size = BigEndian(header, 6, 2);
      break;
  }
  // FoxPro allows blocks down to one byte; a header of zeros gives none.
  return size == 0 ? kDefaultBlockSize : size;
}

uint32_t MemoNextFreeOf(MemoFormat format, std::string_view header) {
  // A header too short to hold the number gives 0.
  if (header.size() < 4) return 0;
  return format == MemoFormat::kFoxPro ? BigEndian(header, 0, 4) : ReadU32(header, 0);
}

std::string EncodeMemoNextFreeOf(MemoFormat format, uint32_t next_free) {
  std::string bytes(4, '\0');
  if (format == MemoFormat::kFoxPro) {
    PutBigEndian(bytes, 0, next_free);
  } else {
    PutU32(bytes, 0, next_free);
  }
  return bytes;
}

std::optional<MemoBlockHeader> DecodeMemoBlockHeader(MemoFormat format, std::string_view bytes) {
  if (bytes.size() < kMemoBlockHeaderSize) return std::nullopt;
  switch (format) {
    case MemoFormat::kDbase3:
      return std::nullopt;
    case MemoFormat::kDbase4: {
      if (bytes.substr(0, 4) != std::string_view("\xFF\xFF\x08\x00", 4)) return std::nullopt;
      // The length counts the block header itself.
      const uint32_t length = ReadU32(bytes, 4);
      // A stored length of 108 gives 100 bytes of text; one under 8 gives 0.
      return MemoBlockHeader{length >= kMemoBlockHeaderSize ? length - kMemoBlockHeaderSize : 0, true};
    }
    case MemoFormat::kFoxPro:
      // The type is in bytes 0-3 and the length in bytes 4-7.
      return MemoBlockHeader{BigEndian(bytes, 4, 4), BigEndian(bytes, 0, 4) == 1};
  }
  return std::nullopt;
}

std::string EncodeMemoBlockHeader(MemoFormat format, uint32_t length) {
  std::string bytes(kMemoBlockHeaderSize, '\0');
  if (format == MemoFormat::kFoxPro) {
    PutBigEndian(bytes, 0, 1);
    PutBigEndian(bytes, 4, length);
  } else {
    bytes.replace(0, 4, std::string_view("\xFF\xFF\x08\x00", 4));
    // The 8 header bytes are counted in, so 100 bytes of text are stored as 108, as
    // DecodeMemoBlockHeader expects.
    PutU32(bytes, 4, length + static_cast<uint32_t>(kMemoBlockHeaderSize));
  }
  return bytes;
}

std::optional<uint32_t> ParseBinaryMemoPointer(std::string_view field_bytes) {
  if (field_bytes.size() != 4) return std::nullopt;
  const uint32_t block = ReadU32(field_bytes, 0);
  if (block == 0) return std::nullopt;
  return block;
}

std::string FormatBinaryMemoPointer(std::optional<uint32_t> block) {
  std::string bytes(4, '\0');
  PutU32(bytes, 0, block.value_or(0));
  return bytes;
}

}  // namespace quillon
