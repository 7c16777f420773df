/*
 * Reads and writes the fixed 32-byte table header through the little-endian helpers defined here.
 * Decoding and encoding are not mirror images: table_flags is read but never written, and every
 * reserved byte is written as zero. EncodeUpdateStamp builds bytes 1..7 on its own so an append
 * can rewrite the date and count in place; EncodeDbfHeader reuses it for the same bytes.
 */
#include "platform/engine/dbf_header.h"

namespace quillon {

uint32_t ReadU32(std::string_view bytes, size_t offset) {
  // The caller must supply offset + 4 bytes. The lowest byte comes first, so 01 02 00 00 reads as
  // 513.
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

uint16_t ReadU16(std::string_view bytes, size_t offset) {
  auto b = [&](size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset + i])); };
  return static_cast<uint16_t>(b(0) | b(1) << 8);
}

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutU16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

Date DbfHeader::LastUpdate() const {
  // Writers store either year - 1900 or the year's last two digits.
  int year = year_byte >= 100 ? 1900 + year_byte : (year_byte < 80 ? 2000 + year_byte : 1900 + year_byte);
  auto date = Date::FromYmd(year, month, day);
  // A month or day that makes no date gives the empty date.
  return date ? *date : Date();
}

void DbfHeader::SetLastUpdate(Date date) {
  // An empty date leaves the stored bytes unchanged.
  if (date.empty()) return;
  int years = date.year() - 1900;
  // Only years since 1900 are written, clamped to 0..255.
  year_byte = static_cast<uint8_t>(years < 0 ? 0 : years > 255 ? 255 : years);
  month = static_cast<uint8_t>(date.month());
  day = static_cast<uint8_t>(date.day());
}

DbfHeader DecodeDbfHeader(std::string_view bytes) {
  DbfHeader h;
  h.version = static_cast<uint8_t>(bytes[0]);
  h.year_byte = static_cast<uint8_t>(bytes[1]);
  h.month = static_cast<uint8_t>(bytes[2]);
  h.day = static_cast<uint8_t>(bytes[3]);
  h.record_count = ReadU32(bytes, DbfHeader::kCountOffset);
  h.header_length = ReadU16(bytes, 8);
  h.record_length = ReadU16(bytes, 10);
  h.language_driver = static_cast<uint8_t>(bytes[DbfHeader::kLanguageDriverOffset]);
  // Read only; EncodeDbfHeader leaves byte 28 zero.
  h.table_flags = static_cast<uint8_t>(bytes[DbfHeader::kTableFlagsOffset]);
  return h;
}

std::string EncodeDbfHeader(const DbfHeader& header) {
  std::string bytes(DbfHeader::kSize, '\0');
  bytes[0] = static_cast<char>(header.version);
  // The stamp's seven bytes cover the date at 1..3 and the record count at kCountOffset.
  bytes.replace(kUpdateStampOffset, 7, EncodeUpdateStamp(header));
  PutU16(bytes, 8, header.header_length);
  PutU16(bytes, 10, header.record_length);
  bytes[DbfHeader::kLanguageDriverOffset] = static_cast<char>(header.language_driver);
  return bytes;
}

std::string EncodeUpdateStamp(const DbfHeader& header) {
  std::string bytes(7, '\0');
  bytes[0] = static_cast<char>(header.year_byte);
  bytes[1] = static_cast<char>(header.month);
  bytes[2] = static_cast<char>(header.day);
  PutU32(bytes, 3, header.record_count);
  return bytes;
}

}  // namespace quillon
