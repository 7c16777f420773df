// What a modal window changes and puts back when it closes: the whole
// screen, the cursor position and the colour in force when it opened.
#pragma once

#include <string>

#include "platform/console/console_core.h"

namespace quillon {

class SavedScreen {
 public:
  explicit SavedScreen(Console& console)
      : console_(console),
        image_(console.SaveAll()),
        row_(console.row()),
        col_(console.col()),
        colour_(console.ColourText()) {}

  // The screen, then the colour, then the cursor position, as they were.
  void Restore() {
    console_.Restore(image_);
    console_.SetColour(colour_);
    console_.SetPos(row_, col_);
  }

 private:
  Console& console_;
  const ScreenImage image_;
  const int row_, col_;
  const std::string colour_;
};

}  // namespace quillon
