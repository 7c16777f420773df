// RepaintLayer: while it lives, how its window is drawn again after the
// terminal changes size (see Console::PushRepaint). A window that cannot
// draw itself again opens one without a repaint: the screen then keeps what
// it shows, and the layers under it are not run.
//
//   RepaintLayer layer(console, [&] { Draw(console, layout, selected); });
#pragma once

#include <functional>
#include <utility>

#include "platform/console/console_core.h"

namespace quillon {

class RepaintLayer {
 public:
  RepaintLayer(Console& console, std::function<void()> repaint)
      : console_(console), number_(console.PushRepaint(std::move(repaint))) {}
  ~RepaintLayer() { console_.PopRepaint(number_); }
  RepaintLayer(const RepaintLayer&) = delete;
  RepaintLayer& operator=(const RepaintLayer&) = delete;

 private:
  Console& console_;
  const int number_;
};

}  // namespace quillon
