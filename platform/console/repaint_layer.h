// RepaintLayer: while it lives, how its window is drawn again after the
// terminal changes size (see Console::PushRepaint). A window that cannot
// draw itself again opens one without a repaint: the screen then keeps what
// it shows, and the layers under it are not run. WindowImageLayer: the
// repaint of a window whose frame and texts stay as drawn (what changes in
// it, entries and lists, has layers of its own): its region as it stood when
// the layer was made.
//
//   RepaintLayer layer(console, [&] { Draw(console, layout, selected); });
//   WindowImageLayer window(console, top, left, bottom, right);  // once drawn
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

class WindowImageLayer {
 public:
  WindowImageLayer(Console& console, int top, int left, int bottom, int right)
      : image_(console.Save(top, left, bottom, right)),
        layer_(console, [this, &console] { console.Restore(image_); }) {}

 private:
  const ScreenImage image_;
  const RepaintLayer layer_;
};

}  // namespace quillon
