// Station: the program's side of a screen test over one table: the headless
// console, the table opened as the program opens it, and on demand the main
// browser and the main loop, which runs until the queued input runs out and
// can be run again with more. Windows are called directly through
// HeadlessConsole::Run.
#pragma once

#include <memory>
#include <string>

#include "app/browse_table.h"
#include "platform/table_engine.h"
#include "screens/session.h"
#include "support/expect_ok.h"
#include "support/headless_console.h"

namespace quillon::testing {

class Station : public HeadlessConsole {
 public:
  // `env`: the operating-system layer the table is opened through (tests
  // that make writes fail); the real one when none is given.
  explicit Station(const std::string& path, OpenMode mode = OpenMode::kShared, Env* env = Env::Default())
      : HeadlessConsole(25, 80, /*take_over=*/false) {
    auto opened = Table::Open(path, mode, env);
    if (!opened.ok()) throw std::runtime_error(opened.status().message());
    table_ = std::move(*opened);
    EXPECT_OK(console().TakeOver());
    console().SetCursor(0);
    console().SetTextCodePage(table_->code_page());
    console().settings().scoreboard = false;
  }

  // Creates the browser (after the test has set up the table's order).
  void Start() {
    session_ = std::make_unique<Session>(console(), *table_, table_->path(), MainBrowser(console(), *table_));
  }

  // Types keys and runs the main loop on them; true when the loop quit.
  using HeadlessConsole::Run;
  bool Run(const std::string& keys) {
    if (!session_) Start();
    Type(keys);
    try {
      RunMainLoop(*session_);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // The status fields of the top row from column 49.
  std::string Status() const { return Row(0).substr(49); }

  Table& table() { return *table_; }
  Session& session() { return *session_; }

 private:
  std::unique_ptr<Table> table_;
  std::unique_ptr<Session> session_;
};

}  // namespace quillon::testing
