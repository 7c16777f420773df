// ColumnMatch: whether a search text occurs, ignoring case, in the
// comparison text of one field, read straight from a record's raw bytes so
// that a scan of the whole table need not make each record current.
//
// The comparison text by the field's type letter: a character value
// upper-cased through the table's code page; a date in the date format; a
// number as the text its field shows (number_field_text.h). The search
// text is upper-cased the same way. An empty search text occurs in every
// comparison text, as in any substring test.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/base/code_page.h"
#include "platform/engine/field_info.h"
#include "platform/engine/stored_date_text.h"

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

  FieldInfo field_;
  char type_;
  CodePage page_;
  std::string date_format_;
  std::string text_;                      // upper-cased
  std::array<unsigned char, 256> upper_;  // a byte's upper case (ASCII only in UTF-8)
  StoredDateText stored_date_;
  std::string date_text_;
};

}  // namespace quillon
