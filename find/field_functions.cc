#include "find/field_functions.h"

namespace quillon {

char FType(Table& table, int field) {
  if (!Fexist(table, field)) return 'U';
  // A memo's type is known from the field; its text need not be read.
  if (table.FieldType(field) == 'M') return 'M';
  return table.FieldGet(field).type_letter();
}

// A field's name may be blank; it exists all the same.
bool Fexist(Table& table, int field) { return table.Field(field) != nullptr; }

int FLen(Table& table, int field, std::string_view date_format) {
  switch (FType(table, field)) {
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
