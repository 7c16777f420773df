#include "platform/engine/dbf_field_descriptor.h"

#include <cctype>

namespace quillon {

FieldDescriptor DecodeFieldDescriptor(std::string_view bytes) {
  FieldDescriptor d;
  std::string_view name = bytes.substr(0, 11);
  name = name.substr(0, name.find('\0'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  d.name = std::string(name);
  d.letter = bytes[11];
  d.type = FieldTypeOfLetter(d.letter);
  d.length = static_cast<uint8_t>(bytes[16]);
  d.decimals = static_cast<uint8_t>(bytes[17]);
  return d;
}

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
                                                 const std::string& file_name) {
  std::vector<FieldDescriptor> descriptors;
  bool terminated = false;
  size_t at = 32;
  for (; at + kFieldDescriptorSize <= header_bytes.size(); at += kFieldDescriptorSize) {
    // A NUL where a name should start is padding after a lost terminator.
    if (header_bytes[at] == kHeaderTerminator || header_bytes[at] == '\0') break;
    descriptors.push_back(DecodeFieldDescriptor(header_bytes.substr(at, kFieldDescriptorSize)));
  }
  terminated = at < header_bytes.size() && header_bytes[at] == kHeaderTerminator;
  if (descriptors.empty()) return Status::Corruption(file_name + ": the header describes no fields");

  // Character fields may carry a length high byte in the decimal byte; some
  // writers put junk there instead. Believe the reading the record length
  // confirms, preferring the high byte when both fit.
  uint64_t plain_sum = 1, wide_sum = 1;
  for (const auto& d : descriptors) {
    plain_sum += d.length;
    wide_sum += d.length + (d.type == FieldType::kCharacter ? 256u * d.decimals : 0u);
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
  int offset = 1;
  for (const auto& d : descriptors) {
    FieldInfo f;
    f.name = d.name;
    f.type = d.type;
    if (d.type == FieldType::kUnknown) f.unknown_letter = d.letter;
    f.length = d.length + (wide && d.type == FieldType::kCharacter ? 256 * d.decimals : 0);
    f.decimals = d.type == FieldType::kCharacter ? 0 : d.decimals;
    f.offset = offset;
    offset += f.length;
    fields.push_back(std::move(f));
  }
  return fields;
}

}  // namespace quillon
