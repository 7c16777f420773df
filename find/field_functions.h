// Facts about a field of the open table as the search asks for them: the
// type letter of its current value, whether it exists, and the length of
// its value as text. A field is given by its number.
#pragma once

#include <string_view>

#include "platform/engine/table.h"

namespace quillon {

// "C", "N", "D", "L" or "M" (a memo, whose text is not read); "U" for a
// field that does not exist.
char FieldTypeLetter(Table& table, int field);

// The table has a field of that number, whatever its name (a blank name is
// only a blank heading).
bool FieldExists(Table& table, int field);

// The length of the value as text: the date text in `date_format` for a
// date, 1 for a logical, 10 for a memo, the field's width for a character
// or numeric field; -1 when the field does not exist or its type is none of
// these.
int FieldTextLength(Table& table, int field, std::string_view date_format);

}  // namespace quillon
