// Ctrl+C, SIGTERM and SIGHUP during a run without a screen: the signal only
// sets a flag, and the run looks at it between records, so that it stops
// with its files cleaned away instead of dying half-way through one.
#pragma once

namespace quillon {

// Catches the signals from now on.
void WatchInterrupts();
// True once one of them came.
bool InterruptRequested();

}  // namespace quillon
