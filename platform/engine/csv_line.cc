#include "platform/engine/csv_line.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/binary_field_text.h"
#include "platform/engine/dbf_field_codec.h"

namespace quillon {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDeletedHeading = "deleted";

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
    as_is_[static_cast<size_t>(byte)] = byte < 0x80;
  }
  max_fixed_bytes_ = kLineEnd.size() + (deleted_column_ ? 2 : 0);
  for (const FieldInfo& field : fields_) {
    if (field.type == FieldType::kMemo) {
      ++memo_count_;
      max_fixed_bytes_ += MaxValueBytes(0);
      continue;
    }
    // A date's two dashes; a binary field's value may be wider than its bytes.
    max_fixed_bytes_ += MaxValueBytes(static_cast<size_t>(std::max(field.length, ShownWidth(field))) + 2);
  }
}

char* CsvLine::PutDecoded(char* out, std::string_view bytes) const {
  if (!page_.is_utf8()) {
    for (char byte : bytes) {
      const unsigned char b = static_cast<unsigned char>(byte);
      if (as_is_[b]) {
        *out++ = byte;
        continue;
      }
      const ByteText& text = byte_text_[b];
      std::memcpy(out, text.bytes, sizeof text.bytes);
      out += text.size;
    }
    return out;
  }
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (!bytes.empty()) {
    const size_t length = Utf8SequenceLength(bytes);
    if (length == 0) {
      std::memcpy(out, kReplacement.data(), kReplacement.size());
      out += kReplacement.size();
      bytes.remove_prefix(1);
      continue;
    }
    std::memcpy(out, bytes.data(), length);
    out += length;
    bytes.remove_prefix(length);
  }
  return out;
}

char* CsvLine::PutValue(char* out, std::string_view bytes) const {
  if (!NeedsQuotes(bytes)) return PutDecoded(out, bytes);
  *out++ = '"';
  for (size_t quote = bytes.find('"'); quote != std::string_view::npos; quote = bytes.find('"')) {
    out = PutDecoded(out, bytes.substr(0, quote));
    *out++ = '"';
    *out++ = '"';
    bytes.remove_prefix(quote + 1);
  }
  out = PutDecoded(out, bytes);
  *out++ = '"';
  return out;
}

char* CsvLine::PutField(char* out, const FieldInfo& field, std::string_view bytes) const {
  // By the stored letter: a float (F) field of another version holds
  // digits as a number field does.
  if (IsStoredBinary(field.type)) {
    const std::string text = ValueTextOf(DecodeFieldValue(field, bytes));
    return PutValue(out, TrimBoth(text));
  }
  switch (TypeLetter(field)) {
    case 'N':
    case 'F':
      return PutValue(out, TrimBoth(bytes));
    case 'D': {
      const std::string_view date = TrimBoth(bytes);
      if (date.size() == 8 && std::all_of(date.begin(), date.end(), IsDigit)) {
        std::memcpy(out, date.data(), 4);
        out[4] = '-';
        std::memcpy(out + 5, date.data() + 4, 2);
        out[7] = '-';
        std::memcpy(out + 8, date.data() + 6, 2);
        return out + 10;
      }
      return PutValue(out, date);
    }
    case 'L': {
      const char mark = bytes.empty() ? ' ' : bytes[0];
      if (mark == 'T' || mark == 't' || mark == 'Y' || mark == 'y') *out++ = 'T';
      if (mark == 'F' || mark == 'f' || mark == 'N' || mark == 'n') *out++ = 'F';
      return out;
    }
    default:
      return PutValue(out, TrimRight(bytes));
  }
}

void CsvLine::AppendHeader(std::string& out) const {
  std::string names;
  if (deleted_column_) names = kDeletedHeading;
  size_t most = names.size() + kLineEnd.size();
  for (const FieldInfo& field : fields_) most += MaxValueBytes(field.name.size());
  const size_t at = out.size();
  out.resize(at + most);
  char* end = out.data() + at;
  end = std::copy(names.begin(), names.end(), end);
  bool first = !deleted_column_;
  for (const FieldInfo& field : fields_) {
    if (!first) *end++ = ',';
    first = false;
    end = PutValue(end, field.name);
  }
  end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
  out.resize(static_cast<size_t>(end - out.data()));
}

size_t CsvLine::MaxLineBytes(const std::vector<std::string>& memos) const {
  size_t most = max_fixed_bytes_;
  for (const std::string& memo : memos) most += MaxValueBytes(memo.size());
  return most;
}

char* CsvLine::PutRecord(char* out, std::string_view record, const std::vector<std::string>& memos) const {
  bool first = true;
  if (deleted_column_) {
    if (!record.empty() && record[0] == kDeletedMark) *out++ = kDeletedMark;
    first = false;
  }
  size_t memo = 0;
  for (const FieldInfo& field : fields_) {
    if (!first) *out++ = ',';
    first = false;
    if (field.type == FieldType::kMemo) {
      if (memo < memos.size()) out = PutValue(out, memos[memo]);
      ++memo;
      continue;
    }
    const size_t offset = static_cast<size_t>(field.offset);
    if (offset >= record.size()) continue;
    out = PutField(out, field, record.substr(offset, static_cast<size_t>(field.length)));
  }
  return std::copy(kLineEnd.begin(), kLineEnd.end(), out);
}

void CsvLine::AppendRecord(std::string& out, std::string_view record,
                           const std::vector<std::string>& memos) const {
  const size_t at = out.size();
  out.resize(at + MaxLineBytes(memos));
  char* end = PutRecord(out.data() + at, record, memos);
  out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace quillon
