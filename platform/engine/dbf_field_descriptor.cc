#include "platform/engine/dbf_field_descriptor.h"

#include <cctype>

namespace quillon {

FieldDescriptor DecodeFieldDescriptor(std::string_view bytes) {
  return DecodeFieldDescriptor(bytes, TableVersion::kDbase3);
}

FieldDescriptor DecodeFieldDescriptor(std::string_view bytes, TableVersion version) {
  const DescriptorLayout layout = DescriptorLayoutOf(version);
  FieldDescriptor d;
  std::string_view name = bytes.substr(0, layout.name_bytes);
  name = name.substr(0, name.find('\0'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  d.name = std::string(name);
  d.letter = bytes[layout.type_at];
  d.type = FieldTypeOfLetter(d.letter, version);
  d.length = static_cast<uint8_t>(bytes[layout.length_at]);
  d.decimals = static_cast<uint8_t>(bytes[layout.decimals_at]);
  if (version == TableVersion::kVisualFoxPro) d.flags = static_cast<uint8_t>(bytes[18]);
  return d;
}

namespace {

// The letters whose meaning the type alone does not tell.
bool KeepsOwnLetter(const FieldDescriptor& d) {
  if (d.type == FieldType::kUnknown) return true;
  if (d.type == FieldType::kMemo || d.type == FieldType::kCharacter) return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(d.letter)));
  return letter != KnownTypeLetter(d.type);
}

// Visual FoxPro keeps one bit per nullable field and one per V or Q field
// (set when the value is shorter than the field) in the hidden _NullFlags
// field, counted in field order; tells each field where its bits live.
void PlaceNullBits(std::vector<FieldInfo>& fields, int flags_offset, int flags_length,
                   const std::vector<bool>& nullable, const std::vector<bool>& variable) {
  int bit = 0;
  auto place = [&](int& byte, uint8_t& mask) {
    if (bit / 8 < flags_length) {
      byte = flags_offset + bit / 8;
      mask = static_cast<uint8_t>(1u << (bit % 8));
    }
    ++bit;
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    if (variable[i]) place(fields[i].varlength_byte, fields[i].varlength_mask);
    if (nullable[i]) place(fields[i].null_byte, fields[i].null_mask);
  }
}

}  // namespace

std::string EncodeFieldDescriptor(const FieldInfo& field) {
  std::string bytes(kFieldDescriptorSize, '\0');
  for (size_t i = 0; i < field.name.size() && i < kMaxFieldNameLength; ++i)
    bytes[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(field.name[i])));
  bytes[11] = TypeLetter(field);
  bytes[16] = static_cast<char>(field.length & 0xFF);
  bytes[17] =
      static_cast<char>(field.type == FieldType::kCharacter ? (field.length >> 8) & 0xFF : field.decimals);
  return bytes;
}

Result<std::vector<FieldInfo>> DecodeFieldLayout(std::string_view header_bytes, uint16_t record_length,
                                                 const std::string& file_name, TableVersion version) {
  const DescriptorLayout layout = DescriptorLayoutOf(version);
  std::vector<FieldDescriptor> descriptors;
  bool terminated = false;
  size_t at = layout.first;
  for (; at + layout.size <= header_bytes.size(); at += layout.size) {
    // A NUL where a name should start is padding after a lost terminator.
    if (header_bytes[at] == kHeaderTerminator || header_bytes[at] == '\0') break;
    descriptors.push_back(DecodeFieldDescriptor(header_bytes.substr(at, layout.size), version));
  }
  terminated = at < header_bytes.size() && header_bytes[at] == kHeaderTerminator;
  if (descriptors.empty()) return Status::Corruption(file_name + ": the header describes no fields");

  // Character fields may carry a length high byte in the decimal byte; some
  // writers put junk there instead. Believe the reading the record length
  // confirms, preferring the high byte when both fit.
  uint64_t plain_sum = 1, wide_sum = 1;
  for (const auto& d : descriptors) {
    plain_sum += d.length;
    wide_sum +=
        d.length +
        (d.type == FieldType::kCharacter && version != TableVersion::kDbase7 ? 256u * d.decimals : 0u);
  }
  bool wide = wide_sum == record_length || (plain_sum != record_length && wide_sum <= record_length);
  uint64_t needed = wide ? wide_sum : plain_sum;
  if (needed > record_length) {
    return Status::Corruption(file_name + ": record length " + std::to_string(record_length) +
                              " is shorter than its fields need (" + std::to_string(needed) + " bytes)");
  }

  // Without its terminator the header may have been cut inside the
  // descriptors; believe it only when the fields fill the record exactly.
  if (!terminated && needed != record_length) {
    return Status::Corruption(file_name + ": header length " + std::to_string(header_bytes.size()) +
                              " disagrees with the field descriptors (no 0x0D terminator, fields need " +
                              std::to_string(needed) + " of " + std::to_string(record_length) +
                              " record bytes)");
  }

  std::vector<FieldInfo> fields;
  fields.reserve(descriptors.size());
  std::vector<bool> nullable, variable;
  int flags_offset = 0, flags_length = 0;
  int offset = 1;
  for (const auto& d : descriptors) {
    FieldInfo f;
    f.name = d.name;
    f.type = d.type;
    if (KeepsOwnLetter(d)) f.unknown_letter = d.letter;
    f.length = d.length + (wide && d.type == FieldType::kCharacter ? 256 * d.decimals : 0);
    f.decimals = d.type == FieldType::kCharacter ? 0 : d.decimals;
    f.offset = offset;
    f.sortable_binary = version == TableVersion::kDbase7;
    f.binary_pointer = version == TableVersion::kVisualFoxPro && d.length == 4 &&
                       (d.type == FieldType::kMemo || d.type == FieldType::kBinary);
    offset += f.length;
    if (d.flags & kSystemField) {  // _NullFlags: the record's, not the user's
      flags_offset = f.offset;
      flags_length = f.length;
      continue;
    }
    nullable.push_back((d.flags & kNullableField) != 0);
    variable.push_back(d.type == FieldType::kVarChar ||
                       std::toupper(static_cast<unsigned char>(d.letter)) == 'Q');
    fields.push_back(std::move(f));
  }
  if (fields.empty()) return Status::Corruption(file_name + ": the header describes no fields");
  if (flags_length > 0) PlaceNullBits(fields, flags_offset, flags_length, nullable, variable);
  return fields;
}

}  // namespace quillon
