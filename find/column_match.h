// ColumnMatch: whether a search text occurs, ignoring case, in the
// comparison text of one field, read straight from a record's raw bytes so
// that a scan of the whole table need not make each record current.
//
// The comparison text by the field's type letter: a character value
// upper-cased through the table's code page; a date in the date format; a
// number as its standard text at the field's width and decimals. The search
// text is upper-cased the same way. An empty search text occurs in every
// comparison text, as in any substring test.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/engine/field_info.h"

namespace quillon {

class ColumnMatch {
 public:
  // `type`: the type letter the search goes by, 'C', 'N' or 'D' (anything
  // else is compared as character text).
  ColumnMatch(const FieldInfo& field, char type, std::string_view text, CodePage page,
              std::string date_format);

  // `record`: the bytes of a whole record, deletion mark first.
  bool Matches(std::string_view record);

  // The comparison text of the field's bytes.
  std::string ComparisonText(std::string_view field_bytes) const;

  const std::string& upper_text() const { return text_; }

 private:
  bool CharacterMatches(std::string_view bytes) const;
  bool DateMatches(std::string_view bytes);
  // The date text straight from stored digits "YYYYMMDD" of a real date;
  // false when they are not that.
  bool DateTextOf(std::string_view bytes, std::string& text) const;

  FieldInfo field_;
  char type_;
  CodePage page_;
  std::string date_format_;
  std::string text_;                      // upper-cased
  std::array<unsigned char, 256> upper_;  // a byte's upper case (ASCII only in UTF-8)
  // For each character of the date format: the stored digit that fills it
  // (0..7), or -1 for a character of the format kept as it is, -2 for a
  // leading zero.
  std::vector<int> date_plan_;
  std::string date_text_;
};

// True when `bytes` already are the standard text of a number at their
// width with `decimals` decimals: right-aligned, digits before the point,
// exactly that many after it, and no minus before a zero.
bool IsStandardNumberText(std::string_view bytes, int decimals);

}  // namespace quillon
