// The condition that picks the records whose field holds a given value, as
// text of the expression language (what the filter form offers and what a
// value of the values list sets).
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/field_type.h"

namespace quillon {

// How the condition compares.
enum class ValueMatch {
  kStartsWith,  // "CITY = "Zür"": text that begins with the value, as `=` compares
  kExactly,     // "TRIM(CITY) == "Zürich"": text equal to the value but for trailing blanks
};

// For the field `name` of type `type` (a type the program does not read
// compares as text). `bytes`: the field's bytes as the record
// stores them (text in the table's code page). Numbers compare by value, dates by their stored digits,
// logicals by truth. A memo field gives an empty text: no value to offer.
std::string ConditionFor(const std::string& name, FieldType type, std::string_view bytes, ValueMatch match);

}  // namespace quillon
