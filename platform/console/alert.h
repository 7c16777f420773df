// Alert box: a short message in a framed box centred on the screen, with a
// row of buttons; the user picks one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console_core.h"

namespace quillon {

inline constexpr std::string_view kAlertColours = "W+/R,W+/B";

// Shows `message` (UTF-8; ";" starts a new line, a line too long for the
// screen is wrapped) above `buttons` (none: a single "Ok"), with button
// `default_button` (1-based) highlighted first. Left/Right (and Tab) move
// the highlight, Enter chooses it, the first letter of a button chooses that
// button, a left click on a button chooses it; Esc gives 0. Returns the
// number of the chosen button. The screen under the box, the colour and the
// cursor are put back.
int Alert(Console& console, std::string_view message, const std::vector<std::string>& buttons = {},
          int default_button = 1, std::string_view colour_setting = kAlertColours);

}  // namespace quillon
