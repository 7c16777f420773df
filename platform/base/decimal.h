// Decimal: a number held exactly as the digits it was written with, a
// whole-number coefficient and a count of decimal places (12.50 is 1250
// with scale 2). Numeric fields are text of up to twenty places, and a
// binary double keeps only about fifteen significant digits of them; a
// Decimal keeps every one, so a value read, shown, compared or written
// back comes out digit for digit as it went in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

class Decimal {
 public:
  using Coefficient = __int128;
  // Coefficients and scales stay below 10^37, which leaves headroom for
  // comparing two of them and for every numeric field (at most 20 places).
  static constexpr int kMaxDigits = 37;

  Decimal() = default;  // zero

  // The number in `text`: blanks (and NULs) around it, an optional sign,
  // digits with at most one "." or "," as the decimal point, at least one
  // digit. Nothing when the text is anything else or holds more than
  // kMaxDigits significant digits.
  static std::optional<Decimal> Parse(std::string_view text);

  Coefficient coefficient() const { return coefficient_; }
  int scale() const { return scale_; }
  bool negative() const { return coefficient_ < 0; }
  bool is_zero() const { return coefficient_ == 0; }

  Decimal Negated() const;
  Decimal Abs() const { return negative() ? Negated() : *this; }

  // The number at `decimals` places, rounded half away from zero when
  // places are dropped. Adding places keeps the value, so the scale only
  // grows while the coefficient has room.
  Decimal Rounded(int decimals) const;

  // The nearest double (correctly rounded), for arithmetic.
  double ToDouble() const;

  // "-123.45": sign, digits and exactly `decimals` places, rounded half
  // away from zero; a value that rounds to zero has no sign.
  std::string PlainText(int decimals) const;

  // The length of PlainText(decimals), without making it.
  size_t PlainTextSize(int decimals) const;

  // PlainText right-aligned in `width` characters, or `width` asterisks
  // when it does not fit.
  std::string Text(int width, int decimals) const;

  // Numeric order: -1, 0 or 1; 1.5 and 1.50 are equal.
  static int Compare(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }

 private:
  Decimal(Coefficient coefficient, int scale) : coefficient_(coefficient), scale_(scale) {}

  Coefficient coefficient_ = 0;
  int scale_ = 0;
};

}  // namespace quillon
