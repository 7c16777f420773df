#include "output/html_record_rows.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/engine/dbf_field_codec.h"

namespace quillon {
namespace {

constexpr std::string_view kMemoText = "<Memo>";
// Beyond fifteen significant digits a double no longer gives back the
// digits it was read from.
constexpr int kMaxExactDigits = 15;

char* Put(char* out, std::string_view bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as a table writes it and as NumberText gives it back for the
// field's width and decimals: blanks, an optional "-", the whole part
// without leading zeros (a lone "0" apart), then "." and exactly the
// field's decimals; not a negative zero.
bool IsStandardNumber(std::string_view text, int decimals) {
  const size_t width = text.size();
  size_t whole_end = width;
  if (decimals > 0) {
    if (width < static_cast<size_t>(decimals) + 2) return false;
    whole_end = width - static_cast<size_t>(decimals) - 1;
    if (text[whole_end] != '.') return false;
    for (size_t i = whole_end + 1; i < width; ++i)
      if (!IsDigit(text[i])) return false;
  }
  size_t at = 0;
  while (at < whole_end && text[at] == ' ') ++at;
  const bool negative = at < whole_end && text[at] == '-';
  if (negative) ++at;
  const size_t whole_digits = whole_end - at;
  if (whole_digits == 0 || (text[at] == '0' && whole_digits > 1)) return false;
  for (size_t i = at; i < whole_end; ++i)
    if (!IsDigit(text[i])) return false;
  if (whole_digits + static_cast<size_t>(decimals) > kMaxExactDigits) return false;
  return !negative || text.substr(at).find_first_of("123456789") != std::string_view::npos;
}

int Digits(std::string_view text) {
  int number = 0;
  for (char c : text) number = number * 10 + (c - '0');
  return number;
}

}  // namespace

HtmlRecordRows::HtmlRecordRows(const std::vector<FieldInfo>& fields, const HtmlCellFormat& format)
    : format_(format) {
  const bool single_byte = format.text.single_byte();
  numbers_as_is_ = single_byte && format.text.KeepsAsIs(" -.0123456789");
  for (int byte = 0; byte < 256 && single_byte; ++byte) {
    byte_as_is_[byte] = format.text.KeepsAsIs(std::string(1, static_cast<char>(byte)));
  }

  // The date format as slots, checked against the dates' own formatting.
  const std::string& date_format = format.context.date_format;
  for (size_t i = 0; i < date_format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(date_format[i])));
    // Where the part's last stored digit is, and how many it has.
    const int last = c == 'd' ? 7 : c == 'm' ? 5 : 3;
    const int stored_digits = c == 'y' ? 4 : 2;
    size_t end = i + 1;
    if (c != 'd' && c != 'm' && c != 'y') {
      date_slots_.push_back({date_format[i], -1});
      i = end;
      continue;
    }
    while (end < date_format.size() && std::tolower(static_cast<unsigned char>(date_format[end])) == c) ++end;
    for (size_t k = i; k < end; ++k) {
      const int from_right = static_cast<int>(end - k - 1);
      date_slots_.push_back({'0', static_cast<int8_t>(from_right < stored_digits ? last - from_right : 8)});
    }
    i = end;
  }
  bool slots_hold = true;
  for (const char* probe : {"00010101", "99991231", "20240229", "19700615"}) {
    const Date date = *Date::FromDtos(probe);
    char text[64];
    const std::string expected = date.Format(date_format);
    slots_hold = slots_hold && date_slots_.size() <= sizeof text &&
                 std::string_view(text, static_cast<size_t>(PutDate(text, {"", 'D', 8}, probe) - text)) ==
                     std::string(kHtmlCentredCell) + expected;
  }
  if (!slots_hold) date_slots_.clear();

  std::string cell;
  AppendHtmlCell(cell, Value::Character(std::string(kMemoText)), nullptr, format);
  memo_cell_ = cell;
  cell.clear();
  AppendHtmlCell(cell, Value::Logical(true), nullptr, format);
  yes_cell_ = cell;
  cell.clear();
  AppendHtmlCell(cell, Value::Logical(false), nullptr, format);
  no_cell_ = cell;
  cell.clear();
  AppendHtmlCell(cell, Value::OfDate(Date()), nullptr, format);
  empty_date_cell_ = cell;

