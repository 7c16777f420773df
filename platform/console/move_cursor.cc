/*
 * Maps movement keys to Browser moves through a fixed table of pairs, each a key and a member
 * function. MoveBrowserCursor scans the table in order and calls the first move whose key equals
 * the given key exactly.
 */
#include "platform/console/move_cursor.h"

#include <array>

namespace quillon {
namespace {

struct Movement {
  Key key;
  void (Browser::*move)();
};

constexpr std::array<Movement, 14> kMovements = {{
    {Key{KeyName::kDown}, &Browser::Down},
    {Key{KeyName::kUp}, &Browser::Up},
    {Key{KeyName::kPgDn}, &Browser::PageDown},
    {Key{KeyName::kPgUp}, &Browser::PageUp},
    {CtrlKey(KeyName::kPgUp), &Browser::GoTop},
    {CtrlKey(KeyName::kPgDn), &Browser::GoBottom},
    {Key{KeyName::kRight}, &Browser::Right},
    {Key{KeyName::kLeft}, &Browser::Left},
    {Key{KeyName::kHome}, &Browser::Home},
    {Key{KeyName::kEnd}, &Browser::End},
    {CtrlKey(KeyName::kLeft), &Browser::PanLeft},
    {CtrlKey(KeyName::kRight), &Browser::PanRight},
    {CtrlKey(KeyName::kHome), &Browser::PanHome},
    {CtrlKey(KeyName::kEnd), &Browser::PanEnd},
}};

}  // namespace

bool MoveBrowserCursor(const Key& key, Browser& browser) {
  for (const Movement& movement : kMovements) {
    // Key equality compares every field, modifiers included, so Shift+Down or Alt+Left match no
    // entry.
    if (movement.key == key) {
      (browser.*movement.move)();
      return true;
    }
  }
  return false;
}

}  // namespace quillon
