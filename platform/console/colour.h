// Colours of the screen and the colour specifications that name them.
//
// A colour specification is a text of comma-separated pairs "fg/bg" in the
// letters N B G BG R RB GR W (any case); "+" after the foreground makes it
// bright, "*" after the background makes the background bright (blinking is
// off). The first pair is normal text, the second highlighted text and entry
// fields; an empty pair keeps the pair in force. Example: "BG+/B,N/W".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// One of the 16 colours: 0 black (N), 1 blue (B), 2 green (G), 3 cyan (BG),
// 4 red (R), 5 magenta (RB), 6 brown (GR), 7 white (W); +8 is the bright form.
struct Colour {
  uint8_t foreground = 7;
  uint8_t background = 0;
  bool operator==(const Colour&) const = default;
};

struct ColourSetting {
  static constexpr int kPairs = 5;
  // standard, enhanced (highlight and entry fields), border, background, unselected
  std::array<Colour, kPairs> pairs{Colour{7, 0}, Colour{0, 7}, Colour{0, 0}, Colour{0, 0}, Colour{7, 0}};
  Colour standard() const { return pairs[0]; }
  Colour enhanced() const { return pairs[1]; }
  bool operator==(const ColourSetting&) const = default;
};

// Parses a colour specification over `current`: pairs that are empty or
// missing keep the pair of `current`. An unknown letter reads as N (black):
// the parse never fails.
ColourSetting ParseColourSetting(std::string_view text, const ColourSetting& current = ColourSetting{});

// The text of a specification, e.g. "BG+/B,N/W,N/N,N/N,W/N".
std::string ColourSettingText(const ColourSetting& colours);

// The text of one pair, e.g. "BG+/B".
std::string ColourPairText(Colour colour);

}  // namespace quillon
