/*
 * Maps each movement key code to a TBrowse member function through a fixed table; TBMoveCursor
 * calls the member of the first entry whose code matches.
 */
#include "screens/move_cursor.h"

#include <array>

#include "platform/console/key.h"

namespace quillon {
namespace {

namespace kc = key_code;

struct Movement {
  int key_code;
  void (TBrowse::*move)();
};

// Each key code appears once here; a new entry needs a TBrowse member taking no arguments and
// returning void.
constexpr std::array<Movement, 14> kMovements = {{
    {kc::kDown, &TBrowse::down},
    {kc::kUp, &TBrowse::up},
    {kc::kPgDn, &TBrowse::pageDown},
    {kc::kPgUp, &TBrowse::pageUp},
    {kc::kCtrlPgUp, &TBrowse::goTop},
    {kc::kCtrlPgDn, &TBrowse::goBottom},
    {kc::kRight, &TBrowse::right},
    {kc::kLeft, &TBrowse::left},
    {kc::kHome, &TBrowse::home},
    {kc::kEnd, &TBrowse::_end},
    {kc::kCtrlLeft, &TBrowse::panLeft},
    {kc::kCtrlRight, &TBrowse::panRight},
    {kc::kCtrlHome, &TBrowse::panHome},
    {kc::kCtrlEnd, &TBrowse::panEnd},
}};

}  // namespace

bool TBMoveCursor(int key_code, TBrowse& browser) {
  for (const Movement& movement : kMovements) {
    if (movement.key_code == key_code) {
      (browser.*movement.move)();
      return true;
    }
  }
  return false;
}

}  // namespace quillon
