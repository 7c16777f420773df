// The key bar on the last row, which the main screen and the record detail
// view share: its background, the digits of the ten function keys and the
// labels of the screen in front.
//
// Key-bar positions follow the screen width: the step between slots is the
// last column's number divided by ten, fraction kept, and a column is cut to
// its whole part only when it is used (7.9 and columns 0, 7, 15, ... on 80
// columns).
#pragma once

#include "platform/console/console_core.h"

namespace quillon {

// The key bar's background and the digits 1 to 10.
void DrawKeyBar(Console& console);
// The labels of the main browse over the key bar.
void DrawMainKeyLabels(Console& console);
// The labels of the record detail view over the key bar; each is at least as
// long as the main label in its slot, so either set cleanly covers the other.
void DrawRecordViewKeyLabels(Console& console);

// The slot 0..9 under a column of the last row: column × 10 ÷ screen width
// (the 8-column slots on 80 columns); -1 for a column outside the screen,
// which a pointer report can name after a resize or from a larger terminal.
int KeyBarSlotAt(const Console& console, int col);

}  // namespace quillon
