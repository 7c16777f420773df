#include "screens/status_fields.h"

#include <string_view>

namespace quillon {
namespace {

constexpr std::string_view kStatusColour = "N/BG";

}  // namespace

void InfoFile(Console& console, Table& table) {
  console.DispBegin();
  console.Write(0, 49, table.Deleted() ? "<Deleted>" : "         ", kStatusColour);
  console.Write(0, 59, "Record: ", kStatusColour);
  console.WriteValue(0, 67, Value::Numeric(table.RecNo()), "999999/", kStatusColour);
  console.WriteValue(0, 74, Value::Numeric(table.RecCount()), "999999", kStatusColour);
  console.DispEnd();
}

}  // namespace quillon
