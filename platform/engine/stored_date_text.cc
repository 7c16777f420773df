#include "platform/engine/stored_date_text.h"

#include <cctype>

#include "platform/base/date.h"
#include "platform/engine/byte_marks.h"

namespace quillon {
namespace {

int Number(std::string_view digits) {
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number;
}

}  // namespace

// Date::Format fills each run of d, m or y from its right end with the
// part's digits; those are the stored digits of the part, read from the
// right, and zeros once they run out.
StoredDateText::StoredDateText(std::string_view date_format) {
  for (size_t i = 0; i < date_format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(date_format[i])));
    if (c != 'd' && c != 'm' && c != 'y') {
      places_.push_back({date_format[i++], -1});
      continue;
    }
    size_t end = i;
    while (end < date_format.size() && std::tolower(static_cast<unsigned char>(date_format[end])) == c) ++end;
    // The part's stored digits in "YYYYMMDD": the first one and one past the last.
    const int first = c == 'y' ? 0 : c == 'm' ? 4 : 6;
    const int past = c == 'y' ? 4 : c == 'm' ? 6 : 8;
    for (size_t k = i; k < end; ++k) {
      const int digit = past - static_cast<int>(end - k);
      places_.push_back(digit >= first ? Place{'0', static_cast<int8_t>(digit)} : Place{'0', -1});
    }
    i = end;
  }
}

bool StoredDateText::Put(std::string_view digits, char* out) const {
  if (digits.size() != 8 || MarkBytes(digits).digits != 0xFF) return false;
  const int year = Number(digits.substr(0, 4)), month = Number(digits.substr(4, 2)),
            day = Number(digits.substr(6, 2));
  // Every month has its first 28 days; only later days need the calendar.
  const bool real = year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
                    (day <= 28 || Date::FromYmd(year, month, day).has_value());
  if (!real) return false;
  for (const Place& place : places_)
    *out++ = place.digit < 0 ? place.fixed : digits[static_cast<size_t>(place.digit)];
  return true;
}

}  // namespace quillon
