/*
 * Checks the terminal against the console's minimum and, when it is too small, replaces the screen
 * with one line giving both sizes.
 */
#include "screens/screen_size.h"

#include <string>

namespace quillon {

bool ScreenTooSmall(const Console& console) {
  // MaxRow and MaxCol are last indexes, so one is added to each to get counts.
  return console.MaxRow() + 1 < Console::kMinRows || console.MaxCol() + 1 < Console::kMinCols;
}

void ShowScreenTooSmall(Console& console) {
  console.DispBegin();
  console.ClearAll();
  console.Write(0, 0,
                "The terminal is " + std::to_string(console.MaxCol() + 1) + "x" +
                    std::to_string(console.MaxRow() + 1) + "; Quillon needs at least " +
                    std::to_string(Console::kMinCols) + "x" + std::to_string(Console::kMinRows) +
                    ". Enlarge it, or press Esc to quit.",
                "W+/N");
  console.DispEnd();
}

}  // namespace quillon
