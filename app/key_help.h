// The key help window (Alt+F1): a framed list of the program's keys over the
// middle of the screen. Any key closes it, and the screen, colour and cursor
// position are put back exactly as they were; the key is not passed on.
#pragma once

#include "platform/console/console_core.h"

namespace quillon {

void ShowKeyHelp(Console& console);

// The window of the keys added to the main screen since (Shift+F1), drawn
// and closed like the key help window.
void ShowMoreKeys(Console& console);

}  // namespace quillon
