/*
 * Runs a scrolling pick list in a screen region and returns the chosen item's 1-based number, or 0
 * on quit. PickState holds the highlighted item and the first item shown, and adjusts the first so
 * that the highlight stays in view; Draw paints the shown rows, with the highlight in the enhanced
 * colour. PickList handles movement keys itself and passes other keys, hits at either end, and
 * idle moments to an optional handler, whose answer decides whether the list ends. The same
 * drawing is handed to a RepaintLayer while the list runs.
 */
#include "platform/console/pick_list.h"

#include <algorithm>
#include <optional>

#include "platform/base/code_page.h"
#include "platform/console/repaint_layer.h"
#include "platform/console/text_wrap.h"

namespace quillon {
namespace {

// The highlight and the scroll position of a list.
class PickState {
 public:
  // first is 1-based; clamping first-1 into 0..count-1 puts 0 or an over-large value on the first
  // or last item. count must be at least 1, which PickList checks, and height is at least 1 so
  // that paging always moves.
  PickState(int count, int height, int first) : count_(count), height_(std::max(height, 1)) {
    current_ = std::clamp(first - 1, 0, count_ - 1);
    Reveal();
  }
  int current() const { return current_; }
  int first_shown() const { return first_shown_; }
  bool at_first() const { return current_ == 0; }
  bool at_last() const { return current_ == count_ - 1; }

  void MoveTo(int item) {
    current_ = std::clamp(item, 0, count_ - 1);
    Reveal();
  }
  void Page(int pages) {
    // The view scrolls by a whole region, clamped so that the last page is full, and the highlight
    // then moves by the same amount. Example: 25 items, height 10, first_shown 10, current 12;
    // Page(1) gives first_shown 15 and current 22.
    first_shown_ = std::clamp(first_shown_ + pages * height_, 0, std::max(count_ - height_, 0));
    MoveTo(current_ + pages * height_);
  }
  void FirstInRegion() { MoveTo(first_shown_); }
  void LastInRegion() { MoveTo(first_shown_ + height_ - 1); }

