// StoredDateText: the text of a date field in a date format, made straight
// from its stored digits "YYYYMMDD" without reading them into a Date, for
// passes that show the date of every record (a search, an HTML page). The
// text is the one Date::Format gives for the date the digits hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillon {

class StoredDateText {
 public:
  // `date_format` as Date::Format takes it ("dd-mm-yyyy", "mm/dd/yy" ...).
  explicit StoredDateText(std::string_view date_format);

  // The length of every text: the format's.
  size_t size() const { return places_.size(); }

  // Writes the text of the date stored as `digits` at `out`, which has room
  // for size() bytes, and gives true; false, with nothing written, when the
  // digits are not the eight digits of a real date.
  bool Put(std::string_view digits, char* out) const;

 private:
  // One character of the text: a stored digit (0..7), or `fixed` (a
  // character of the format, or a leading zero of a run longer than its
  // part's digits).
  struct Place {
    char fixed;
    int8_t digit;  // -1: fixed
  };
  std::vector<Place> places_;
};

}  // namespace quillon
