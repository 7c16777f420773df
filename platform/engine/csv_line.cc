#include "platform/engine/csv_line.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDeletedHeading = "deleted";
constexpr char kDeletedMark = '*';

bool NeedsQuotes(std::string_view bytes) {
  for (char c : bytes) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }

std::string_view TrimRight(std::string_view bytes) {
  size_t end = bytes.size();
  while (end > 0 && IsBlankOrNul(bytes[end - 1])) --end;
  return bytes.substr(0, end);
}

std::string_view TrimBoth(std::string_view bytes) {
  bytes = TrimRight(bytes);
  size_t start = 0;
  while (start < bytes.size() && IsBlankOrNul(bytes[start])) ++start;
  return bytes.substr(start);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the well-formed UTF-8 sequence at the start of `bytes`; 0
// when it is malformed (overlong, a surrogate, beyond U+10FFFF, cut short).
size_t Utf8SequenceLength(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

CsvLine::CsvLine(std::vector<FieldInfo> fields, CodePage page, bool deleted_column)
    : fields_(std::move(fields)), page_(page), deleted_column_(deleted_column) {
  for (const FieldInfo& field : fields_) memo_count_ += field.type == 'M' ? 1 : 0;
  for (int byte = 0; byte < 256; ++byte) {
    ByteText& text = byte_text_[static_cast<size_t>(byte)];
    // Control bytes are data here, not something to draw.
    std::string utf8;
    if (byte < 0x80 || page_.is_utf8()) {
      utf8.assign(1, static_cast<char>(byte));
    } else {
      AppendUtf8(utf8, GlyphOf(static_cast<unsigned char>(byte), page_));
    }
    text.size = static_cast<uint8_t>(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) text.bytes[i] = utf8[i];
  }
}

void CsvLine::AppendDecoded(std::string& out, std::string_view bytes) const {
  if (!page_.is_utf8()) {
    for (char byte : bytes) {
      const ByteText& text = byte_text_[static_cast<unsigned char>(byte)];
      out.append(text.bytes, text.size);
    }
    return;
  }
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (!bytes.empty()) {
    const size_t length = Utf8SequenceLength(bytes);
    if (length == 0) {
      out += kReplacement;
      bytes.remove_prefix(1);
      continue;
    }
    out.append(bytes.data(), length);
    bytes.remove_prefix(length);
  }
}

void CsvLine::AppendValue(std::string& out, std::string_view bytes) const {
  if (!NeedsQuotes(bytes)) return AppendDecoded(out, bytes);
  out += '"';
  for (size_t quote = bytes.find('"'); quote != std::string_view::npos; quote = bytes.find('"')) {
    AppendDecoded(out, bytes.substr(0, quote));
    out += "\"\"";
    bytes.remove_prefix(quote + 1);
  }
  AppendDecoded(out, bytes);
  out += '"';
}

void CsvLine::AppendField(std::string& out, const FieldInfo& field, std::string_view bytes) const {
  switch (field.type) {
    case 'N':
    case 'F':
      return AppendValue(out, TrimBoth(bytes));
    case 'D': {
      const std::string_view date = TrimBoth(bytes);
      if (date.size() == 8 && std::all_of(date.begin(), date.end(), IsDigit)) {
        out.append(date.substr(0, 4));
        out += '-';
        out.append(date.substr(4, 2));
        out += '-';
        out.append(date.substr(6, 2));
        return;
      }
      return AppendValue(out, date);
    }
    case 'L': {
      const char mark = bytes.empty() ? ' ' : bytes[0];
      if (mark == 'T' || mark == 't' || mark == 'Y' || mark == 'y') out += 'T';
      if (mark == 'F' || mark == 'f' || mark == 'N' || mark == 'n') out += 'F';
      return;
    }
    default:
      return AppendValue(out, TrimRight(bytes));
  }
}

void CsvLine::AppendHeader(std::string& out) const {
  bool first = true;
  if (deleted_column_) {
    out += kDeletedHeading;
    first = false;
  }
  for (const FieldInfo& field : fields_) {
    if (!first) out += ',';
    first = false;
    AppendValue(out, field.name);
  }
  out += kLineEnd;
}

void CsvLine::AppendRecord(std::string& out, std::string_view record,
                           const std::vector<std::string>& memos) const {
  bool first = true;
  if (deleted_column_) {
    if (!record.empty() && record[0] == kDeletedMark) out += kDeletedMark;
    first = false;
  }
  size_t memo = 0;
  for (const FieldInfo& field : fields_) {
    if (!first) out += ',';
    first = false;
    if (field.type == 'M') {
      if (memo < memos.size()) AppendValue(out, memos[memo]);
      ++memo;
      continue;
    }
    const size_t offset = static_cast<size_t>(field.offset);
    const size_t length = static_cast<size_t>(field.length);
    if (offset >= record.size()) continue;
    AppendField(out, field, record.substr(offset, length));
  }
  out += kLineEnd;
}

}  // namespace quillon
