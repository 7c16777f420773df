// The movement table: key codes (of the key wait and the last-key query)
// and the browser move each stands for. Screens that read keys themselves
// (the structure list) move their browser with it; the main screen moves
// through the browser's own event handler instead.
#pragma once

#include "platform/console/browser.h"

namespace quillon {

// Applies the move of a key code to the browser and gives true; gives false
// and leaves the browser alone for a key code outside the table (Enter and
// Esc among them).
bool TBMoveCursor(int key_code, TBrowse& browser);

}  // namespace quillon
