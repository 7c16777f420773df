// The 32-byte file header of a dBase III table: version, last-update date,
// record count, header and record lengths, language driver byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/date.h"

namespace quillon {

struct DbfHeader {
  static constexpr size_t kSize = 32;
  static constexpr uint8_t kVersionPlain = 0x03;
  static constexpr uint8_t kVersionWithMemo = 0x83;
  static constexpr size_t kCountOffset = 4;
  static constexpr size_t kLanguageDriverOffset = 29;
  static constexpr size_t kTableFlagsOffset = 28;
  // Bits of the table flags byte (later versions): a production or
  // structural index (.mdx, .cdx) belongs to the table; Visual FoxPro: the
  // table has memos.
  static constexpr uint8_t kHasIndexFlag = 0x01;
  static constexpr uint8_t kHasMemoFlag = 0x02;

  uint8_t version = kVersionPlain;
  // Last-update date as stored: year byte, month, day.
  uint8_t year_byte = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  uint8_t language_driver = 0;
  // Byte 28, as read; never written (dBase III tables have zero there).
  uint8_t table_flags = 0;

  // The stored date, reading both year conventions (years since 1900 and
  // two-digit years, pivot 80); the empty date when the bytes are no date.
  Date LastUpdate() const;
  void SetLastUpdate(Date date);
};

// `bytes` must hold at least DbfHeader::kSize bytes.
DbfHeader DecodeDbfHeader(std::string_view bytes);
// 32 bytes; reserved bytes zero.
std::string EncodeDbfHeader(const DbfHeader& header);

// Bytes 1..7 of the header (date and record count): what an append or a
// write changes, written in one piece.
inline constexpr size_t kUpdateStampOffset = 1;
std::string EncodeUpdateStamp(const DbfHeader& header);

// Little-endian helpers shared by the codecs.
uint32_t ReadU32(std::string_view bytes, size_t offset);
uint16_t ReadU16(std::string_view bytes, size_t offset);
void PutU32(std::string& bytes, size_t offset, uint32_t value);
void PutU16(std::string& bytes, size_t offset, uint16_t value);

}  // namespace quillon
