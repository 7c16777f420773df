// A terminal shrunk below the smallest screen while the program runs: in
// place of a garbled screen, one line tells the size and the minimum until
// the terminal is large enough again.
#pragma once

#include "platform/console/console_core.h"

namespace quillon {

bool ScreenTooSmall(const Console& console);
// Clears the screen and shows the one line: the size and the minimum.
void ShowScreenTooSmall(Console& console);

}  // namespace quillon
