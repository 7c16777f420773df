// The entries of a dialog window run with the cursor shown, the window's
// frame and texts kept for a repaint after a resize.
#pragma once

#include <vector>

#include "platform/console/field_entry.h"
#include "platform/console/repaint_layer.h"

namespace quillon {

// The window lies at top..bottom, left..right and is drawn with its entries
// displayed. True unless the form was left with Esc.
inline bool RunWindowEntries(Console& console, int top, int left, int bottom, int right,
                             std::vector<FieldEntry>& entries) {
  const WindowImageLayer window(console, top, left, bottom, right);
  console.SetCursor(1);
  RunEntryForm(console, entries);
  console.SetCursor(0);
  return !console.last_key().Is(KeyName::kEsc);
}

}  // namespace quillon
