/*
 * Writes each data row of a page straight from a record's bytes into memory the caller provides,
 * choosing for each column, once in the constructor, a way that gives the same bytes as the
 * general cells. The constructor reads the encoder once: which bytes stand for themselves, which
 * printable ASCII bytes it rewrites, and the fixed memo and logical cells. It also bounds a row's
 * size, so PutRow never checks for room. PutRow cuts each field's bytes out of the record and
 * dispatches on the column's kind. A fast kind falls back to PutGeneral, which decodes the field
 * and goes through AppendHtmlCell, whenever the bytes do not fit it.
 */
#include "output/html_record_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/engine/byte_marks.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/logical_field.h"
#include "platform/engine/number_field_text.h"

namespace quillon {
namespace {

// Passed to AppendHtmlCell as character text, so its angle brackets are written as any table
// text's are.
constexpr std::string_view kMemoText = "<Memo>";

// No bound check: every caller stays within the room max_row_bytes() reserves for the row.
char* Put(char* out, std::string_view bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

}  // namespace

// Sixteen bytes at a time: the bytes that may not stand as they are (all
// but printable ASCII, and the printable ones the page writes otherwise)
// and the blanks, one bit per byte.
HtmlRecordRows::TextMarks HtmlRecordRows::MarkText(std::string_view text) const {
  using namespace byte_marks_detail;
  TextMarks marks;
  ForEachChunk(text, [&](Chunk chunk, size_t start) {
    // Each chunk's sixteen bits are shifted to the chunk's place, so bit i of either mask always
    // stands for byte i of the text.
    marks.other |= (NonPrintableMarks(chunk) | EscapedMarks(chunk)) << start;
    marks.blanks |= MarkChunk(chunk).blanks << start;
  });
  // Bits at or past the text's size are cleared, so whatever the last chunk holds beyond the end
  // neither stops the plain run nor counts as a blank.
  const uint64_t in = MarkRange(0, text.size());
  return {marks.other & in, marks.blanks & in};
}

uint64_t HtmlRecordRows::EscapedMarks(byte_marks_detail::Chunk chunk) const {
  uint64_t marks = 0;
#if defined(__SSE2__)
  // Each escaped byte is compared with all sixteen bytes at once, and the movemask gives one bit
  // per matching byte.
  const __m128i bytes = _mm_set_epi64x(static_cast<long long>(chunk.high), static_cast<long long>(chunk.low));
  for (size_t i = 0; i < escaped_count_; ++i)
    marks |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(escaped_[i]))));
#else
  // Byte i comes from the low word for i below 8 and from the high word otherwise, lowest byte
  // first, which is the bit order of the SIMD path.
  for (int i = 0; i < 16; ++i) {
    const char byte = static_cast<char>((i < 8 ? chunk.low : chunk.high) >> (8 * (i % 8)));
    for (size_t k = 0; k < escaped_count_; ++k)
      if (byte == escaped_[k]) marks |= uint64_t{1} << i;
  }
#endif
  return marks;
}

HtmlRecordRows::HtmlRecordRows(const std::vector<FieldInfo>& fields, const HtmlCellFormat& format)
    : format_(format), dates_(format.context.date_format) {
  const bool single_byte = format.text.single_byte();
  // Numbers are copied from their stored bytes only when every character a stored number can hold
  // is its own page text; a UTF-8 page never qualifies.
  numbers_as_is_ = single_byte && format.text.KeepsAsIs(" -.0123456789");
  for (int byte = 0; byte < 256 && single_byte; ++byte) {
    byte_as_is_[byte] = format.text.KeepsAsIs(std::string(1, static_cast<char>(byte)));
    const bool printable = byte >= 0x20 && byte < 0x7F;
    if (!printable || byte_as_is_[byte]) continue;
    // A ninth such byte has no place, so marking is turned off for good and PutText then checks
    // byte by byte.
    if (escaped_count_ == escaped_.size()) text_marked_ = false;
    if (text_marked_) escaped_[escaped_count_++] = static_cast<char>(byte);
  }

  std::string cell;
  // The fixed cells are made by the general writer itself, so they match decoded values' cells
  // byte for byte.
  AppendHtmlCell(cell, Value::Character(std::string(kMemoText)), nullptr, format);
  memo_cell_ = cell;
  cell.clear();
  AppendHtmlCell(cell, Value::Logical(true), nullptr, format);
  yes_cell_ = cell;
  cell.clear();
  AppendHtmlCell(cell, Value::Logical(false), nullptr, format);
  no_cell_ = cell;

  max_row_bytes_ = kHtmlRowStart.size() + kHtmlDataRowEnd.size();
  for (const FieldInfo& field : fields) {
    Kind kind = Kind::kGeneral;
    switch (field.type) {
      case FieldType::kMemo:
        kind = Kind::kMemo;
        break;
      case FieldType::kLogical:
        kind = Kind::kLogical;
        break;
      case FieldType::kNumeric:
      case FieldType::kFloat:
        if (numbers_as_is_) kind = Kind::kNumber;
        break;
      case FieldType::kInteger:
      case FieldType::kDouble:
      case FieldType::kCurrency:
      case FieldType::kDateTime:
      case FieldType::kVarChar:
      case FieldType::kBinary:
        break;  // through its value
      case FieldType::kDate:
        if (field.length == 8) kind = Kind::kDate;
        break;
      case FieldType::kCharacter:
      case FieldType::kUnknown:
        // PutText relies on a blank standing as is when it tells a blank cell from the plain run
        // of its bytes.
        if (single_byte && byte_as_is_[' ']) kind = Kind::kText;
        break;
    }
    // A memo's cell never depends on its bytes; any other field with null or length flags is
    // decoded from the whole record.
    if (kind != Kind::kMemo && (field.null_mask != 0 || field.varlength_mask != 0)) kind = Kind::kWholeRecord;
    columns_.push_back({field, kind});
    // The longest cell any way can give: a tag and a text of at most the
    // field's width, a number's default width or the date format, each
    // character at its widest, or one of the fixed cells.
    const size_t text = std::max<size_t>(
        {static_cast<size_t>(field.length), 42, dates_.size(), kHtmlEmptyCell.size(), memo_cell_.size()});
    // Each column allows the centred tag, the longest of the three, plus eight bytes per
    // character; e.g. a 10-byte field whose date text and memo cell are no longer than 42 adds 17
    // + 42 × 8 + 1 = 354 bytes.
    max_row_bytes_ += kHtmlCentredCell.size() + text * 8 + HtmlTextEncoder::kPutSlack;
  }
}

