// The program's side of a records test: a headless console, the table
// opened as the program opens it, the main browser and the main loop, which
// runs until the queued input runs out and can be run again with more.
#pragma once

#include <memory>
#include <string>

#include "app/browse_table.h"
#include "platform/console/headless_backend.h"
#include "platform/table_engine.h"
#include "screens/session.h"
#include "support/expect_ok_at.h"

namespace quillon::testing {

class Station {
 public:
  // `env`: the operating-system layer the table is opened through (tests
  // that make writes fail); the real one when none is given.
  explicit Station(const std::string& path, OpenMode mode = OpenMode::kShared, Env* env = Env::Default()) {
    auto backend = std::make_unique<HeadlessBackend>();
    backend_ = backend.get();
    console_ = std::make_unique<Console>(std::move(backend));
    auto opened = Table::Open(path, mode, env);
    if (!opened.ok()) throw std::runtime_error(opened.status().message());
    table_ = std::move(*opened);
    EXPECT_OK(console_->TakeOver());
    console_->SetCursor(0);
    console_->SetTextCodePage(table_->code_page());
    console_->settings().scoreboard = false;
  }

  // Creates the browser (after the test has set up the table's order).
  void Start() {
    session_ = std::make_unique<Session>(*console_, *table_, table_->path(), MainBrowser(*console_, *table_));
  }

  // Types keys and runs the main loop on them; true when the loop quit.
  bool Run(const std::string& keys) {
    if (!session_) Start();
    backend_->Type(keys);
    try {
      RunMainLoop(*session_);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  bool ScreenHas(const std::string& text) const {
    for (int row = 0; row < backend_->screen().rows(); ++row) {
      if (backend_->RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Row(int row) const { return backend_->RowText(row); }
  // The status fields of the top row from column 49.
  std::string Status() const { return Row(0).substr(49); }

  HeadlessBackend& backend() { return *backend_; }
  const HeadlessBackend& backend() const { return *backend_; }
  Console& console() { return *console_; }
  Table& table() { return *table_; }
  Session& session() { return *session_; }

 private:
  HeadlessBackend* backend_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<Session> session_;
};

}  // namespace quillon::testing
