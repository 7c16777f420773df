// Numeric fields read exactly: the time to turn the stored text of numbers
// into values (and back into the field's text), against the reference of
// reading the same texts as doubles with std::from_chars, in the same run.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "platform/engine/dbf_field_codec.h"

namespace quillon {
namespace {

using bench::Clock;
using bench::Seconds;

// Field texts of N(12,2), N(20,0) and N(20,18) shapes, right-aligned.
std::vector<std::pair<FieldInfo, std::string>> MakeTexts(int count) {
  // The three shapes are taken in turn (i % 3), so each makes up about a third of the texts.
  const FieldInfo shapes[] = {{"A", FieldType::kNumeric, 12, 2},
                              {"B", FieldType::kNumeric, 20, 0},
                              {"C", FieldType::kNumeric, 20, 18}};
  std::vector<std::pair<FieldInfo, std::string>> texts;
  // The seed is fixed and stepped by xorshift shifts, so every run builds the same texts.
  unsigned long long seed = 88172645463325252ull;
  for (int i = 0; i < count; ++i) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    const FieldInfo& field = shapes[i % 3];
    // Below 10^17 the number has at most 17 digits, so N(20,0) gets up to 17 digits; N(12,2) gets
    // 7 + "." + 2 = 10 characters; N(20,18) gets "0." plus 18 digits, the full 20.
    std::string digits = std::to_string(seed % 100000000000000000ull);
    std::string text = field.decimals == 0   ? digits
                       : field.decimals == 2 ? digits.substr(0, 7) + "." + digits.substr(7, 2)
                                             : "0." + (digits + digits).substr(0, 18);
    // Padding on the left up to the field length right-aligns the text. For example, a
    // 10-character N(12,2) text gets two spaces.
    texts.emplace_back(field, std::string(static_cast<size_t>(field.length) - text.size(), ' ') + text);
  }
  return texts;
}

}  // namespace
}  // namespace quillon

int main() {
  using namespace quillon;
  constexpr int kCount = 1'000'000;
  const auto texts = MakeTexts(kCount);
  // Each measure keeps its fastest of the three runs; the 1e9 start is beaten by the first run.
  double best_exact = 1e9, best_round_trip = 1e9, best_double = 1e9;
  // Every result is added into sink, and the exit code depends on it, so none of the loops'
  // results goes unused.
  double sink = 0;
  for (int run = 0; run < 3; ++run) {
    auto start = Clock::now();
    for (const auto& [field, text] : texts) sink += DecodeFieldValue(field, text).number;
    best_exact = std::min(best_exact, Seconds(start));

    start = Clock::now();
    size_t bytes = 0;
    for (const auto& [field, text] : texts)
      bytes += EncodeFieldValue(field, DecodeFieldValue(field, text))->size();
    best_round_trip = std::min(best_round_trip, Seconds(start));
    sink += static_cast<double>(bytes);

    start = Clock::now();
    for (const auto& [field, text] : texts) {
      // std::from_chars does not skip leading spaces, so the read starts at the first non-space
      // byte.
      const size_t first = text.find_first_not_of(' ');
      double number = 0;
      std::from_chars(text.data() + first, text.data() + text.size(), number);
      sink += number;
    }
    best_double = std::min(best_double, Seconds(start));
  }
  std::printf("number_bench: %d numeric field texts (N(12,2), N(20,0), N(20,18)), best of three\n", kCount);
  std::printf("  exact read (DecodeFieldValue)        %7.3f s   %5.2f x the double reading\n", best_exact,
              best_exact / best_double);
  std::printf("  exact read + write back (Encode)     %7.3f s   %5.2f x the double reading\n",
              best_round_trip, best_round_trip / best_double);
  std::printf("  reference: std::from_chars to double %7.3f s\n", best_double);
  return sink == 0 ? 1 : 0;
}
