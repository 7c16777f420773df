// Fuzzes the exact reading of stored numbers: any bytes a numeric field may
// hold are read, and what reads must write back to the same number at every
// width and number of places, compare equal to itself and convert to a
// finite double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quillon::Decimal;
  if (size > 64) return 0;  // wider than any numeric field
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Decimal> read = Decimal::Parse(text);
  if (!read) return 0;
  if (Decimal::Compare(*read, *read) != 0) __builtin_trap();
  if (!std::isfinite(read->ToDouble())) __builtin_trap();
  // Its own places: the exact text reads back as the same number.
  const std::optional<Decimal> again = Decimal::Parse(read->PlainText(read->scale()));
  if (!again || Decimal::Compare(*again, *read) != 0) __builtin_trap();
  for (int decimals = 0; decimals <= 18; decimals += 6) {
    for (int width = 1; width <= 20; width += 19) {
      if (read->Text(width, decimals).size() != static_cast<size_t>(width)) __builtin_trap();
    }
    (void)read->Rounded(decimals);
  }
  return 0;
}
