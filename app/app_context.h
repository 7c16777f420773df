// AppContext: what the procedures of the main screen share for the whole
// run, handed to each of them instead of living in globals: the console,
// the open table, the table file name given at start-up and the one browser
// of the main screen.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/console/browser.h"
#include "platform/table_engine.h"

namespace quillon {

struct AppContext {
  Console& console;
  Table& table;
  // The command-line argument, with ".dbf" appended when it held no dot.
  const std::string file_name;
  // The browser of the main screen. Only a change of the screen size
  // replaces it (its region follows the screen); procedures reach it here.
  std::unique_ptr<TBrowse> browser;
};

}  // namespace quillon
