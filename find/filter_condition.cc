#include "find/filter_condition.h"

#include "platform/base/blank_text.h"
#include "platform/engine/logical_field.h"

namespace quillon {
namespace {

// A text literal holding `text`: in double quotes, single quotes or
// brackets, whichever the text does not hold.
std::string Literal(std::string_view text) {
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  if (text.find('\'') == std::string_view::npos) return "'" + std::string(text) + "'";
  return "[" + std::string(text) + "]";
}

std::string RightTrimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

}  // namespace

std::string ConditionFor(const std::string& name, FieldType type, std::string_view bytes, ValueMatch match) {
  if (type == FieldType::kMemo) return "";
  const std::string trimmed = TrimmedText(bytes);
  // A blank field is empty whatever its type.
  if (trimmed.empty() && type != FieldType::kLogical) return "EMPTY(" + name + ")";
  switch (type) {
    case FieldType::kNumeric:
    case FieldType::kFloat:
      return name + " = " + trimmed;
    case FieldType::kDate:
      return "DTOS(" + name + ") == " + Literal(trimmed);
    case FieldType::kLogical:
      return StoredLogicalIsTrue(bytes) ? name : ".NOT. " + name;
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
    case FieldType::kVarChar:
    case FieldType::kBinary:
      return "";  // its stored bytes are no literal of its value
    case FieldType::kCharacter:
    case FieldType::kMemo:
    case FieldType::kUnknown:
      break;
  }
  // Text, and the raw bytes of a type the program does not read.
  const std::string text = RightTrimmed(bytes);
  return match == ValueMatch::kExactly ? "TRIM(" + name + ") == " + Literal(text)
                                       : name + " = " + Literal(text);
}

}  // namespace quillon
