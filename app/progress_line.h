// ProgressLine: the one-line progress display of a run without a screen,
// drawn on a terminal's standard error and removed at the end: records
// done, the share of the table, the rate. Redrawn at most every tenth of a
// second; where standard error is no terminal nothing is drawn.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "platform/engine/env.h"

namespace quillon {

class ProgressLine {
 public:
  // `total`: the table's record count. `out`: nullptr draws nothing.
  ProgressLine(std::ostream* out, Env* env, uint64_t total);
  // Removes the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` records so far; drawn when due.
  void Update(uint64_t done);

  // The text for `done` records after `seconds`:
  // "  250000 records  25%  1200000 records/s".
  static std::string Text(uint64_t done, uint64_t total, double seconds);

 private:
  std::ostream* out_;
  Env* env_;
  uint64_t total_;
  std::chrono::steady_clock::time_point start_, shown_at_;
  size_t shown_width_ = 0;
};

}  // namespace quillon
