#include "output/listing_line.h"

#include <algorithm>
#include <cstring>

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
    printed_as_is_[static_cast<size_t>(byte)] = printed == one;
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
  }
}

void ListingLine::AppendGeneral(std::string& line, Table& table, const OutputSwitches& out, int position) {
  line += out.PrintedText(out.StandardText(table.FieldGet(position)) + std::string(kAfterValue));
}

void ListingLine::Append(std::string& line, Table& table, const OutputSwitches& out) const {
  const std::string_view record = table.RecordView();
  for (const Column& column : columns_) {
    if (column.kind == Kind::kGeneral || column.offset + column.length > record.size()) {
      AppendGeneral(line, table, out, column.position);
      continue;
    }
    const std::string_view bytes = record.substr(column.offset, column.length);
    switch (column.kind) {
      case Kind::kText: {
        // Most text prints as it is stored: one copy.
        if (std::all_of(bytes.begin(), bytes.end(),
                        [&](char byte) { return printed_as_is_[static_cast<unsigned char>(byte)]; })) {
          line += bytes;
          line += kAfterValue;
          break;
        }
        const size_t at = line.size();
        line.resize(at + bytes.size() * sizeof(PrintedByte::bytes) + kAfterValue.size());
        char* end = line.data() + at;
        for (char byte : bytes) {
          const PrintedByte& text = text_bytes_[static_cast<unsigned char>(byte)];
          std::memcpy(end, text.bytes, sizeof text.bytes);
          end += text.size;
        }
        end = std::copy(kAfterValue.begin(), kAfterValue.end(), end);
        line.resize(static_cast<size_t>(end - line.data()));
        break;
      }
      case Kind::kNumber:
        if (!IsNumberFieldText(bytes, column.decimals)) {
          AppendGeneral(line, table, out, column.position);
          break;
        }
        line += bytes;
        line += kAfterValue;
        break;
      case Kind::kDate: {
        const size_t at = line.size();
        line.resize(at + dates_.size());
        if (!dates_.Put(bytes, line.data() + at)) {
          line.resize(at);
          AppendGeneral(line, table, out, column.position);
          break;
        }
        line += kAfterValue;
        break;
      }
      case Kind::kLogical:
        line += logical_bytes_[static_cast<unsigned char>(bytes[0])];
        break;
      case Kind::kGeneral:
        break;
    }
  }
}

}  // namespace quillon
