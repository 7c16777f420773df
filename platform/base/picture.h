// Pictures: the display formats of values ("999999/", "@S42!", "@D", "Y",
// "@Z 9,999.99"), for the screen and for TRANSFORM() alike.
//
// A picture is an optional function part, "@" followed by function letters
// up to a blank, and an optional template after it. Functions: "!" upper
// case, "S<n>" show n columns of a longer text (the entry scrolls), "D" the
// date format in force, "9" a plain number (the value's own width and
// decimals), "B" numbers left-aligned, "Z" zero shown as blanks, "(" a
// negative number in parentheses; unknown letters are ignored.
//
// Template places: "9" and "#" a digit (of a number) or a character, "*"
// and "$" a digit that fills the blanks before the number with itself when
// the template starts with it, "X", "A", "N", "L" and "Y" a character ("Y"
// and "L" also pick the logical letters: "Y" gives Y or N), "!" a
// character forced to upper case, "." the decimal point and "," a
// thousands separator of a number, shown only between digits; other
// characters stand for themselves.
//
// A number wider than the digit places of its template fills those places
// with "*", so that the layout around it never shifts (the record counter
// "999999/" shows "******/" from record 1,000,000 on).
//
// Formatting is pure: the result is text bytes in the value's code page for
// text values and ASCII for everything else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/code_page.h"
#include "platform/base/value.h"

namespace quillon {

struct Picture {
  bool upper = false;         // "@!"
  int scroll_width = 0;       // "@S<n>": columns shown, 0 when not scrolling
  bool date = false;          // "@D"
  bool plain_number = false;  // "@9"
  bool left_align = false;    // "@B"
  bool zero_blank = false;    // "@Z"
  bool parentheses = false;   // "@("
  std::string template_text;  // the part after the functions ("999999/")

  bool has_template() const { return !template_text.empty(); }
  // True when the template character holds a place of the value (as opposed
  // to a literal shown as it stands).
  static bool IsPlace(char template_char);
};

Picture ParsePicture(std::string_view text);

struct PictureContext {
  std::string date_format{kDefaultDateFormat};
  // The code page of text values, for upper case and for keeping a UTF-8
  // character whole; nothing: only ASCII letters change case (as UPPER()
  // does) and every byte is a character.
  std::optional<CodePage> code_page = CodePage{};
};

// The text of a value through a picture. An empty picture gives the value's
// default text: text as it stands, numbers right-aligned at their width,
// dates in the date format, logicals "T" or "F", undefined as nothing.
// A number or date that keeps its stored text (Value::stored_text) shows it.
std::string FormatValue(const Value& value, const Picture& picture, const PictureContext& context);
std::string FormatValue(const Value& value, std::string_view picture, const PictureContext& context);

// A number through a numeric template such as "999999/", "9,999.99" or "**9.99".
std::string FormatNumberTemplate(double number, std::string_view template_text);
// The same for a numeric value, from its exact digits when it has them.
std::string FormatNumberTemplate(const Value& number, std::string_view template_text);

}  // namespace quillon
