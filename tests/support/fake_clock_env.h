// An Env whose clock moves only when the engine waits: a lock wait takes no
// time, whatever the machine's load, and the test sees how long the engine
// would have waited and how often it paused. `on_pause` runs after each
// pause (another station letting go after a while, say).
#pragma once

#include <chrono>
#include <functional>

#include "support/forwarding_env.h"

namespace quillon::testing {

class FakeClockEnv : public ForwardingEnv {
 public:
  std::chrono::steady_clock::time_point Now() override { return now_; }
  void SleepFor(std::chrono::milliseconds duration) override {
    now_ += duration;
    waited += duration;
    ++pauses;
    if (on_pause) on_pause();
  }

  std::chrono::milliseconds waited{0};
  int pauses = 0;
  std::function<void()> on_pause;

 private:
  std::chrono::steady_clock::time_point now_{};
};

}  // namespace quillon::testing
