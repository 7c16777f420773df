// Mouse reports as a terminal sends them (to HeadlessBackend::Feed): a
// wheel turned both ways in the SGR and the older X10 form, and a click
// with its release, all over the middle of an 80x25 screen.
#pragma once

#include <string_view>

namespace quillon::testing {

inline constexpr std::string_view kWheelAndClickReports =
    "\x1b[<64;30;8M"  // wheel up (SGR)
    "\x1b[M`>("       // wheel up (X10: button 64, column 30, row 8)
    "\x1b[<65;30;8M"  // wheel down (SGR)
    "\x1b[Ma>("       // wheel down (X10)
    "\x1b[<0;30;8M"   // left press
    "\x1b[<0;30;8m";  // its release

}  // namespace quillon::testing
