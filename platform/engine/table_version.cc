/*
 * Maps a table file's header bytes to a TableVersion, and a version to its display name, field
 * descriptor layout and memo format. Most versions are told by the first byte alone. Byte 0x04 is
 * shared by levels 4 and 7, so HasLevel7Shape settles it from the header length at offset 8 and
 * from the terminator.
 */
#include "platform/engine/table_version.h"

#include "platform/engine/dbf_header.h"

namespace quillon {
namespace {

constexpr size_t kLevel7HeaderSize = 68;
constexpr size_t kLevel7DescriptorSize = 48;

// Level 7 and level 4 share the byte 0x04; a level-7 header is 68 bytes
// and 48 per field, and ends with the terminator.
bool HasLevel7Shape(std::string_view header) {
  if (header.size() < DbfHeader::kSize) return false;
  const size_t length = ReadU16(header, 8);
  if (length < kLevel7HeaderSize + kLevel7DescriptorSize + 1) return false;
  // The length must be the 68-byte header, whole 48-byte descriptors and one terminator: 165 = 68
  // + 2 × 48 + 1 passes, 160 does not.
  if ((length - kLevel7HeaderSize - 1) % kLevel7DescriptorSize != 0) return false;
  // When the bytes end before the terminator, the length alone decides; otherwise the last header
  // byte must be 0x0D.
  return header.size() < length || header[length - 1] == 0x0D;
}

}  // namespace

std::optional<TableVersion> TableVersionOf(std::string_view header) {
  if (header.empty()) return std::nullopt;
  switch (static_cast<uint8_t>(header[0])) {
    case 0x03:
    case 0x83:
      return TableVersion::kDbase3;
    case 0x8B:
    case 0xCB:
      return TableVersion::kDbase4;
    case 0x04:
      return HasLevel7Shape(header) ? TableVersion::kDbase7 : TableVersion::kDbase4;
    case 0x8C:
      return TableVersion::kDbase7;
    case 0xF5:
    case 0xFB:
      return TableVersion::kFoxPro2;
    case 0x30:
    case 0x31:
    case 0x32:
      return TableVersion::kVisualFoxPro;
    default:
      return std::nullopt;
  }
}

std::string_view TableVersionName(TableVersion version) {
  switch (version) {
    case TableVersion::kDbase3:
      return "dBase III";
    case TableVersion::kDbase4:
      return "dBase IV";
    case TableVersion::kFoxPro2:
      return "FoxPro 2";
    case TableVersion::kVisualFoxPro:
      return "Visual FoxPro";
    case TableVersion::kDbase7:
      return "dBase 7";
  }
  return "";
}

DescriptorLayout DescriptorLayoutOf(TableVersion version) {
  // Every version but dBase 7 uses DescriptorLayout's defaults.
  if (version != TableVersion::kDbase7) return DescriptorLayout{};
  return DescriptorLayout{kLevel7HeaderSize, kLevel7DescriptorSize, 32, 32, 33, 34};
}

MemoFormat MemoFormatOf(TableVersion version) {
  switch (version) {
    case TableVersion::kDbase3:
      return MemoFormat::kDbase3;
    case TableVersion::kDbase4:
    case TableVersion::kDbase7:
      return MemoFormat::kDbase4;
    case TableVersion::kFoxPro2:
    case TableVersion::kVisualFoxPro:
      return MemoFormat::kFoxPro;
  }
  return MemoFormat::kDbase3;
}

}  // namespace quillon
