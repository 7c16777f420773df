/*
 * Draws a status line that starts with a carriage return, so each draw overwrites the last. Update
 * draws at most once per kRedrawInterval on the env clock and pads with spaces over longer earlier
 * text. The destructor blanks the widest width drawn.
 */
#include "app/progress_line.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};

}  // namespace

ProgressLine::ProgressLine(std::ostream* out, Env* env, uint64_t total)
    : out_(out), env_(env), total_(total), start_(env->Now()), shown_at_(start_) {}

ProgressLine::~ProgressLine() {
  if (out_ == nullptr || shown_width_ == 0) return;
  *out_ << '\r' << std::string(shown_width_, ' ') << '\r' << std::flush;
}

std::string ProgressLine::Text(uint64_t done, uint64_t total, double seconds) {
  std::string text = "  " + std::to_string(done) + " records";
  // The share is capped at 100: 250000 done of 1000000 gives 25%. With a total of 0 no share is
  // shown.
  if (total > 0) text += "  " + std::to_string(std::min<uint64_t>(100, done * 100 / total)) + "%";
  if (seconds > 0)
    text += "  " + std::to_string(static_cast<uint64_t>(static_cast<double>(done) / seconds)) + " records/s";
  return text;
}

void ProgressLine::Update(uint64_t done) {
  if (out_ == nullptr) return;
  const auto now = env_->Now();
  if (now - shown_at_ < kRedrawInterval) return;
  shown_at_ = now;
  const std::string text = Text(done, total_, std::chrono::duration<double>(now - start_).count());
  *out_ << '\r' << text;
  if (text.size() < shown_width_) *out_ << std::string(shown_width_ - text.size(), ' ');
  *out_ << std::flush;
  shown_width_ = std::max(shown_width_, text.size());
}

}  // namespace quillon
