#include "platform/engine/number_field_text.h"

#include "platform/base/value.h"
#include "platform/engine/byte_marks.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/expr/text_util.h"

namespace quillon {
namespace {

// Number texts are made with at most this many decimals.
constexpr int kMostTextDecimals = 30;

}  // namespace

std::string NumberFieldText(const FieldInfo& field, std::string_view bytes) {
  return ShownNumberText(DecodeFieldValue(field, bytes));
}

// The marks cover the last 64 bytes of a wider field; what is before them
// must be blank (a number of more than 64 characters is made the general
// way).
size_t NumberTextStart(std::string_view bytes, int decimals) {
  constexpr size_t kNot = std::string_view::npos;
  if (decimals < 0 || decimals > kMostTextDecimals) return kNot;
  const size_t skipped = bytes.size() > kMostMarkedBytes ? bytes.size() - kMostMarkedBytes : 0;
  if (skipped != 0 && !TrimLeft(bytes.substr(0, skipped)).empty()) return kNot;
  const std::string_view raw = bytes.substr(skipped);
  const size_t n = raw.size();
  const size_t fraction = decimals > 0 ? static_cast<size_t>(decimals) + 1 : 0;  // ".dd"
  if (n <= fraction) return kNot;
  const size_t whole = n - fraction;  // the whole part is raw[0, whole)
  const ByteMarks marks = MarkBytes(raw);
  const size_t start = LeadingCount(marks.blanks);
  if (start >= whole) return kNot;
  const bool negative = raw[start] == '-';
  const size_t digits_from = start + (negative ? 1 : 0);
  const uint64_t wanted = MarkRange(digits_from, whole) | MarkRange(whole + 1, n);
  if (digits_from >= whole || (marks.digits & wanted) != wanted) return kNot;
  if (fraction > 0 && raw[whole] != '.') return kNot;
  // A whole part of more than one digit starts with a non-zero one, and a
  // zero whole part is a negative number only with a non-zero fraction.
  if (raw[digits_from] == '0') {
    if (whole - digits_from > 1) return kNot;
    if (negative && raw.substr(whole).find_first_of("123456789") == std::string_view::npos) return kNot;
  }
  return skipped + start;
}

}  // namespace quillon
