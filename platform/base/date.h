// Date: a calendar date or the empty date, as xBase tables and expressions
// know it. Stored as a day number so that date arithmetic is plain integer
// arithmetic.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// How dates are shown, typed and read by expressions unless a run sets
// otherwise: the one default of the console, the field entries, pictures and
// compiled expressions, so that an index key is compiled and probed alike.
inline constexpr std::string_view kDefaultDateFormat = "dd-mm-yyyy";
// Two-digit years are read from here (1950 .. 2049).
inline constexpr int kDefaultEpoch = 1950;

class Date {
 public:
  // The empty date (blank date field, CTOD of an invalid text).
  Date() = default;

  // Nothing when the day does not exist (month 13, 30 February, year < 1).
  static std::optional<Date> FromYmd(int year, int month, int day);
  // Julian day number; day numbers <= 0 give the empty date.
  static Date FromDayNumber(int64_t day_number);
  // "YYYYMMDD" as stored in a date field. Eight blanks or "00000000" give the
  // empty date; anything else that is not a real date gives nothing.
  static std::optional<Date> FromDtos(std::string_view text);
  // Today's date by the local clock.
  static Date Today();

  bool empty() const { return day_number_ == 0; }
  int year() const;   // 0 for the empty date
  int month() const;  // 0 for the empty date
  int day() const;    // 0 for the empty date
  // Julian day number; 0 for the empty date.
  int64_t day_number() const { return day_number_; }
  // 1 = Sunday ... 7 = Saturday; 0 for the empty date.
  int day_of_week() const;

  // "YYYYMMDD", or eight blanks for the empty date.
  std::string Dtos() const;
  // The date in a display format: "dd-mm-yyyy", "dd-mm-yy", "mm/dd/yyyy" ...
  // ("d", "m", "y" runs are replaced by the parts; other characters stay).
  // The empty date gives the format with blanks in place of the digits.
  std::string Format(std::string_view format) const;
  // Reads a date typed in a display format; two-digit years take the
  // century of `epoch` (years below epoch % 100 are in the next century).
  // Blank text gives the empty date; an impossible date gives nothing.
  static std::optional<Date> Parse(std::string_view text, std::string_view format, int epoch = kDefaultEpoch);

  auto operator<=>(const Date&) const = default;

 private:
  explicit Date(int64_t day_number) : day_number_(day_number) {}
  int64_t day_number_ = 0;
};

}  // namespace quillon
