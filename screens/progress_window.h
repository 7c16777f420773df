// ProgressWindow: a small framed window over the middle of the screen that
// tells how far a long pass over the table has come ("Sorting by NAME 45%")
// and stops it on Esc. Texts are UTF-8. The screen under it comes back when it goes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/console/console_core.h"
#include "screens/saved_screen.h"

namespace quillon {

class ProgressWindow {
 public:
  ProgressWindow(Console& console, std::string title);
  ~ProgressWindow() { saved_.Restore(); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows `done` of `total` on the first call and then every few tens of
  // milliseconds, each time looking for Esc; true once Esc was pressed.
  // A key other than Esc is typed ahead for what comes after the pass: it
  // and the keys after it stay for then, and the window stops looking.
  bool Tick(uint64_t done, uint64_t total);

 private:
  void Draw(uint64_t done, uint64_t total);

  Console& console_;
  SavedScreen saved_;
  std::string title_;
  std::chrono::steady_clock::time_point last_;
  bool shown_ = false;
  bool stopped_ = false;
  bool typed_ahead_ = false;
};

}  // namespace quillon
