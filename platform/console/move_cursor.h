// The movement table: the keys that move a browser and the move each stands
// for. The main grid (through HandleBrowserEvent) and the screens that read keys
// themselves (the structure list) move with the same table.
//
//   Up Down PgUp PgDn           a row or a page
//   Ctrl+PgUp Ctrl+PgDn         the first or last row
//   Left Right Home End         a column; the first or last on the screen
//   Ctrl+Left Ctrl+Right        pan a column
//   Ctrl+Home Ctrl+End          the first or last column
#pragma once

#include "platform/console/browser.h"
#include "platform/console/key.h"

namespace quillon {

// Applies the move of `key` to the browser and gives true; gives false and
// leaves the browser alone for a key outside the table (Enter and Esc among
// them, and the keys above with other modifiers).
bool MoveBrowserCursor(const Key& key, Browser& browser);

}  // namespace quillon
