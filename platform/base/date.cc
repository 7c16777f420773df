/*
 * Converts between calendar dates and Julian day numbers with integer formulas, and reads and
 * writes dates as eight-digit stored text and as display formats built of d, m and y runs. A Date
 * holds only a day number, and each of year, month and day recomputes all three parts from it
 * through FromDayNumberParts. Every path that starts from parts goes through FromYmd, so an
 * impossible day never gets a day number. Day number zero is the empty date, and each reader and
 * writer checks for it first.
 */
#include "platform/base/date.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace quillon {
namespace {

// Proleptic Gregorian calendar <-> Julian day number (Fliegel and Van Flandern).
int64_t ToDayNumber(int64_t y, int64_t m, int64_t d) {
  // Months are renumbered so the year starts in March, which puts February's leap day at the
  // year's end. For 2000-01-01 this gives a=1, yy=6799, mm=10 and day number 2451545.
  int64_t a = (14 - m) / 12;
  int64_t yy = y + 4800 - a;
  int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

struct Ymd {
  int year, month, day;
};

// Inverts ToDayNumber with the same March-based counting; 2451545 comes back as year 2000, month
// 1, day 1.
Ymd FromDayNumberParts(int64_t jdn) {
  int64_t a = jdn + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  Ymd out;
  out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  out.month = static_cast<int>(m + 3 - 12 * (m / 10));
  out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return out;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool AllOf(std::string_view text, char c) {
  for (char ch : text)
    if (ch != c) return false;
  return true;
}

}  // namespace

std::optional<Date> Date::FromYmd(int year, int month, int day) {
  // The ranges are checked before DaysInMonth is called, since it indexes its table by month - 1
  // and needs a month of 1..12.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > DaysInMonth(year, month)) return std::nullopt;
  return Date(ToDayNumber(year, month, day));
}

Date Date::FromDayNumber(int64_t day_number) {
  // Keep within years 1..9999 so that every date has an eight-digit text.
  if (day_number < ToDayNumber(1, 1, 1) || day_number > ToDayNumber(9999, 12, 31)) return Date();
  return Date(day_number);
}

std::optional<Date> Date::FromDtos(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  // Both blank forms are accepted before the digit check below, which would reject them.
  if (AllOf(text, ' ') || AllOf(text, '0')) return Date();
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < widths[i]; ++k, ++pos) {
      if (!std::isdigit(static_cast<unsigned char>(text[pos]))) return std::nullopt;
      parts[i] = parts[i] * 10 + (text[pos] - '0');
    }
  }
  // FromYmd rejects text that is all digits but names an impossible day, such as "20230230".
  return FromYmd(parts[0], parts[1], parts[2]);
}

Date Date::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r gives years counted from 1900 and months counted from 0, hence the adjustments
  // below.
  localtime_r(&now, &local);
  return *FromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int Date::year() const { return empty() ? 0 : FromDayNumberParts(day_number_).year; }
int Date::month() const { return empty() ? 0 : FromDayNumberParts(day_number_).month; }
int Date::day() const { return empty() ? 0 : FromDayNumberParts(day_number_).day; }

int Date::day_of_week() const {
  // For day number 2451545, a Saturday, (2451545 + 1) % 7 = 6, and adding 1 gives 7.
  if (empty()) return 0;
  // Julian day 0 was a Monday; the day of the week counts Sunday as 1.
  return static_cast<int>((day_number_ + 1) % 7) + 1;
}

std::string Date::Dtos() const {
  if (empty()) return std::string(8, ' ');
  Ymd p = FromDayNumberParts(day_number_);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", p.year, p.month, p.day);
  return buffer;
}

std::string Date::Format(std::string_view format) const {
  std::string out(format);
  // The empty date uses zero parts only so that the loop still runs; each of its digits is then
  // written as a blank.
  Ymd p = empty() ? Ymd{0, 0, 0} : FromDayNumberParts(day_number_);
  // Fill each run of d, m or y from its right end with the part's digits.
  for (size_t i = 0; i < out.size();) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    if (c != 'd' && c != 'm' && c != 'y') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < out.size() && std::tolower(static_cast<unsigned char>(out[end])) == c) ++end;
    int part = c == 'd' ? p.day : c == 'm' ? p.month : p.year;
    // Digits beyond the run's width are dropped from the left, so year 2024 in a "yy" run becomes
    // "24".
    for (size_t k = end; k > i; --k) {
      out[k - 1] = empty() ? ' ' : static_cast<char>('0' + part % 10);
      part /= 10;
    }
    i = end;
  }
  return out;
}

std::optional<Date> Date::Parse(std::string_view text, std::string_view format, int epoch) {
  if (AllOf(text, ' ')) return Date();
  int day = 0, month = 0, year = 0, year_digits = 0;
  bool seen_digit = false;
  // Only positions common to the text and the format are read. A blank at a digit position counts
  // as 0 but not as a typed digit.
  size_t n = std::min(text.size(), format.size());
  for (size_t i = 0; i < n; ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (c != 'd' && c != 'm' && c != 'y') continue;
    char t = text[i];
    if (t == ' ') t = '0';
    if (!std::isdigit(static_cast<unsigned char>(t))) return std::nullopt;
    seen_digit = seen_digit || text[i] != ' ';
    int digit = t - '0';
    if (c == 'd') day = day * 10 + digit;
    if (c == 'm') month = month * 10 + digit;
    if (c == 'y') {
      year = year * 10 + digit;
      ++year_digits;
    }
  }
  // Text with no typed digit at any d, m or y position, such as "  -  -    ", gives the empty
  // date.
  if (!seen_digit) return Date();
  // "05-03-24" in "dd-mm-yy" with epoch 1950 gives 24 + 1900 = 1924, which is below 1950, so the
  // year becomes 2024. A format with no y run also takes this path, giving year 2000 for epoch
  // 1950.
  if (year_digits <= 2) {
    int century = epoch / 100 * 100;
    year += century;
    if (year < epoch) year += 100;
  }
  return FromYmd(year, month, day);
}

}  // namespace quillon
