#include "output/listing_line.h"

#include <algorithm>
#include <cstring>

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
    Column column{position, Kind::kGeneral};
    const FieldInfo* field = table.Field(position);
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

void ListingLine::Append(std::string& line, Table& table, const OutputSwitches& out) const {
  const std::string_view record = table.RecordView();
  // The fast values are written into room made once for all of them (a
  // growth check and a call per piece cost more than the bytes); a value
  // of the general way is appended, and the room made again after it.
  size_t used = line.size();
  line.resize(used + most_fast_bytes_);
  char* end = line.data() + used;
  const auto append_general = [&](int position) {
    line.resize(static_cast<size_t>(end - line.data()));
    AppendGeneral(line, table, out, position);
    used = line.size();
    line.resize(used + most_fast_bytes_);
    end = line.data() + used;
  };
  const auto after_value = [&] {
    *end++ = ' ';
    *end++ = ' ';
  };
  for (const Column& column : columns_) {
    if (column.kind == Kind::kGeneral || column.offset + column.length > record.size()) {
      append_general(column.position);
      continue;
    }
    const std::string_view bytes = record.substr(column.offset, column.length);
    switch (column.kind) {
      case Kind::kText: {
        // Most text prints as it is stored: one copy.
        if (ascii_as_is_ && IsPrintableAscii(bytes)) {
          end = std::copy(bytes.begin(), bytes.end(), end);
          after_value();
          break;
        }
        for (char byte : bytes) {
          const PrintedByte& text = text_bytes_[static_cast<unsigned char>(byte)];
          std::memcpy(end, text.bytes, sizeof text.bytes);
          end += text.size;
        }
        after_value();
        break;
      }
      case Kind::kNumber:
        if (!IsNumberFieldText(bytes, column.decimals)) {
          append_general(column.position);
          break;
        }
        end = std::copy(bytes.begin(), bytes.end(), end);
        after_value();
        break;
      case Kind::kDate:
        if (!dates_.Put(bytes, end)) {
          append_general(column.position);
          break;
        }
        end += dates_.size();
        after_value();
        break;
      case Kind::kLogical: {
        const std::string& text = logical_bytes_[static_cast<unsigned char>(bytes[0])];
        end = std::copy(text.begin(), text.end(), end);
        break;
      }
      case Kind::kGeneral:
        break;
    }
  }
  line.resize(static_cast<size_t>(end - line.data()));
}

}  // namespace quillon
