/*
 * Maps the type letters of field descriptors to FieldType according to the table version, and maps
 * types back to letters. It also folds storage types into the kinds of value the expression engine
 * reads, and tells which types can be edited. The one-argument FieldTypeOfLetter covers the five
 * base letters and is the fallback for the versioned one.
 */
#include "platform/engine/field_type.h"

#include <cctype>

#include "platform/engine/table_version.h"

namespace quillon {

FieldType FieldTypeOfLetter(char letter) {
  // toupper takes the letter as unsigned char, so lower-case letters match and bytes above 127 are
  // valid arguments.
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

FieldType FieldTypeOfLetter(char letter, TableVersion version) {
  // A dBase 3 table knows only C, N, D, L and M.
  if (version == TableVersion::kDbase3) return FieldTypeOfLetter(letter);
  const bool visual_foxpro = version == TableVersion::kVisualFoxPro;
  const bool dbase7 = version == TableVersion::kDbase7;
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'F':
      return FieldType::kFloat;
    case 'I':
      return visual_foxpro || dbase7 ? FieldType::kInteger : FieldType::kUnknown;
    case '+':
      return dbase7 ? FieldType::kInteger : FieldType::kUnknown;
    case 'B':
      // 'B' means a double in Visual FoxPro and binary in the other versions.
      return visual_foxpro ? FieldType::kDouble : FieldType::kBinary;
    case 'O':
      return dbase7 ? FieldType::kDouble : FieldType::kUnknown;
    case 'Y':
      return visual_foxpro ? FieldType::kCurrency : FieldType::kUnknown;
    case 'T':
      return visual_foxpro ? FieldType::kDateTime : FieldType::kUnknown;
    case '@':
      return dbase7 ? FieldType::kDateTime : FieldType::kUnknown;
    case 'V':
      return visual_foxpro ? FieldType::kVarChar : FieldType::kUnknown;
    case 'G':
    case 'P':
    case 'W':
    case 'Q':
      // G, P, W and Q are binary in every version this switch handles.
      return FieldType::kBinary;
    default:
      // The base letters then hold in every version.
      return FieldTypeOfLetter(letter);
  }
}

// kBinary always gives 'G', even for a field read as B, P, W or Q. kUnknown gives '\0'.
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
    case FieldType::kFloat:
      return 'F';
    case FieldType::kInteger:
      return 'I';
    case FieldType::kDouble:
      return 'B';
    case FieldType::kCurrency:
      return 'Y';
    case FieldType::kDateTime:
      return 'T';
    case FieldType::kVarChar:
      return 'V';
    case FieldType::kBinary:
      return 'G';
    case FieldType::kUnknown:
      break;
  }
  return '\0';
}

// Float, integer, double and currency read as numbers; datetime, varchar and binary read as
// character. The base types and kUnknown are returned as they are.
FieldType ValueKindOf(FieldType type) {
  switch (type) {
    case FieldType::kFloat:
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
      return FieldType::kNumeric;
    case FieldType::kDateTime:
    case FieldType::kVarChar:
    case FieldType::kBinary:
      return FieldType::kCharacter;
    case FieldType::kCharacter:
    case FieldType::kNumeric:
    case FieldType::kDate:
    case FieldType::kLogical:
    case FieldType::kMemo:
    case FieldType::kUnknown:
      break;
  }
  return type;
}

// Only the five base types and float can be edited.
bool IsEditableType(FieldType type) {
  switch (type) {
    case FieldType::kCharacter:
    case FieldType::kNumeric:
    case FieldType::kDate:
    case FieldType::kLogical:
    case FieldType::kMemo:
    case FieldType::kFloat:
      return true;
    case FieldType::kInteger:
    case FieldType::kDouble:
    case FieldType::kCurrency:
    case FieldType::kDateTime:
    case FieldType::kVarChar:
    case FieldType::kBinary:
    case FieldType::kUnknown:
      break;
  }
  return false;
}

}  // namespace quillon
