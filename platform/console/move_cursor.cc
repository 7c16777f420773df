#include "platform/console/move_cursor.h"

#include <array>

namespace quillon {
namespace {

struct Movement {
  Key key;
  void (TBrowse::*move)();
};

constexpr std::array<Movement, 14> kMovements = {{
    {Key{KeyName::kDown}, &TBrowse::down},
    {Key{KeyName::kUp}, &TBrowse::up},
    {Key{KeyName::kPgDn}, &TBrowse::pageDown},
    {Key{KeyName::kPgUp}, &TBrowse::pageUp},
    {CtrlKey(KeyName::kPgUp), &TBrowse::goTop},
    {CtrlKey(KeyName::kPgDn), &TBrowse::goBottom},
    {Key{KeyName::kRight}, &TBrowse::right},
    {Key{KeyName::kLeft}, &TBrowse::left},
    {Key{KeyName::kHome}, &TBrowse::home},
    {Key{KeyName::kEnd}, &TBrowse::_end},
    {CtrlKey(KeyName::kLeft), &TBrowse::panLeft},
    {CtrlKey(KeyName::kRight), &TBrowse::panRight},
    {CtrlKey(KeyName::kHome), &TBrowse::panHome},
    {CtrlKey(KeyName::kEnd), &TBrowse::panEnd},
}};

}  // namespace

bool TBMoveCursor(const Key& key, TBrowse& browser) {
  for (const Movement& movement : kMovements) {
    if (movement.key == key) {
      (browser.*movement.move)();
      return true;
    }
  }
  return false;
}

}  // namespace quillon
