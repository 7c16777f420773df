// A headless console and one open table for calling the information
// screens directly, as the main screen would: keys are queued first; a
// window still waiting when they run out is left on the screen to inspect.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/console/headless_backend.h"
#include "platform/engine/table.h"
#include "support/expect_ok_at.h"

namespace quillon::testing {

class InfoConsole {
 public:
  explicit InfoConsole(const std::string& table_path) {
    auto backend = std::make_unique<HeadlessBackend>();
    backend_ = backend.get();
    console_ = std::make_unique<Console>(std::move(backend));
    EXPECT_OK(console_->TakeOver());
    console_->SetCursor(0);
    auto opened = Table::Open(table_path);
    if (!opened.ok()) throw std::runtime_error(opened.status().message());
    table_ = std::move(*opened);
    console_->SetTextCodePage(table_->code_page());
  }

  // Runs `window` on the queued keys; false when it was still waiting for
  // a key when they ran out.
  bool Run(const std::string& keys, const std::function<void()>& window) {
    backend_->Type(keys);
    try {
      window();
      return true;
    } catch (const ScriptExhausted&) {
      console_->Flush();
      return false;
    }
  }

  // `length` cells of a row from a column, as UTF-8.
  std::string Slice(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) AppendUtf8(out, backend_->screen().at(row, c).glyph);
    return out;
  }
  Colour ColourAt(int row, int col) const { return backend_->ColourAt(row, col); }

  Console& console() { return *console_; }
  Table& table() { return *table_; }
  HeadlessBackend& backend() { return *backend_; }

 private:
  HeadlessBackend* backend_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Table> table_;
};

}  // namespace quillon::testing