  max_row_bytes_ = kHtmlRowStart.size() + kHtmlDataRowEnd.size();
  for (const FieldInfo& field : fields) {
    Kind kind = Kind::kGeneral;
    switch (field.type) {
      case 'M':
        kind = Kind::kMemo;
        break;
      case 'L':
        kind = Kind::kLogical;
        break;
      case 'N':
        if (numbers_as_is_) kind = Kind::kNumber;
        break;
      case 'D':
        if (field.length == 8 && !date_slots_.empty()) kind = Kind::kDate;
        break;
      default:
        if (single_byte && byte_as_is_[' ']) kind = Kind::kText;
        break;
    }
    columns_.push_back({field, kind});
    // The longest cell any way can give: a tag and a text of at most the
    // field's width, a number's default width or the date format, each
    // character at its widest, or one of the fixed cells.
    const size_t text = std::max<size_t>({static_cast<size_t>(field.length), 42, date_format.size(),
                                          kHtmlEmptyCell.size(), memo_cell_.size()});
    max_row_bytes_ += kHtmlCentredCell.size() + text * 8 + HtmlTextEncoder::kPutSlack;
  }
}

char* HtmlRecordRows::PutRow(char* out, std::string_view record) const {
  out = Put(out, kHtmlRowStart);
  for (const Column& column : columns_) {
    const FieldInfo& field = column.field;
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
      case Kind::kLogical: {
        const char c = bytes.empty() ? ' ' : bytes[0];
        out = Put(out, c == 'T' || c == 't' || c == 'Y' || c == 'y' ? yes_cell_ : no_cell_);
        break;
      }
      case Kind::kMemo:
        out = Put(out, memo_cell_);
        break;
      case Kind::kGeneral:
        out = PutGeneral(out, field, bytes);
        break;
    }
  }
  return Put(out, kHtmlDataRowEnd);
}

// Trailing NULs read as blanks; a cell of blanks alone is empty.
char* HtmlRecordRows::PutText(char* out, std::string_view bytes) const {
  out = Put(out, kHtmlLeftCell);
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') --end;
  const std::string_view text = bytes.substr(0, end);
  // Most text stands as it is and goes in one copy; one look at each byte
  // finds how much, and whether all of it is blank (a blank stands as it
  // is, so text that is not stops being blank there).
  size_t plain = 0;
  bool blank = true;
  for (; plain < text.size(); ++plain) {
    const unsigned char byte = static_cast<unsigned char>(text[plain]);
    if (!byte_as_is_[byte]) break;
    blank &= byte == ' ';
  }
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
  if (!IsStandardNumber(bytes, field.decimals)) return PutGeneral(out, field, bytes);
  return Put(Put(out, kHtmlRightCell), bytes);
}

char* HtmlRecordRows::PutDate(char* out, const FieldInfo& field, std::string_view bytes) const {
  if (!std::all_of(bytes.begin(), bytes.end(), IsDigit)) return PutGeneral(out, field, bytes);
  const int year = Digits(bytes.substr(0, 4)), month = Digits(bytes.substr(4, 2)),
            day = Digits(bytes.substr(6, 2));
  // Every month has its first 28 days; only other days need the calendar.
  const bool surely_real = year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 28;
  if (!surely_real && !Date::FromYmd(year, month, day)) return Put(out, empty_date_cell_);
  out = Put(out, kHtmlCentredCell);
  char digits[9];
  std::memcpy(digits, bytes.data(), 8);
  digits[8] = '0';
  for (const DateSlot& slot : date_slots_) *out++ = slot.stored < 0 ? slot.fixed : digits[slot.stored];
  return out;
}

char* HtmlRecordRows::PutGeneral(char* out, const FieldInfo& field, std::string_view bytes) const {
  std::string cell;
  AppendHtmlCell(cell, DecodeFieldValue(field, bytes), nullptr, format_);
  return Put(out, cell);
}

}  // namespace quillon
