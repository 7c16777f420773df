/*
 * Draws the last-row key bar in two layers: DrawKeyBar paints the background and the digits 1 to
 * 10, then a label function writes one screen's ten labels beside those digits. Digits, labels and
 * KeyBarSlotAt all take their columns from the same fractional step, so they line up on any width.
 */
#include "screens/key_bar.h"

#include <array>
#include <string>
#include <string_view>

namespace quillon {
namespace {

constexpr std::string_view kBarColour = "N/BG";
constexpr std::string_view kDigitColour = "W/N";

using KeyBarLabels = std::array<std::string_view, 10>;
constexpr KeyBarLabels kMainLabels = {"Info", "Fields", "Index",  "Browse", "Go To",
                                      "Html", "Search", "Delete", "Print",  "Quit"};
constexpr KeyBarLabels kRecordViewLabels = {"Info",   "Fields", "Index",  "Table ", "Go To",
                                            "      ", "      ", "Delete", "Print",  "Quit"};

double KeyBarStep(const Console& console) { return console.MaxCol() / 10.0; }

void WriteLabels(Console& console, const KeyBarLabels& labels) {
  const double step = KeyBarStep(console);
  console.DispBegin();
  for (int i = 0; i < 10; ++i) {
    // Label 10 follows the two digits of "10".
    int col = i < 9 ? static_cast<int>(step * i) + 1 : static_cast<int>(step * 9) + 2;
    // Each label starts one column after its digit; on 80 columns slot 4 has its digit at int(7.9
    // × 3) = 23 and its label at 24.
    console.Write(console.MaxRow(), col, labels[i], kBarColour);
  }
  console.DispEnd();
}

}  // namespace

void DrawKeyBar(Console& console) {
  const double step = KeyBarStep(console);
  console.DispBegin();
  // A run of blanks in the bar colour goes under the digits, so labels of an earlier screen do not
  // show between them.
  console.Write(console.MaxRow(), 0, std::string(console.MaxCol(), ' '), kBarColour);
  for (int i = 0; i < 10; ++i) {
    console.Write(console.MaxRow(), static_cast<int>(step * i), std::to_string(i + 1), kDigitColour);
  }
  console.DispEnd();
}

void DrawMainKeyLabels(Console& console) { WriteLabels(console, kMainLabels); }

void DrawRecordViewKeyLabels(Console& console) { WriteLabels(console, kRecordViewLabels); }

int KeyBarSlotAt(const Console& console, int col) {
  if (col < 0 || col > console.MaxCol()) return -1;
  // On 80 columns, column 40 gives 400 / 80 = 5 and column 79 gives 790 / 80 = 9.
  return col * 10 / (console.MaxCol() + 1);
}

}  // namespace quillon
