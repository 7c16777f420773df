// Fuzzes the CSV writer: any field layout (fields wider than 64 bytes and
// fields past a record's first 256 among them), field names, record bytes
// and memo texts in any of three code pages make a heading line and a
// record line that a strict RFC 4180 reader splits back into exactly the
// fields, each holding the value the field's bytes mean (decoded, trimmed,
// dates in ISO form, logicals as T or F), and the text is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/csv_line.h"

namespace {

using quillon::CodePage;
using quillon::FieldInfo;

// Takes bytes from the front of the input; zeros once it has run out.
struct Input {
  std::string_view rest;
  uint8_t Byte() {
    if (rest.empty()) return 0;
    const uint8_t byte = static_cast<uint8_t>(rest[0]);
    rest.remove_prefix(1);
    return byte;
  }
  std::string Bytes(size_t count) {
    std::string bytes(rest.substr(0, count));
    rest.remove_prefix(bytes.size());
    bytes.resize(count, ' ');
    return bytes;
  }
};

// A strict RFC 4180 reader of lines ended by CR LF: nothing when the text
// breaks the format (a quote inside an unquoted field, a bare CR or LF, a
// quoted field followed by anything but a comma or the line end).
std::optional<std::vector<std::vector<std::string>>> ReadCsv(std::string_view text) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < text.size()) {
    std::string field;
    if (text[at] == '"') {
      ++at;
      for (;;) {
        if (at >= text.size()) return std::nullopt;
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\r') {
        if (text[at] == '"' || text[at] == '\n') return std::nullopt;
        field += text[at++];
      }
    }
    fields.push_back(field);
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    if (text.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    lines.push_back(fields);
    fields.clear();
  }
  return lines;
}

// Well-formed UTF-8 as the Unicode standard defines it (table 3-7): no
// overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  size_t at = 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  while (at < text.size()) {
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (length == 0 || at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return false;
    for (size_t i = 2; i < length; ++i) {
      if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return false;
    }
    at += length;
  }
  return true;
}

// What a field's bytes mean, stated plainly: the reference the writer is
// held to. Nothing when the page is UTF-8 and the text is not (the writer
// then replaces bytes, and only the form of the line is checked).
std::optional<std::string> Decoded(std::string_view bytes, CodePage page) {
  if (page.is_utf8()) {
    if (!IsValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
  }
  std::string text;
  for (char byte : bytes) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b < 0x80) {
      text += byte;
    } else {
      quillon::AppendUtf8(text, quillon::GlyphOf(b, page));
    }
  }
  return text;
}

std::string_view Trimmed(std::string_view bytes, bool left) {
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.remove_suffix(1);
  while (left && !bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\0')) bytes.remove_prefix(1);
  return bytes;
}

std::optional<std::string> Meaning(const FieldInfo& field, std::string_view bytes, std::string_view memo,
                                   CodePage page) {
  switch (quillon::TypeLetter(field)) {
    case 'M':
      return Decoded(memo, page);
    case 'N':
    case 'F':
      return Decoded(Trimmed(bytes, true), page);
    case 'L': {
      const char mark = bytes[0];
      if (mark == 'T' || mark == 't' || mark == 'Y' || mark == 'y') return "T";
      if (mark == 'F' || mark == 'f' || mark == 'N' || mark == 'n') return "F";
      return "";
    }
    case 'D': {
      const std::string_view date = Trimmed(bytes, true);
      bool digits = date.size() == 8;
      for (char c : date) digits = digits && c >= '0' && c <= '9';
      if (digits)
        return std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" +
               std::string(date.substr(6, 2));
      return Decoded(date, page);
    }
    default:
      return Decoded(Trimmed(bytes, false), page);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const CodePage pages[] = {CodePage{437}, CodePage{1251}, CodePage{CodePage::kUtf8}};
  const CodePage page = pages[in.Byte() % 3];
  const bool deleted_column = in.Byte() % 2 == 1;
  const size_t field_count = 1 + in.Byte() % 8;
  constexpr char kTypes[] = {'C', 'N', 'D', 'L', 'M', 'F'};
  std::vector<FieldInfo> fields;
  int offset = 1;
  for (size_t i = 0; i < field_count; ++i) {
    FieldInfo field;
    const char letter = kTypes[in.Byte() % sizeof kTypes];
    field.type = quillon::FieldTypeOfLetter(letter);
    if (field.type == quillon::FieldType::kUnknown) field.unknown_letter = letter;
    // Up to 80 bytes: fields wider than 64, and fields past the record's
    // first 256 bytes, are looked at another way than the others.
    field.length = letter == 'L' ? 1 : letter == 'D' ? 8 : 1 + in.Byte() % 80;
    field.name = in.Bytes(in.Byte() % 11);
    field.offset = offset;
    offset += field.length;
    fields.push_back(field);
  }
  std::vector<std::string> memos;
  for (const FieldInfo& field : fields) {
    if (field.type == quillon::FieldType::kMemo) memos.push_back(in.Bytes(in.Byte() % 40));
  }
  const std::string record = in.Bytes(static_cast<size_t>(offset));

  const quillon::CsvLine line(fields, page, deleted_column);
  std::string text;
  line.AppendHeader(text);
  line.AppendRecord(text, record, memos);
  if (!IsValidUtf8(text)) __builtin_trap();
  const auto lines = ReadCsv(text);
  if (!lines || lines->size() != 2) __builtin_trap();
  const size_t columns = fields.size() + (deleted_column ? 1 : 0);
  if ((*lines)[0].size() != columns || (*lines)[1].size() != columns) __builtin_trap();
  size_t column = 0;
  if (deleted_column) {
    if ((*lines)[0][0] != "deleted") __builtin_trap();
    if ((*lines)[1][0] != (record[0] == '*' ? "*" : "")) __builtin_trap();
    column = 1;
  }
  size_t memo = 0;
  for (const FieldInfo& field : fields) {
    const std::optional<std::string> name = Decoded(field.name, page);
    if (name && (*lines)[0][column] != *name) __builtin_trap();
    const std::string_view bytes =
        std::string_view(record).substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.length));
    const std::string_view memo_text =
        field.type == quillon::FieldType::kMemo ? std::string_view(memos[memo++]) : std::string_view();
    const std::optional<std::string> value = Meaning(field, bytes, memo_text, page);
    if (value && (*lines)[1][column] != *value) __builtin_trap();
    ++column;
  }
  return 0;
}
