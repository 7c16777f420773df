#include "output/listing_line.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/binary_field_text.h"
#include "platform/engine/byte_marks.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/number_field_text.h"

namespace quillon {
namespace {

constexpr std::string_view kAfterValue = "  ";

}  // namespace

ListingLine::ListingLine(Table& table, const std::vector<int>& positions, const OutputSwitches& out)
    : dates_(out.date_format()) {
  const bool single_byte = !out.code_page().is_utf8();
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::string printed = out.PrintedText(one);
    PrintedByte& text = text_bytes_[static_cast<size_t>(byte)];
    text.size = static_cast<uint8_t>(std::min(printed.size(), sizeof text.bytes));
    std::copy_n(printed.begin(), text.size, text.bytes);
    if (byte >= 0x20 && byte <= 0x7E && printed != one) ascii_as_is_ = false;
    FieldInfo logical{"L", FieldType::kLogical, 1, 0, 0};
    logical_bytes_[static_cast<size_t>(byte)] =
        out.PrintedText(out.StandardText(DecodeFieldValue(logical, one)) + std::string(kAfterValue));
  }
  // The fast ways write the bytes of digits, "-", "." and blanks as they
  // are: the page must print them so.
  bool plain_digits = single_byte;
  for (char c : std::string_view(" -.0123456789")) {
    const PrintedByte& text = text_bytes_[static_cast<unsigned char>(c)];
    plain_digits = plain_digits && text.size == 1 && text.bytes[0] == c;
  }
  for (int position : positions) {
    Column column;
    column.position = position;
    const FieldInfo* field = table.Field(position);
    if (field == nullptr || field->type == FieldType::kMemo) {
      reads_records_only_ = false;
    } else {
      column.field = *field;
      column.most_general_bytes = MostGeneralBytes(*field);
      most_line_bytes_ += column.most_general_bytes;
    }
    if (field != nullptr && single_byte) {
      column.offset = static_cast<size_t>(field->offset);
      column.length = static_cast<size_t>(field->length);
      column.decimals = field->decimals;
      if (field->type == FieldType::kCharacter) column.kind = Kind::kText;
      if (field->type == FieldType::kNumeric && plain_digits) column.kind = Kind::kNumber;
      if (field->type == FieldType::kDate && field->length == 8 && plain_digits) column.kind = Kind::kDate;
      if (field->type == FieldType::kLogical && field->length == 1) column.kind = Kind::kLogical;
    }
    columns_.push_back(column);
    most_fast_bytes_ += MostFastBytes(column);
  }
}

// A value's standard text is at most as wide as the field with its
// decimals (a damaged number shows them all), the longest text of its
// type, a date in the date format or a three-letter word (".T.", "NIL");
// each of its bytes prints as at most four.
size_t ListingLine::MostGeneralBytes(const FieldInfo& field) const {
  const size_t width =
      static_cast<size_t>(std::max(0, field.length)) + static_cast<size_t>(std::max(0, field.decimals)) + 2;
  const size_t text = std::max({width, LongestValueText(field), dates_.size(), size_t{3}});
  return sizeof(PrintedByte::bytes) * (text + kAfterValue.size());
}

size_t ListingLine::MostFastBytes(const Column& column) const {
  switch (column.kind) {
    case Kind::kText:
      return column.length * sizeof(PrintedByte::bytes) + kAfterValue.size();
    case Kind::kNumber:
      return column.length + kAfterValue.size();
    case Kind::kDate:
      return dates_.size() + kAfterValue.size();
    case Kind::kLogical: {
      size_t most = 0;
      for (const std::string& text : logical_bytes_) most = std::max(most, text.size());
      return most;
    }
    case Kind::kGeneral:
      break;
  }
  return 0;
}

void ListingLine::AppendGeneral(std::string& line, Table& table, const OutputSwitches& out, int position) {
  line += out.PrintedText(out.StandardText(table.FieldGet(position)) + std::string(kAfterValue));
}

char* ListingLine::PutFast(char* end, const Column& column, std::string_view record) const {
  if (column.kind == Kind::kGeneral || column.offset + column.length > record.size()) return nullptr;
  const std::string_view bytes = record.substr(column.offset, column.length);
  const auto after_value = [&] {
    *end++ = ' ';
    *end++ = ' ';
    return end;
  };
  switch (column.kind) {
    case Kind::kText:
      // Most text prints as it is stored: one copy.
      if (ascii_as_is_ && IsPrintableAscii(bytes)) {
        end = std::copy(bytes.begin(), bytes.end(), end);
        return after_value();
      }
      for (char byte : bytes) {
        const PrintedByte& text = text_bytes_[static_cast<unsigned char>(byte)];
        std::memcpy(end, text.bytes, sizeof text.bytes);
        end += text.size;
      }
      return after_value();
    case Kind::kNumber:
      if (!IsNumberFieldText(bytes, column.decimals)) return nullptr;
      end = std::copy(bytes.begin(), bytes.end(), end);
      return after_value();
    case Kind::kDate:
      if (!dates_.Put(bytes, end)) return nullptr;
      end += dates_.size();
      return after_value();
    case Kind::kLogical: {
      const std::string& text = logical_bytes_[static_cast<unsigned char>(bytes[0])];
      return std::copy(text.begin(), text.end(), end);
    }
    case Kind::kGeneral:
      break;
  }
  return nullptr;
}

void ListingLine::Append(std::string& line, Table& table, const OutputSwitches& out) const {
  const std::string_view record = table.RecordView();
  // The fast values are written into room made once for all of them (a
  // growth check and a call per piece cost more than the bytes); a value
  // of the general way is appended, and the room made again after it.
  size_t used = line.size();
  line.resize(used + most_fast_bytes_);
  char* end = line.data() + used;
  for (const Column& column : columns_) {
    if (char* fast_end = PutFast(end, column, record)) {
      end = fast_end;
      continue;
    }
    line.resize(static_cast<size_t>(end - line.data()));
    AppendGeneral(line, table, out, column.position);
    used = line.size();
    line.resize(used + most_fast_bytes_);
    end = line.data() + used;
  }
  line.resize(static_cast<size_t>(end - line.data()));
}

char* ListingLine::Put(char* out, std::string_view record, const OutputSwitches& stream) const {
  for (const Column& column : columns_) {
    if (char* fast_end = PutFast(out, column, record)) {
      out = fast_end;
      continue;
    }
    // The value the table would give for the field, from the bytes alone.
    const std::string text = stream.PrintedText(stream.StandardText(DecodeRecordField(column.field, record)) +
                                                std::string(kAfterValue));
    // Never more than the column's room (most_general_bytes is wider than
    // any value's printed text).
    out = std::copy_n(text.begin(), std::min(text.size(), column.most_general_bytes), out);
  }
  return out;
}

}  // namespace quillon
