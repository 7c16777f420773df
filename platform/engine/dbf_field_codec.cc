#include "platform/engine/dbf_field_codec.h"

#include <charconv>

namespace quillon {
namespace {

double ParseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\0')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::string clean(text);
  for (char& c : clean) {
    if (c == ',') c = '.';  // some writers use a decimal comma
  }
  double number = 0;
  auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), number);
  if (error != std::errc() || end != clean.data() + clean.size()) return 0;
  return number;
}

}  // namespace

Value DecodeFieldValue(const FieldInfo& field, std::string_view bytes) {
  switch (field.type) {
    case 'N':
      return Value::Numeric(ParseNumber(bytes), field.length, field.decimals);
    case 'D': {
      // Some writers make date fields wider than 8 and pad them.
      if (bytes.size() > 8 &&
          bytes.substr(8).find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos)
        bytes = bytes.substr(0, 8);
      auto date = Date::FromDtos(bytes);
      return Value::OfDate(date ? *date : Date());
    }
    case 'L': {
      char c = bytes.empty() ? ' ' : bytes[0];
      return Value::Logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'M':
      return Value::Memo("");
    default: {
      std::string text(bytes);
      for (size_t i = text.size(); i > 0 && text[i - 1] == '\0'; --i) text[i - 1] = ' ';
      return Value::Character(std::move(text));
    }
  }
}

Result<std::string> EncodeFieldValue(const FieldInfo& field, const Value& value) {
  auto wrong_type = [&] {
    return Status::InvalidArgument("field " + field.name + " of type " + std::string(1, field.type) +
                                   " cannot hold a value of type " + std::string(1, value.type_letter()));
  };
  auto wrong_width = [&] {
    return Status::InvalidArgument("field " + field.name + " has an unusable width of " +
                                   std::to_string(field.length));
  };
  switch (field.type) {
    case 'C': {
      if (value.type != ValueType::kCharacter && value.type != ValueType::kMemo) return wrong_type();
      std::string bytes = value.text.substr(0, static_cast<size_t>(field.length));
      bytes.resize(static_cast<size_t>(field.length), ' ');
      return bytes;
    }
    case 'N': {
      if (value.type != ValueType::kNumeric) return wrong_type();
      if (field.length < 1) return wrong_width();
      std::string text = NumberText(value.number, field.length, field.decimals);
      if (static_cast<int>(text.size()) != field.length) text.assign(static_cast<size_t>(field.length), '*');
      return text;
    }
    case 'D': {
      if (value.type != ValueType::kDate) return wrong_type();
      if (field.length != 8) return wrong_width();
      return value.date.Dtos();
    }
    case 'L': {
      if (value.type != ValueType::kLogical) return wrong_type();
      if (field.length < 1) return wrong_width();
      std::string bytes(static_cast<size_t>(field.length), ' ');
      bytes[0] = value.logical ? 'T' : 'F';
      return bytes;
    }
    default:
      return Status::InvalidArgument("field " + field.name + " of type " + std::string(1, field.type) +
                                     " cannot be edited");
  }
}

std::string BlankRecord(size_t record_length) { return std::string(record_length, ' '); }

}  // namespace quillon
