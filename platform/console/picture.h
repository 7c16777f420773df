// Pictures: the display formats of values ("999999/", "@S42!", "@D", "Y").
//
// A picture is an optional function part, "@" followed by function letters
// up to a blank, and an optional template after it. Functions: "!" upper
// case, "S<n>" show n columns of a longer text (the entry scrolls), "D" the
// date format in force, "9" a plain number (the value's own width and
// decimals), "B" numbers left-aligned, "Z" zero shown as blanks. Template
// places: "9" and "#" a digit (of a number) or a character, "X", "A", "N",
// "L" and "Y" a character ("Y" and "L" also pick the logical letters), "!" a
// character forced to upper case, "." the decimal point and "," a thousands
// separator of a number; other characters stand for themselves.
//
// A number wider than the digit places of its template fills those places
// with "*", so that the layout around it never shifts (the record counter
// "999999/" shows "******/" from record 1,000,000 on).
//
// Formatting is pure: the result is text bytes in the value's code page for
// text values and ASCII for everything else.
#pragma once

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
  std::string template_text;  // the part after the functions ("999999/")

  bool has_template() const { return !template_text.empty(); }
  // True when the template character holds a place of the value (as opposed
  // to a literal shown as it stands).
  static bool IsPlace(char template_char);
};

Picture ParsePicture(std::string_view text);

struct PictureContext {
  std::string date_format = "dd-mm-yyyy";
  CodePage code_page;  // for upper-casing text values
};

// The text of a value through a picture. An empty picture gives the value's
// default text: text as it stands, numbers right-aligned at their width,
// dates in the date format, logicals "T" or "F", undefined as nothing.
std::string FormatValue(const Value& value, const Picture& picture, const PictureContext& context);
std::string FormatValue(const Value& value, std::string_view picture, const PictureContext& context);

// A number through a numeric template such as "999999/", "9,999.99" or "#####".
std::string FormatNumberTemplate(double number, std::string_view template_text);

}  // namespace quillon
