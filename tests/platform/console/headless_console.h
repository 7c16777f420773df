// A console over a headless back end, for widget tests: keys are scripted in
// the key notation, the screen is read back as text and colours.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/console/console_core.h"
#include "platform/console/headless_backend.h"

namespace quillon::testing_support {

class HeadlessConsole {
 public:
  explicit HeadlessConsole(int rows = 25, int cols = 80)
      : console_(Adopt(std::make_unique<HeadlessBackend>(rows, cols))) {
    (void)console_.TakeOver();
  }

  Console& console() { return console_; }
  HeadlessBackend& screen() { return *backend_; }
  void Type(std::string_view keys) { backend_->Type(keys); }
  // The presented row, or the columns first..last of it.
  std::string Row(int row) const { return backend_->RowText(row); }
  std::u32string Cells(int row, int first, int last) const {
    std::u32string cells;
    for (int col = first; col <= last; ++col) cells += backend_->screen().at(row, col).glyph;
    return cells;
  }
  std::string Text(int row, int first, int last) const {
    std::string text;
    for (char32_t glyph : Cells(row, first, last)) AppendUtf8(text, glyph);
    return text;
  }
  Colour ColourAt(int row, int col) const { return backend_->ColourAt(row, col); }

 private:
  std::unique_ptr<Backend> Adopt(std::unique_ptr<HeadlessBackend> backend) {
    backend_ = backend.get();
    return backend;
  }
  HeadlessBackend* backend_ = nullptr;
  Console console_;
};

// Colours by their letters, for comparisons.
inline Colour Pair(std::string_view pair) { return ParseColourSetting(pair).standard(); }

}  // namespace quillon::testing_support
