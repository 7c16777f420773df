// The memo window: a memo shown read-only in a framed window over the
// grid, titled with the field name. The user scrolls and leaves with Esc;
// the screen under it and the colour are put back exactly.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/console_core.h"

namespace quillon {

// `memo` holds the memo's bytes in the table's code page (the console's text
// code page). CR LF breaks lines, soft line breaks of old memo editors
// join them, and every other control byte shows as its picture. When memory
// cannot hold what the view needs, an alert says so instead.
void ShowMemoWindow(Console& console, std::string_view heading, const std::string& memo);

}  // namespace quillon
