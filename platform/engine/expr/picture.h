// Display pictures of TRANSFORM(): a value turned into text through a
// picture such as "@!", "999.99", "@D" or "@Z 9,999.99".
//
// Supported:
//   functions  "@!" upper case, "@D" date in the date format, "@B" numbers
//              left-aligned, "@Z" blank when zero, "@(" negative numbers in
//              parentheses; several may follow one "@" ("@Z!"); a blank ends
//              them and the rest is the template; others are ignored.
//   template   for numbers: "9" and "#" digit places, "." the decimal point,
//              "," a separator shown only between digits, "*" and "$" fill
//              the leading blanks, any other character stays as it is; a
//              number that does not fit shows as asterisks;
//              for texts: "!" upper case, "9 # A N X L Y" take the next
//              character as it is, any other character is inserted;
//              for logicals: "Y" gives Y or N, anything else T or F.
//   no template: the value's standard text (numbers at their width, dates in
//              the date format, logicals T or F).
#pragma once

#include <string>
#include <string_view>

#include "platform/base/value.h"
#include "platform/engine/expr/expression.h"

namespace quillon::expr {

std::string Transform(const Value& value, std::string_view picture, const ExprSettings& settings);

}  // namespace quillon::expr
