/*
 * Redraws the frame's top border inside one DispBegin/DispEnd pair. It draws double rules from
 * column 1 to last, then lays the view's description over them from column 3, cut to fit. With a
 * filter, it also shows the record counter with the records that meet it.
 */
#include "screens/view_status.h"

#include <string>

#include "screens/status_fields.h"

namespace quillon {
namespace {

constexpr std::string_view kFrameColour = "BG+/B";
constexpr int kNameColumn = 3;

}  // namespace

void ShowViewStatus(Console& console, Table& table, const GridView& view) {
  const int last = console.MaxCol() - 2;
  console.DispBegin();
  std::string line;
  for (int col = 1; col <= last; ++col) line += "═";
  console.Write(1, 1, line, kFrameColour);
  std::string name = view.Description(table);
  if (!name.empty()) {
    if (view.filter_text() && !view.count().done) name += " (counting)";
    name = " " + name + " ";
    // Room for the corner's "═" on either side.
    const size_t room = static_cast<size_t>(std::max(0, last - kNameColumn));
    console.WriteBytes(1, kNameColumn, name.substr(0, room), kFrameColour);
  }
  if (view.filter_text()) RecordCounter(console, table.RecNo(), static_cast<uint32_t>(view.count().meeting));
  console.DispEnd();
}

}  // namespace quillon