 private:
  void Reveal() {
    if (current_ < first_shown_) first_shown_ = current_;
    // Example: height 10, current 14, first_shown 0 gives first_shown 5, which puts the highlight
    // on the bottom row.
    if (current_ >= first_shown_ + height_) first_shown_ = current_ - height_ + 1;
  }
  int count_, height_;
  int current_ = 0;
  int first_shown_ = 0;
};

void Draw(Console& console, int top, int left, int bottom, int right, const std::vector<std::string>& items,
          const PickState& state) {
  const int width = right - left + 1;
  const CodePage page = console.text_code_page();
  const std::string standard = ColourPairText(console.colour().standard());
  const std::string enhanced = ColourPairText(console.colour().enhanced());
  console.DispBegin();
  for (int row = top; row <= bottom; ++row) {
    const int item = state.first_shown() + (row - top);
    // Rows past the last item are drawn blank in the standard colour.
    const bool exists = item < static_cast<int>(items.size());
    const std::string text =
        PadToWidth(exists ? std::string_view(items[item]) : std::string_view(), width, page);
    console.WriteBytes(row, left, text, item == state.current() ? enhanced : standard);
  }
  console.DispEnd();
}

// The next item after the current one (wrapping) whose first character is
// `typed`, ignoring case; -1 when none.
int NextByLetter(const std::vector<std::string>& items, int current, char32_t typed, CodePage page) {
  const int count = static_cast<int>(items.size());
  for (int step = 1; step <= count; ++step) {
    // The search starts one after the current item and wraps round, ending on the current item
    // itself, so a lone match that is the current item is found again.
    const int item = (current + step) % count;
    // Only the first four bytes are decoded, since only the first glyph is compared.
    const std::u32string glyphs = DecodeToGlyphs(std::string_view(items[item]).substr(0, 4), page);
    if (!glyphs.empty() && UpperGlyph(glyphs[0]) == UpperGlyph(typed)) return item;
  }
  return -1;
}

}  // namespace

int PickList(Console& console, int top, int left, int bottom, int right,
             const std::vector<std::string>& items, const PickHandler& handler, int first_item) {
  // An empty list or an inverted region returns 0 without waiting for a key.
  if (items.empty() || bottom < top || right < left) return 0;
  const int saved_shape = console.SetCursor(0);
  PickState state(static_cast<int>(items.size()), bottom - top + 1, first_item);

  // Acts on an answer of the handler; the result when the list ends.
  auto act = [&](int answer) -> std::optional<int> {
    switch (answer) {
      case pick_answer::kQuit:
        return 0;
      case pick_answer::kChoose:
        return state.current() + 1;
      case pick_answer::kNextLetter: {
        const Key& key = console.last_key();
        // Only printable characters without Ctrl start a letter search; other keys change nothing
        // and the list goes on.
        if (key.name == KeyName::kChar && !key.ctrl && key.ch > 0x20) {
          const int next = NextByLetter(items, state.current(), key.ch, console.text_code_page());
          if (next >= 0) state.MoveTo(next);
        }
        return std::nullopt;
      }
      default:
        return std::nullopt;
    }
  };
  auto call = [&](int mode) {
    // The handler receives the mode, the 1-based current item and that item's row within the
    // region. Without a handler only key mode acts: Enter chooses, Esc quits, and any other key
    // searches by letter.
    if (handler) return act(handler(mode, state.current() + 1, state.current() - state.first_shown()));
    if (mode != pick_mode::kKey) return std::optional<int>();
    if (console.last_key().Is(KeyName::kEnter)) return act(pick_answer::kChoose);
    if (console.last_key().Is(KeyName::kEsc)) return act(pick_answer::kQuit);
    return act(pick_answer::kNextLetter);
  };

  const RepaintLayer layer(console, [&] { Draw(console, top, left, bottom, right, items, state); });
  std::optional<int> result;
  while (!result) {
    Draw(console, top, left, bottom, right, items, state);
    // The key as the key wait reads it: Ctrl+E is Up, Shift+Up too.
    const Key pressed = console.WaitKey();
    const bool up = pressed.Is(KeyName::kUp), down = pressed.Is(KeyName::kDown);
    bool moved = true;
    if (up || pressed.Is(KeyName::kPgUp)) {
      // Up or PgUp on the first item does not move; it calls kTop instead, which may end the list.
      // Down and PgDn on the last item call kBottom in the same way.
      if (state.at_first()) {
        result = call(pick_mode::kTop);
        moved = false;
      } else if (up) {
        state.MoveTo(state.current() - 1);
      } else {
        state.Page(-1);
      }
    } else if (down || pressed.Is(KeyName::kPgDn)) {
      if (state.at_last()) {
        result = call(pick_mode::kBottom);
        moved = false;
      } else if (down) {
        state.MoveTo(state.current() + 1);
      } else {
        state.Page(1);
      }
    } else if (pressed.Is(KeyName::kHome) || pressed == CtrlKey(KeyName::kPgUp)) {
      state.MoveTo(0);
    } else if (pressed.Is(KeyName::kEnd) || pressed == CtrlKey(KeyName::kPgDn)) {
      state.MoveTo(static_cast<int>(items.size()) - 1);
    } else if (pressed == CtrlKey(KeyName::kHome)) {
      state.FirstInRegion();
    } else if (pressed == CtrlKey(KeyName::kEnd)) {
      state.LastInRegion();
    } else {
      result = call(pick_mode::kKey);
      moved = false;
    }
    // Idle comes after every key the list dealt with, typed ahead or not,
    // so that what a key does never depends on how fast it was typed.
    if (moved && !result) {
      Draw(console, top, left, bottom, right, items, state);
      result = call(pick_mode::kIdle);
    }
  }
  console.SetCursor(saved_shape);
  return *result;
}

}  // namespace quillon
