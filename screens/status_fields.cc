/*
 * Writes the top-row status fields: the deletion mark at column 49 and the record counter from
 * column 59.
 */
#include "screens/status_fields.h"

#include <string>
#include <string_view>

namespace quillon {
namespace {

constexpr std::string_view kStatusColour = "N/BG";
constexpr int kCounterColumn = 59, kCounterWidth = 21;
constexpr uint32_t kLargestInSixPlaces = 999999;

}  // namespace

void ShowStatusFields(Console& console, Table& table) {
  console.DispBegin();
  // The blank text is as long as "<Deleted>", so it covers the mark left by an earlier record.
  console.Write(0, 49, table.Deleted() ? "<Deleted>" : "         ", kStatusColour);
  RecordCounter(console, table.RecNo(), table.RecCount());
  console.DispEnd();
}

void RecordCounter(Console& console, uint32_t recno, uint32_t count) {
  console.DispBegin();
  // With six digits or fewer on both sides, the counter uses the "Record: " layout with fixed
  // pictures. A larger number on either side switches both to plain text, right-aligned in the 21
  // columns.
  if (recno > kLargestInSixPlaces || count > kLargestInSixPlaces) {
    // Two ten-digit numbers and the "/" fill the 21 columns exactly.
    std::string both = std::to_string(recno) + "/" + std::to_string(count);
    console.Write(0, kCounterColumn, std::string(kCounterWidth - both.size(), ' ') + both, kStatusColour);
  } else {
    console.Write(0, kCounterColumn, "Record: ", kStatusColour);
    console.WriteValue(0, 67, Value::Numeric(recno), "999999/", kStatusColour);
    console.WriteValue(0, 74, Value::Numeric(count), "999999", kStatusColour);
  }
  console.DispEnd();
}

}  // namespace quillon
