// Session: what the screen procedures share for the whole run, handed to
// each of them instead of living in globals: the console, the open table,
// the table file name given at start-up and the one browser of the main
// screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/console/browser.h"
#include "platform/console/console_core.h"
#include "platform/engine/table.h"
#include "screens/run_state.h"

namespace quillon {

class Session;

// Procedures of one folder that a screen of another folder runs from inside
// (the record detail view opens the index form and the go-to dialog; the
// output forms pick a field from the structure list).
// Procedure folders never include each other: app/ plugs these in at start;
// an empty one stands for a procedure that is not there.
struct SharedProcedures {
  std::function<void(Session&)> index_form;
  std::function<void(Session&)> go_to_record;
  // The field number chosen in the structure list, nothing after Esc. The
  // screen under the list is the caller's to save or redraw.
  std::function<std::optional<int>(Session&)> pick_field;
};

class Session {
 public:
  Session(Console& console, Table& table, std::string file_name, std::unique_ptr<Browser> browser)
      : console_(console), table_(table), file_name_(std::move(file_name)), browser_(std::move(browser)) {}

  Console& console() const { return console_; }
  Table& table() const { return table_; }
  // The command-line argument, with ".dbf" appended when it held no dot.
  const std::string& file_name() const { return file_name_; }

  // The browser of the main screen. A change of the screen size or of the
  // table's fields replaces it, in the main loop only, never while a
  // procedure has a window open: a procedure may keep the reference for its
  // whole run. Under an open window a new size gets a grid of its own, drawn
  // once.
  Browser& browser() const { return *browser_; }
  void ReplaceBrowser(std::unique_ptr<Browser> browser) { browser_ = std::move(browser); }

  SharedProcedures& procedures() { return procedures_; }
  // What procedures keep between their calls, for this run.
  RunState& run_state() { return run_state_; }

 private:
  Console& console_;
  Table& table_;
  const std::string file_name_;
  std::unique_ptr<Browser> browser_;
  SharedProcedures procedures_;
  RunState run_state_;
};

}  // namespace quillon
