#include "find/field_functions.h"

namespace quillon {

char FieldTypeLetter(Table& table, int field) {
  if (!FieldExists(table, field)) return 'U';
  // A memo's type is known from the field; its text need not be read.
  if (table.TypeOfField(field) == FieldType::kMemo) return 'M';
  return table.FieldGet(field).type_letter();
}

// A field's name may be blank; it exists all the same.
bool FieldExists(Table& table, int field) { return table.Field(field) != nullptr; }

int FieldTextLength(Table& table, int field, std::string_view date_format) {
  switch (FieldTypeLetter(table, field)) {
    case 'D':
      return static_cast<int>(date_format.size());
    case 'L':
      return 1;
    case 'M':
      return 10;
    case 'C':
    case 'N':
      return table.FieldLength(field);
    default:
      return -1;
  }
}

}  // namespace quillon
