// ManualClockEnv: the real file system and programs with a clock of the
// test's own: Now() stands still until SleepFor() moves it on, so that a
// wait with a time limit ends at once and the same way on any machine. A
// hook runs at each sleep: the moment a waiting program is between looks.
#pragma once

#include <chrono>
#include <functional>

#include "support/forwarding_env.h"

namespace quillon::testing {

class ManualClockEnv : public ForwardingEnv {
 public:
  std::chrono::steady_clock::time_point Now() override { return now_; }
  void SleepFor(std::chrono::milliseconds duration) override {
    now_ += duration;
    ++sleeps;
    if (on_sleep) on_sleep();
  }

  int sleeps = 0;
  std::function<void()> on_sleep;

 private:
  std::chrono::steady_clock::time_point now_{};
};

}  // namespace quillon::testing
