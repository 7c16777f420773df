#include "screens/status_fields.h"

#include <string_view>

namespace quillon {
namespace {

constexpr std::string_view kStatusColour = "N/BG";

}  // namespace

void InfoFile(Console& console, Table& table) {
  console.DispBegin();
  console.Write(0, 49, table.Deleted() ? "<Deleted>" : "         ", kStatusColour);
  RecordCounter(console, table.RecNo(), table.RecCount());
  console.DispEnd();
}

void RecordCounter(Console& console, uint32_t recno, uint32_t count) {
  console.DispBegin();
  console.Write(0, 59, "Record: ", kStatusColour);
  console.WriteValue(0, 67, Value::Numeric(recno), "999999/", kStatusColour);
  console.WriteValue(0, 74, Value::Numeric(count), "999999", kStatusColour);
  console.DispEnd();
}

}  // namespace quillon
