#include "platform/engine/field_type.h"

#include <cctype>

namespace quillon {

FieldType FieldTypeOfLetter(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C':
      return FieldType::kCharacter;
    case 'N':
      return FieldType::kNumeric;
    case 'D':
      return FieldType::kDate;
    case 'L':
      return FieldType::kLogical;
    case 'M':
      return FieldType::kMemo;
    default:
      return FieldType::kUnknown;
  }
}

char KnownTypeLetter(FieldType type) {
  switch (type) {
    case FieldType::kCharacter:
      return 'C';
    case FieldType::kNumeric:
      return 'N';
    case FieldType::kDate:
      return 'D';
    case FieldType::kLogical:
      return 'L';
    case FieldType::kMemo:
      return 'M';
    case FieldType::kUnknown:
      break;
  }
  return '\0';
}

bool IsEditableType(FieldType type) {
  switch (type) {
    case FieldType::kCharacter:
    case FieldType::kNumeric:
    case FieldType::kDate:
    case FieldType::kLogical:
    case FieldType::kMemo:
      return true;
    case FieldType::kUnknown:
      break;
  }
  return false;
}

}  // namespace quillon
