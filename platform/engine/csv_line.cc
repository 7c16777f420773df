/*
 * Turns stored table records into CSV lines. Numbers and dates are trimmed at both ends and other
 * text at its end. Dates of eight digits get dashes, logicals become a single T or F, and bytes
 * above 0x7F are decoded from the code page, or checked as UTF-8 on a UTF-8 page. The constructor
 * fixes per-field choices and a byte table once; AppendHeader and AppendRecord then grow the
 * output string by an upper bound, write through raw pointers and shrink it to what was written.
 * Most fields use one pass of bit marks over the record's front, and any field those marks cannot
 * settle falls back to PutField, which trims, quotes and decodes byte by byte.
 */
#include "platform/engine/csv_line.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/binary_field_text.h"
#include "platform/engine/byte_marks.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/logical_field.h"

namespace quillon {
namespace {

// Every line, the heading included, ends with CR LF.
constexpr std::string_view kLineEnd = "\r\n";
// Heading of the first column when the deleted column is on; its values are the deletion mark or
// nothing.
constexpr std::string_view kDeletedHeading = "deleted";

// A value is quoted only when it holds a comma, a quote, a CR or an LF; any other value, spaces
// included, is written bare.
bool NeedsQuotes(std::string_view bytes) {
  for (char c : bytes) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// Spaces and NULs both count as padding in every trim here.
bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }

std::string_view TrimRight(std::string_view bytes) {
  size_t end = bytes.size();
  while (end > 0 && IsBlankOrNul(bytes[end - 1])) --end;
  return bytes.substr(0, end);
}

// Trims the end first, so for an all-blank value start stays 0 on an already empty view.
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
  // bytes must not be empty, as byte(0) is read unchecked; PutDecoded calls this only while bytes
  // remain.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // E0 and F0 raise the second byte's floor to bar overlong forms, ED lowers its ceiling to bar
  // surrogates, F4 lowers it to stop above U+10FFFF; E2 82 AC gives 3, while C0 or F5 as a lead
  // gives 0.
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
  // A cut-short sequence fails here before any byte past the end is read.
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Which bytes of a field of at most kMostMarkedBytes bytes are blank (a
// space or a NUL), digits, or special: not copied as they are, because they
// call for quotes (a comma, a quote, a CR, an LF) or for decoding (above
// 0x7F). One bit per byte, as ByteMarks.
struct CsvMarks {
  uint64_t blanks = 0;
  uint64_t digits = 0;
  uint64_t special = 0;
};

#if defined(__SSE2__)

[[gnu::always_inline]] inline CsvMarks MarkCsvChunk(byte_marks_detail::Chunk chunk) {
  // chunk.low fills the vector's lower eight bytes, so byte i of the chunk lands in lane i and in
  // bit i of the movemask.
  const __m128i bytes = _mm_set_epi64x(static_cast<long long>(chunk.high), static_cast<long long>(chunk.low));
  const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  const __m128i blanks = _mm_or_si128(is(' '), is('\0'));
  // Subtracting '0' maps digits to 0..9, and flipping the top bit lets a signed compare act as an
  // unsigned one: '7' gives 7, then -121, below -118; '/' wraps to 0xFF, then 127, not below.
  const __m128i shifted = _mm_xor_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), _mm_set1_epi8(-128));
  const __m128i digits = _mm_cmplt_epi8(shifted, _mm_set1_epi8(-128 + 10));
  // A byte above 0x7F has its top bit set already.
  const __m128i special =
      _mm_or_si128(_mm_or_si128(bytes, _mm_or_si128(is(','), is('"'))), _mm_or_si128(is('\r'), is('\n')));
  const auto bits = [](__m128i marks) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(marks)));
  };
  return {bits(blanks), bits(digits), bits(special)};
}

#else

[[gnu::always_inline]] inline CsvMarks MarkCsvChunk(byte_marks_detail::Chunk chunk) {
  CsvMarks marks;
  // Byte i comes from the low word for i below 8, least significant octet first, the same lane
  // order as the SSE2 form.
  for (int i = 0; i < 16; ++i) {
    const uint64_t word = i < 8 ? chunk.low : chunk.high;
    const unsigned char b = static_cast<unsigned char>(word >> (8 * (i % 8)));
    const uint64_t bit = uint64_t{1} << i;
    if (b == ' ' || b == 0) marks.blanks |= bit;
    if (b >= '0' && b <= '9') marks.digits |= bit;
    if (b >= 0x80 || b == ',' || b == '"' || b == '\r' || b == '\n') marks.special |= bit;
  }
  return marks;
}

