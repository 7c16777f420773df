#include "app/interrupts.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace quillon {
namespace {

// An atomic, not a volatile flag: the signal may reach the second worker of
// an export while the first one reads the flag. A lock-free atomic may be
// set from a signal handler.
std::atomic<bool> interrupt_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteInterrupt(int) { interrupt_requested.store(true, std::memory_order_relaxed); }

}  // namespace

void WatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

bool InterruptRequested() { return interrupt_requested.load(std::memory_order_relaxed); }

}  // namespace quillon
