// The dispatch table of the main screen: what each function key, Enter and
// Alt+F1/Alt+F2 does, and how much of the browser is redrawn afterwards. A
// click on the key bar stands for the function key of its slot.
//
// Every key has its entry; a procedure plugs in at the one call its entry
// makes.
#pragma once

#include "screens/session.h"

namespace quillon {

enum class LoopStep { kContinue, kQuit };

// What the browser is told after an action that did not quit.
enum class Redraw {
  kNothing,
  kInvalidate,            // the screen under the grid was overwritten
  kInvalidateAndRefresh,  // ... and the rows must be re-read
  kRefreshAll,            // the rows must be re-read
};

struct MainKeyAction {
  int event_code;
  LoopStep (*run)(Session& session);
  Redraw after;
};

// The entry of a keyboard event code; nothing for codes that only the
// browser's own event handler acts on.
const MainKeyAction* FindMainKeyAction(int event_code);

// The event code that a click on key-bar slot 0..9 stands for (F1..F10);
// 0 for the Html slot, where a click does nothing.
int KeyBarSlotEventCode(int slot);

// Runs the entry of an event code, then the redraw it asks for.
LoopStep DispatchMainKey(Session& session, int event_code);

}  // namespace quillon
