/*
 * Shows a framed progress window that Esc can stop. The constructor saves the screen and the
 * destructor puts it back; Tick redraws at most once per interval and reads one key after each
 * draw.
 */
#include "screens/progress_window.h"

#include "screens/centre_text.h"

namespace quillon {
namespace {

constexpr std::string_view kColour = "N/W";
constexpr int kWidth = 44;  // inside the frame
constexpr std::u32string_view kFilledFrame = U"╔═╗║╝═╚║ ";
constexpr auto kInterval = std::chrono::milliseconds(40);

}  // namespace

ProgressWindow::ProgressWindow(Console& console, std::string title)
    : console_(console), saved_(console), title_(std::move(title)) {}

bool ProgressWindow::Tick(uint64_t done, uint64_t total) {
  const auto now = std::chrono::steady_clock::now();
  // Between draws no key is read, so Esc is noticed at most once per interval; the last answer is
  // given again.
  if (shown_ && now - last_ < kInterval) return stopped_;
  last_ = now;
  Draw(done, total);
  shown_ = true;
  // A key other than Esc was typed ahead for what comes after the pass: it
  // is kept for then, with whatever follows it.
  if (typed_ahead_) return stopped_;
  if (const Key key = console_.PollKey(); key != Key{}) {
    if (key.Is(KeyName::kEsc)) {
      stopped_ = true;
    } else {
      console_.PushKeys({key});
      typed_ahead_ = true;
    }
  }
  return stopped_;
}

void ProgressWindow::Draw(uint64_t done, uint64_t total) {
  // On 80 × 25, MaxRow is 24 and MaxCol is 79: top is 24 / 2 − 2 = 10 and left is (80 − 44) / 2 −
  // 1 = 17, so the frame spans columns 17 to 62.
  const int top = console_.MaxRow() / 2 - 2, left = (console_.MaxCol() + 1 - kWidth) / 2 - 1;
  const int bottom = top + 3, right = left + kWidth + 1;
  // A total of zero counts as complete, which also avoids dividing by zero; 45 of 200 gives 22 by
  // integer division.
  const uint64_t percent = total == 0 ? 100 : done * 100 / total;
  console_.DispBegin();
  console_.Box(top, left, bottom, right, kFilledFrame, kColour);
  console_.Write(top + 1, left + 1, CentreText(title_, kWidth), kColour);
  console_.Write(top + 2, left + 1,
                 CentreText(std::to_string(done) + " of " + std::to_string(total) + " records  " +
                                std::to_string(percent) + "%   Esc stops",
                            kWidth),
                 kColour);
  console_.DispEnd();
}

}  // namespace quillon
