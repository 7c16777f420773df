// What the screen benchmarks share: the process's CPU clock and a headless
// back end that also renders each screen as the terminal would be sent it.
#pragma once

#include <time.h>

#include <cstddef>
#include <string>

#include "platform/console/headless_backend.h"
#include "platform/console/terminal_renderer.h"

namespace quillon {

inline double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Counts the bytes a terminal would be sent for every presented screen.
// keep_screen also keeps the headless copy of the screen (for reading it
// back); without it only the renderer's work is measured.
class RenderingBackend : public HeadlessBackend {
 public:
  explicit RenderingBackend(bool keep_screen = true) : keep_screen_(keep_screen) {}

  void Present(const CellGrid& screen, const CursorState& cursor) override {
    if (keep_screen_) HeadlessBackend::Present(screen, cursor);
    out_.clear();
    renderer_.Render(screen, cursor, out_);
    last_bytes_ = out_.size();
    total_bytes_ += out_.size();
  }
  size_t last_bytes() const { return last_bytes_; }
  size_t total_bytes() const { return total_bytes_; }

  // The bytes of a whole repaint of the screen on a blank terminal.
  static size_t FullRedrawBytes(const CellGrid& screen, const CursorState& cursor) {
    TerminalRenderer fresh;
    std::string out;
    fresh.Render(screen, cursor, out);
    return out.size();
  }

 private:
  bool keep_screen_;
  TerminalRenderer renderer_;
  std::string out_;
  size_t last_bytes_ = 0, total_bytes_ = 0;
};

}  // namespace quillon
