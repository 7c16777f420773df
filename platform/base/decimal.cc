#include "platform/base/decimal.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quillon {
namespace {

using Coefficient = Decimal::Coefficient;

// Repeated multiplication, used for the small exponents of scales and places.
Coefficient PowerOfTen(int exponent) {
  Coefficient power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The largest coefficient that fits a 64-bit piece.
constexpr Coefficient kLargestPiece = std::numeric_limits<unsigned long long>::max();

// The digits of a non-negative coefficient, written at `out` (room for 40);
// returns the end. 64-bit pieces: a 128-bit division is slow.
char* WriteDigits(Coefficient magnitude, char* out) {
  // Above 2^64 - 1, the high digits are written recursively and the low 19 follow, left-padded
  // with zeros. For example, 10^20 gives "10" followed by nineteen zeros.
  constexpr unsigned long long kPiece = 10'000'000'000'000'000'000ull;  // 10^19
  if (magnitude <= kLargestPiece) {
    return std::to_chars(out, out + 40, static_cast<unsigned long long>(magnitude)).ptr;
  }
  char* end = WriteDigits(magnitude / kPiece, out);
  char low[20];
  char* low_end =
      std::to_chars(low, low + sizeof low, static_cast<unsigned long long>(magnitude % kPiece)).ptr;
  for (long zeros = 19 - (low_end - low); zeros > 0; --zeros) *end++ = '0';
  return std::copy(low, low_end, end);
}

std::string DigitsOf(Coefficient magnitude) {
  char digits[40];
  return std::string(digits, WriteDigits(magnitude, digits));
}

// How many digits DigitsOf gives.
size_t DigitCount(Coefficient magnitude) {
  // Strips one digit at a time until the value fits 64 bits, then counts the rest. Zero counts as
  // one digit, matching the "0" that DigitsOf writes.
  size_t count = 1;
  for (; magnitude > kLargestPiece; magnitude /= 10) ++count;
  for (auto low = static_cast<unsigned long long>(magnitude); low >= 10; low /= 10) ++count;
  return count;
}

bool IsBlank(char c) { return c == ' ' || c == '\0'; }

}  // namespace

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Digits gather in 64 bits while they fit (18 of them), then in 128.
  unsigned long long low = 0;
  Coefficient coefficient = 0;
  int significant = 0, scale = 0;
  bool seen_digit = false, seen_point = false;
  for (char c : text) {
    if (c == '.' || c == ',') {
      if (seen_point) return std::nullopt;
      seen_point = true;
    } else if (c >= '0' && c <= '9') {
      seen_digit = true;
      // Leading zeros add no significant digit, but zeros after the point still add to the scale:
      // "0.005" has 1 significant digit and scale 3.
      if (coefficient > 0 || c != '0') ++significant;
      if (seen_point) ++scale;
      if (significant > kMaxDigits || scale > kMaxDigits) return std::nullopt;
      // Eighteen digits stay below 10^18, which fits unsigned 64-bit arithmetic. The slower
      // 128-bit multiply runs only from the nineteenth significant digit on.
      if (significant <= 18) {
        low = low * 10 + static_cast<unsigned>(c - '0');
        coefficient = static_cast<Coefficient>(low);
      } else {
        coefficient = coefficient * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  // Rejects empty text, a lone sign and a lone point. "-0" gives a zero coefficient, which
  // negative() reports as not negative.
  if (!seen_digit) return std::nullopt;
  return Decimal(negative ? -coefficient : coefficient, scale);
}

Decimal Decimal::Negated() const { return Decimal(-coefficient_, scale_); }

Decimal Decimal::Rounded(int decimals) const {
  decimals = std::max(decimals, 0);
  const Coefficient magnitude = negative() ? -coefficient_ : coefficient_;
  if (decimals >= scale_) {
    if (decimals > kMaxDigits) return *this;
    const Coefficient factor = PowerOfTen(decimals - scale_);
    // When widening would take the coefficient to 10^37 or beyond, the value is returned at its
    // old scale.
    if (magnitude >= PowerOfTen(kMaxDigits) / factor) return *this;
    return Decimal(coefficient_ * factor, decimals);
  }
  // Dropping places divides the magnitude and rounds on the remainder. For 1.25 (125, scale 2) to
  // one place, the quotient is 12 with remainder 5; since 5 * 2 >= 10 it becomes 13, that is 1.3.
  // -1.25 gives -1.3 by the same work on its magnitude.
  const Coefficient divisor = PowerOfTen(scale_ - decimals);
  Coefficient kept = magnitude / divisor;
  if ((magnitude % divisor) * 2 >= divisor) ++kept;
  return Decimal(negative() ? -kept : kept, decimals);
}

double Decimal::ToDouble() const {
  // A coefficient below 2^53 and a power of ten up to 10^22 are both exact
  // doubles, and one division rounds correctly: the usual field needs no
  // text conversion.
  constexpr Coefficient kExactLimit = Coefficient{1} << 53;
  if (coefficient_ > -kExactLimit && coefficient_ < kExactLimit && scale_ <= 22) {
    static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return static_cast<double>(coefficient_) / kPowers[scale_];
  }
  // "-<digits>e-<scale>": the coefficient's digits, no text of the point.
  char text[64];
  char* end = text;
  if (negative()) *end++ = '-';
  end = WriteDigits(negative() ? -coefficient_ : coefficient_, end);
  *end++ = 'e';
  // For example, coefficient 12345678901234567890 at scale 2 is read back as
  // "12345678901234567890e-2".
  end = std::to_chars(end, text + sizeof text, -scale_).ptr;
  double number = 0;
  std::from_chars(text, end, number);
  return number;
}

std::string Decimal::PlainText(int decimals) const {
  decimals = std::max(decimals, 0);
  // Only fewer places need rounding; extra places are appended as zeros below, so the coefficient
  // itself is never widened here.
  const Decimal shown = decimals < scale_ ? Rounded(decimals) : *this;
  std::string digits = DigitsOf(shown.negative() ? -shown.coefficient_ : shown.coefficient_);
  const size_t places = static_cast<size_t>(shown.scale_);
  // Leading zeros guarantee at least one whole digit: 0.005 (5, scale 3) becomes "0005" and then
  // "0.005".
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  if (decimals > 0) {
    digits.insert(digits.size() - places, ".");
    // With decimals 4 and 1.25 stored at scale 2, two zeros are appended, giving "1.2500".
    digits.append(static_cast<size_t>(decimals) - places, '0');
  }
  // The sign is taken after rounding, so -0.004 at two places has a zero coefficient and shows as
  // "0.00".
  return shown.negative() ? "-" + digits : digits;
}

size_t Decimal::PlainTextSize(int decimals) const {
  decimals = std::max(decimals, 0);
  const Decimal shown = decimals < scale_ ? Rounded(decimals) : *this;
  const size_t digits = DigitCount(shown.negative() ? -shown.coefficient_ : shown.coefficient_);
  const size_t places = static_cast<size_t>(shown.scale_);
  // Mirrors PlainText: the whole digits are those above the places, or the single padding zero
  // when there are none.
  const size_t whole = digits > places ? digits - places : 1;
  return (shown.negative() ? 1 : 0) + whole + (decimals > 0 ? static_cast<size_t>(decimals) + 1 : 0);
}

std::string Decimal::Text(int width, int decimals) const {
  const std::string text = PlainText(decimals);
  // A negative width gives an empty string, because the asterisk count is clamped at zero.
  if (width < 0 || text.size() > static_cast<size_t>(width))
    return std::string(static_cast<size_t>(std::max(width, 0)), '*');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

int Decimal::Compare(const Decimal& a, const Decimal& b) {
  const int sign_a = (a.coefficient_ > 0) - (a.coefficient_ < 0);
  const int sign_b = (b.coefficient_ > 0) - (b.coefficient_ < 0);
  // When the signs differ, the sign alone decides, so zero sorts between negatives and positives.
  if (sign_a != sign_b) return sign_a < sign_b ? -1 : 1;
  // For two negatives, the magnitudes are compared in reverse order.
  if (sign_a < 0) return Compare(b.Negated(), a.Negated());
  // Whole parts first, then the fractions at the larger of the two scales
  // (a fraction stays below 10^scale, so the widening cannot overflow).
  const Coefficient unit_a = PowerOfTen(a.scale_), unit_b = PowerOfTen(b.scale_);
  const Coefficient whole_a = a.coefficient_ / unit_a, whole_b = b.coefficient_ / unit_b;
  if (whole_a != whole_b) return whole_a < whole_b ? -1 : 1;
  const int scale = std::max(a.scale_, b.scale_);
  // For 1.5 and 1.50 the whole parts are both 1, and the fractions become 5 * 10 and 50 at scale
  // 2, so the two are equal.
  const Coefficient fraction_a = (a.coefficient_ % unit_a) * PowerOfTen(scale - a.scale_);
  const Coefficient fraction_b = (b.coefficient_ % unit_b) * PowerOfTen(scale - b.scale_);
  return (fraction_a > fraction_b) - (fraction_a < fraction_b);
}

}  // namespace quillon
