// HeadlessConsole: the console over a headless back end that every screen
// test drives. Keys are queued in the key notation; a run that waits for
// more keys than were queued stops there (ScriptExhausted) and leaves its
// screen to be read back as text and colours.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console/console_core.h"
#include "platform/console/headless_backend.h"

namespace quillon::testing {

class HeadlessConsole {
 public:
  // `take_over`: the console takes the screen at once (a widget test);
  // false leaves that to the program under test.
  explicit HeadlessConsole(int rows = 25, int cols = 80, bool take_over = true)
      : console_(Adopt(std::make_unique<HeadlessBackend>(rows, cols))) {
    if (take_over) (void)console_.TakeOver();
  }
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  Console& console() { return console_; }
  HeadlessBackend& screen() { return *backend_; }
  const HeadlessBackend& screen() const { return *backend_; }
  void Type(std::string_view keys) { backend_->Type(keys); }

  // Runs `window` on the queued keys and then `keys`; false when it was
  // still waiting for a key when they ran out.
  bool Run(std::string_view keys, const std::function<void()>& window) {
    backend_->Type(keys);
    try {
      window();
      return true;
    } catch (const ScriptExhausted&) {
      console_.Flush();
      return false;
    }
  }

  // The presented row as UTF-8.
  std::string Row(int row) const { return backend_->RowText(row); }
  // The glyphs of columns first..last of a row, as they are or as UTF-8.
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
  // `length` cells of a row from a column, as UTF-8.
  std::string Slice(int row, int col, int length) const { return Text(row, col, col + length - 1); }
  Colour ColourAt(int row, int col) const { return backend_->ColourAt(row, col); }
  bool ScreenHas(std::string_view text) const {
    for (int row = 0; row < backend_->screen().rows(); ++row) {
      if (backend_->RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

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

// `count` characters of a UTF-8 row text from column `from` (frame
// characters take several bytes).
inline std::string Cells(const std::string& row, int from, int count) {
  size_t begin = 0;
  for (int col = 0; begin < row.size();) {
    if ((static_cast<unsigned char>(row[begin]) & 0xC0) != 0x80) {
      if (col == from) break;
      ++col;
    }
    ++begin;
  }
  size_t end = begin;
  for (int taken = 0; end < row.size();) {
    if ((static_cast<unsigned char>(row[end]) & 0xC0) != 0x80) {
      if (taken == count) break;
      ++taken;
    }
    ++end;
  }
  return row.substr(begin, end - begin);
}

inline std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace quillon::testing
