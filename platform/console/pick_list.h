// Pick list: a list of items in a region of the screen with a highlight bar
// that the user moves; a handler supplied by the caller is told what happens
// and decides what the list does next.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console/console_core.h"

namespace quillon {

// Why the handler is called.
namespace pick_mode {
inline constexpr int kIdle = 0;    // the list has just dealt with a key itself
inline constexpr int kTop = 1;     // the user tried to move above the first item
inline constexpr int kBottom = 2;  // the user tried to move below the last item
inline constexpr int kKey = 3;     // a key the list does not deal with (Enter and Esc too)
}  // namespace pick_mode

// What the handler tells the list to do.
namespace pick_answer {
inline constexpr int kQuit = 0;    // end, returning 0
inline constexpr int kChoose = 1;  // end, returning the highlighted item's number
inline constexpr int kGoOn = 2;
inline constexpr int kNextLetter = 3;  // highlight the next item beginning with the last key's character
}  // namespace pick_answer

// Called with the mode, the highlighted item (1-based) and its row in the
// region (0-based); reads Console::last_key for the key. Returns an answer.
using PickHandler = std::function<int(int mode, int item, int row)>;

// Shows `items` (text bytes in the console's text code page, cut or padded
// to the region's width) in the region top..bottom, left..right, items in
// the standard colour and the highlighted one in the enhanced colour, and
// lets the user move: Up, Down, PgUp, PgDn, Home and Ctrl+PgUp (first
// item), End and Ctrl+PgDn (last item), Ctrl+Home and Ctrl+End (first and
// last in the region). Other keys go to the handler (mode 3); without a
// handler Enter chooses, Esc gives 0 and a character moves to the next item
// beginning with it. Returns the chosen item number or 0; 0 at once when
// there are no items. The cursor is hidden meanwhile and its shape put back.
int PickList(Console& console, int top, int left, int bottom, int right,
             const std::vector<std::string>& items, const PickHandler& handler = {}, int first_item = 1);

}  // namespace quillon