#endif

// Only for text of at most kMostMarkedBytes bytes, as every bit must fit one uint64_t;
// PutPlainField checks this first.
[[gnu::always_inline]] inline CsvMarks MarkCsvBytes(std::string_view text) {
  CsvMarks marks;
  ForEachChunk(text, [&](byte_marks_detail::Chunk chunk, size_t start) {
    const CsvMarks chunk_marks = MarkCsvChunk(chunk);
    marks.blanks |= chunk_marks.blanks << start;
    marks.digits |= chunk_marks.digits << start;
    marks.special |= chunk_marks.special << start;
  });
  // Keeps only the bits of the text's own bytes.
  const uint64_t in = MarkRange(0, text.size());
  return {marks.blanks & in, marks.digits & in, marks.special & in};
}

}  // namespace

CsvLine::CsvLine(std::vector<FieldInfo> fields, CodePage page, bool deleted_column)
    : fields_(std::move(fields)), page_(page), deleted_column_(deleted_column) {
  // byte_text_ holds each byte's UTF-8 output (itself below 0x80 or on a UTF-8 page, else its
  // code-page glyph); as_is_ lets PutDecoded copy ASCII bytes without the table.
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
  // The line bound starts with the CR LF and, for a deleted column, its mark and the comma after
  // it, then grows field by field.
  max_fixed_bytes_ = kLineEnd.size() + (deleted_column_ ? 2 : 0);
  // T t Y y read as T and F f N n as F, so a logical's first byte costs one lookup.
  for (const char letter : std::string_view("TtYy"))
    logical_letter_[static_cast<unsigned char>(letter)] = 'T';
  for (const char letter : std::string_view("FfNn"))
    logical_letter_[static_cast<unsigned char>(letter)] = 'F';
  for (const FieldInfo& field : fields_) {
    kinds_.push_back(TypeLetter(field));
    const size_t field_end = static_cast<size_t>(field.offset) + static_cast<size_t>(field.length);
    // A field takes the mark path only when its value is its plain stored bytes and it lies wholly
    // inside the prefix MarkRecord reads, so one record pass gives all its bits.
    const bool marked = field.type != FieldType::kMemo && field.null_mask == 0 && field.varlength_mask == 0 &&
                        !IsStoredBinary(field.type) && field.length <= static_cast<int>(kMostMarkedBytes) &&
                        field_end <= kMarkedRecordBytes;
    marked_.push_back(marked);
    // marked_extent_ is the end of the furthest marked field: the record prefix PutRecord marks.
    if (marked) marked_extent_ = std::max(marked_extent_, field_end);
    if (field.type == FieldType::kMemo) {
      ++memo_count_;
      // A memo adds only an empty value's room here; MaxLineBytes adds room for each memo's text
      // per line.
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
      // Copies the whole fixed array, then advances by the glyph's real size; the extra bytes lie
      // past the returned pointer and are overwritten or cut off by the final shrink.
      std::memcpy(out, text.bytes, sizeof text.bytes);
      out += text.size;
    }
    return out;
  }
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (!bytes.empty()) {
    const size_t length = Utf8SequenceLength(bytes);
    // A malformed byte becomes U+FFFD and only that byte is skipped: 41 C3 at the end gives 41,
    // then EF BF BD.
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
  // Each inner quote is doubled, so a"b becomes "a""b"; the pieces between quotes are still
  // decoded.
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

char* CsvLine::PutPlainField(char* out, char kind, std::string_view bytes) const {
  const size_t n = bytes.size();
  // Returns nullptr for what it leaves to PutField: a field longer than marks can hold, a logical,
  // a value with special bytes, or an eight-digit date that needs dashes.
  if (n > kMostMarkedBytes) return nullptr;
  const CsvMarks marks = MarkCsvBytes(bytes);
  const size_t end = n - TrailingCount(marks.blanks, n);
  size_t start = 0;
  switch (kind) {
    case 'N':
    case 'F':
    case 'D':
      // Numbers and dates also lose leading blanks; the min keeps start at end when all is blank.
      // A number of two spaces, 12.5 and a space (n 7): end 6, start 2, and 12.5 is copied.
      start = std::min(end, LeadingCount(marks.blanks));
      break;
    case 'L':
      return nullptr;
    default:
      break;
  }
  if ((marks.special & MarkRange(start, end)) != 0) return nullptr;
  if (kind == 'D' && end - start == 8 && (marks.digits & MarkRange(start, end)) == MarkRange(start, end))
    return nullptr;  // a date, written with its dashes
  std::memcpy(out, bytes.data() + start, end - start);
  return out + (end - start);
}

CsvLine::RecordMarks CsvLine::MarkRecord(std::string_view bytes) {
  RecordMarks marks;
  ForEachChunk(bytes.substr(0, kMarkedRecordBytes), [&](byte_marks_detail::Chunk chunk, size_t start) {
    const CsvMarks chunk_marks = MarkCsvChunk(chunk);
    const size_t word = start / 64, shift = start % 64;
    marks.blanks[word] |= chunk_marks.blanks << shift;
    marks.digits[word] |= chunk_marks.digits << shift;
    marks.special[word] |= chunk_marks.special << shift;
    // From a shift above 48 the chunk's upper bits spill into the next word: at start 56, bits 0
    // to 7 go to bits 56 to 63 and bits 8 to 15, shifted right by 8, to bits 0 to 7 of the next.
    if (shift > 64 - 16) {  // the chunk runs into the next word
      marks.blanks[word + 1] |= chunk_marks.blanks >> (64 - shift);
      marks.digits[word + 1] |= chunk_marks.digits >> (64 - shift);
      marks.special[word + 1] |= chunk_marks.special >> (64 - shift);
    }
  });
  return marks;
}

CsvLine::FieldMarks CsvLine::RecordMarks::Of(size_t offset, size_t length) const {
  const size_t word = offset / 64, shift = offset % 64;
  const auto read = [&](const uint64_t* words) {
    uint64_t bits = words[word] >> shift;
    // A field crossing a word takes the rest from the next one; the shift != 0 test avoids
    // shifting by 64. Offset 60, length 10: four bits from word 0, six from word 1, masked to 10.
    if (shift != 0 && shift + length > 64) bits |= words[word + 1] << (64 - shift);
    return bits & MarkRange(0, length);
  };
  return {read(blanks), read(digits), read(special)};
}

char* CsvLine::PutMarkedField(char* out, char kind, std::string_view record, size_t offset, size_t length,
                              const FieldMarks& marks) const {
  const char* bytes = record.data() + offset;
  if (kind == 'L') {
    // A logical is its first byte looked up; a byte the table maps to no letter leaves the value
    // empty.
    const char letter = length == 0 ? '\0' : logical_letter_[static_cast<unsigned char>(bytes[0])];
    if (letter != '\0') *out++ = letter;
    return out;
  }
  const size_t end = length - TrailingCount(marks.blanks, length);
  const bool trimmed_both = kind == 'N' || kind == 'F' || kind == 'D';
  const size_t start = trimmed_both ? std::min(end, LeadingCount(marks.blanks)) : 0;
  // Special bytes, which call for quotes or decoding, send the whole field to PutField.
  if ((marks.special & MarkRange(start, end)) != 0)
    return PutField(out, kind, std::string_view(bytes, length));
  const char* from = bytes + start;
  const size_t size = end - start;
  // An empty date writes nothing; eight digits get dashes (12345678 gives 1234-56-78); any other
  // date goes to PutField.
  if (kind == 'D' && size != 0) {
    if (size != 8 || (marks.digits & MarkRange(start, end)) != MarkRange(start, end))
      return PutField(out, kind, std::string_view(bytes, length));
    std::memcpy(out, from, 4);  // YYYY-MM-DD
    out[4] = '-';
    std::memcpy(out + 5, from + 4, 2);
    out[7] = '-';
    std::memcpy(out + 8, from + 6, 2);
    return out + 10;
  }
  // Whole words where the record holds them (the value's room is wider
  // than the value by more than a word); the rest byte by byte.
  size_t copied = 0;
  // readable counts record bytes from the value's start, so an 8-byte read never passes the record
  // even when it takes bytes beyond the value. Size 5, readable 20: one 8-byte copy, return out +
  // 5.
  const size_t readable = record.size() - offset - start;
  for (; copied + 8 <= readable && copied < size; copied += 8) std::memcpy(out + copied, from + copied, 8);
  for (; copied < size; ++copied) out[copied] = from[copied];
  return out + size;
}

char* CsvLine::PutField(char* out, char kind, std::string_view bytes) const {
  // By the stored letter: a float (F) field of another version holds
  // digits as a number field does.
  switch (kind) {
    case 'N':
    case 'F':
      return PutValue(out, TrimBoth(bytes));
    case 'D': {
      const std::string_view date = TrimBoth(bytes);
      // The same date rule as PutMarkedField, on the trimmed value; a value that is not eight
      // digits, blank included, is written as it is, quoted if needed.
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
      // An empty field is read as a blank mark; T is written when StoredLogicalIsTrue holds and F
      // when the first byte is F f N n.
      const char mark = bytes.empty() ? ' ' : bytes[0];
      if (StoredLogicalIsTrue(bytes)) *out++ = 'T';
      if (mark == 'F' || mark == 'f' || mark == 'N' || mark == 'n') *out++ = 'F';
      return out;
    }
    default:
      // Character and other fields keep leading spaces; only trailing padding goes.
      return PutValue(out, TrimRight(bytes));
  }
}

void CsvLine::AppendHeader(std::string& out) const {
  std::string names;
  if (deleted_column_) names = kDeletedHeading;
  // most bounds the heading so the string grows once, is written through a pointer, then shrinks
  // to the real end.
  size_t most = names.size() + kLineEnd.size();
  for (const FieldInfo& field : fields_) most += MaxValueBytes(field.name.size());
  const size_t at = out.size();
  out.resize(at + most);
  char* end = out.data() + at;
  end = std::copy(names.begin(), names.end(), end);
  // With the deleted column its heading is already written, so every field name gets a comma
  // before it; names are quoted and decoded like values.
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
  // max_fixed_bytes_ covers every non-memo field and the line's fixed parts; memo room follows
  // each text's length, so the bound is taken per line.
  size_t most = max_fixed_bytes_;
  for (const std::string& memo : memos) most += MaxValueBytes(memo.size());
  return most;
}

char* CsvLine::PutRecord(char* out, std::string_view record, const std::vector<std::string>& memos) const {
  bool first = true;
  if (deleted_column_) {
    // The column holds the deletion mark itself or nothing, never quoted.
    if (!record.empty() && record[0] == kDeletedMark) *out++ = kDeletedMark;
    first = false;
  }
  // The marks of most fields come from one look at the record.
  const bool marks_cover = marked_extent_ != 0 && record.size() >= marked_extent_;
  // Marks are taken only when the record reaches marked_extent_; on a shorter record every field
  // uses the slower paths below.
  const RecordMarks marks = marks_cover ? MarkRecord(record.substr(0, marked_extent_)) : RecordMarks{};
  size_t memo = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldInfo& field = fields_[i];
    if (!first) *out++ = ',';
    first = false;
    if (marks_cover && marked_[i]) {
      const size_t offset = static_cast<size_t>(field.offset), length = static_cast<size_t>(field.length);
      out = PutMarkedField(out, kinds_[i], record, offset, length, marks.Of(offset, length));
      continue;
    }
    if (field.type == FieldType::kMemo) {
      // memos holds one text per memo field in field order (memo fields are never marked); a
      // missing one gives an empty value.
      if (memo < memos.size()) out = PutValue(out, memos[memo]);
      ++memo;
      continue;
    }
    const size_t offset = static_cast<size_t>(field.offset);
    // A field starting past the record's end gives an empty value.
    if (offset >= record.size()) continue;
    if (field.null_mask != 0 && IsNull(field, record)) continue;  // a null is an empty value
    if (field.varlength_mask != 0) {  // text whose length the record's flags may give
      out = PutValue(out, TrimRight(ValueTextOf(DecodeRecordField(field, record))));
      continue;
    }
    const std::string_view bytes = record.substr(offset, static_cast<size_t>(field.length));
    if (IsStoredBinary(field.type)) {  // binary bytes: the value's text
      const std::string text = ValueTextOf(DecodeFieldValue(field, bytes));
      out = PutValue(out, TrimBoth(text));
      continue;
    }
    // PutPlainField settles plain values with its own marks; nullptr sends the field to PutField.
    char* plain = PutPlainField(out, kinds_[i], bytes);
    out = plain != nullptr ? plain : PutField(out, kinds_[i], bytes);
  }
  return std::copy(kLineEnd.begin(), kLineEnd.end(), out);
}

void CsvLine::AppendRecord(std::string& out, std::string_view record,
                           const std::vector<std::string>& memos) const {
  const size_t at = out.size();
  // Grows by MaxLineBytes so PutRecord writes without size checks, then shrinks to where it
  // stopped.
  out.resize(at + MaxLineBytes(memos));
  char* end = PutRecord(out.data() + at, record, memos);
  out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace quillon
