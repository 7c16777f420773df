#include "app/interrupts.h"

#include <signal.h>

#include <initializer_list>

namespace quillon {
namespace {

volatile sig_atomic_t interrupt_requested = 0;

void NoteInterrupt(int) { interrupt_requested = 1; }

}  // namespace

void WatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

bool InterruptRequested() { return interrupt_requested != 0; }

}  // namespace quillon