char* HtmlRecordRows::PutRow(char* out, std::string_view record) const {
  out = Put(out, kHtmlRowStart);
  for (const Column& column : columns_) {
    const FieldInfo& field = column.field;
    // Field offsets count from the record's first byte, the deletion mark, which is why the record
    // comes in whole.
    const std::string_view bytes =
        record.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.length));
    switch (column.kind) {
      case Kind::kText:
        out = PutText(out, bytes);
        break;
      case Kind::kNumber:
        out = PutNumber(out, field, bytes);
        break;
      case Kind::kDate:
        out = PutDate(out, field, bytes);
        break;
      case Kind::kLogical:
        out = Put(out, StoredLogicalIsTrue(bytes) ? yes_cell_ : no_cell_);
        break;
      case Kind::kMemo:
        out = Put(out, memo_cell_);
        break;
      case Kind::kGeneral:
        out = PutGeneral(out, field, bytes);
        break;
      case Kind::kWholeRecord:
        out = PutValue(out, DecodeRecordField(field, record));
        break;
    }
  }
  return Put(out, kHtmlDataRowEnd);
}

// Trailing NULs read as blanks; a cell of blanks alone is empty.
char* HtmlRecordRows::PutText(char* out, std::string_view bytes) const {
  out = Put(out, kHtmlLeftCell);
  // Trailing NULs are cut off here and written back as blanks after the text, so a field padded
  // with NULs reads like one padded with blanks.
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') --end;
  const std::string_view text = bytes.substr(0, end);
  // Most text stands as it is and goes in one copy; one look at each byte
  // finds how much, and whether all of it is blank (a blank stands as it
  // is, so text that is not stops being blank there).
  size_t plain = 0;
  bool blank = true;
  if (text_marked_ && text.size() <= kMostMarkedBytes) {
    const TextMarks marks = MarkText(text);
    // countr_zero finds the first byte that may not stand as is (64 when there is none, hence the
    // cap); e.g. "AB&C" gives a plain run of 2 whose blank bits are clear, so it is not blank.
    plain = std::min(text.size(), static_cast<size_t>(std::countr_zero(marks.other)));
    blank = (marks.blanks & MarkRange(0, plain)) == MarkRange(0, plain);
  } else {
    // Without the marks (long text, or too many escaped bytes) the same run and blank test come
    // from the byte table, one byte at a time.
    for (; plain < text.size(); ++plain) {
      const unsigned char byte = static_cast<unsigned char>(text[plain]);
      if (!byte_as_is_[byte]) break;
      blank &= byte == ' ';
    }
  }
  // Blanks alone, with or without trailing NULs, and an empty text all give the empty cell.
  if (blank && plain == text.size()) return Put(out, kHtmlEmptyCell);
  out = Put(out, text.substr(0, plain));
  out = format_.text.Put(out, text.substr(plain));
  if (end < bytes.size()) {
    static constexpr char kBlanks[] = "                                                                ";
    for (size_t blanks = bytes.size() - end; blanks > 0;) {
      const size_t now = std::min(blanks, sizeof kBlanks - 1);
      out = format_.text.Put(out, std::string_view(kBlanks, now));
      blanks -= now;
    }
  }
  return out;
}

char* HtmlRecordRows::PutNumber(char* out, const FieldInfo& field, std::string_view bytes) const {
  // Only reached when digits, sign, point and blank stand as is, so valid number text is copied
  // unencoded.
  if (!IsNumberFieldText(bytes, field.decimals)) return PutGeneral(out, field, bytes);
  return Put(Put(out, kHtmlRightCell), bytes);
}

char* HtmlRecordRows::PutDate(char* out, const FieldInfo& field, std::string_view bytes) const {
  char* text = Put(out, kHtmlCentredCell);
  // On a date that is not real, the general cell is written from `out`, over the tag already put.
  if (!dates_.Put(bytes, text)) return PutGeneral(out, field, bytes);
  return text + dates_.size();
}

char* HtmlRecordRows::PutGeneral(char* out, const FieldInfo& field, std::string_view bytes) const {
  return PutValue(out, DecodeFieldValue(field, bytes));
}

char* HtmlRecordRows::PutValue(char* out, const Value& value) const {
  // The slow way: AppendHtmlCell builds the cell in a string, exactly as the general rows do, and
  // it is then copied.
  std::string cell;
  AppendHtmlCell(cell, value, nullptr, format_);
  return Put(out, cell);
}

}  // namespace quillon
