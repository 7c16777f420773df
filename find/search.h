// F7: searches the field of the grid's current column for a text, from the
// current record on, ignoring case, and leaves the table on the first
// record whose value holds it (or where it was, after an alert, when none
// does). Esc stops the scan. Character, numeric and date fields can be
// searched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screens/session.h"

namespace quillon {

// What the search keeps for the whole run: the text typed last and the
// field it was typed for. A search in the same field offers the text
// again; one in another field offers blanks of its width.
struct SearchMemory {
  std::optional<int> field;
  std::optional<std::string> text;  // bytes in the table's code page
};

// The dialog, then the scan of field `field` (the one the grid's current
// column shows). A logical or memo field gets the alert "No search
// possible!" and nothing else. The screen, the colour and the cursor
// position are put back.
void RunSearchForm(Session& session, int field);

// How a scan ended.
enum class SearchOutcome { kFound, kStopped, kNone };

// Shift+F7: the search again, for the kept text in the kept column, from
// the record after the current one in the order the grid shows (through
// its view when one is in force). When nothing further matches: "No
// matching data found!" and the record stays where it was. Before any
// search with a text, the search dialog of the grid's current column.
void SearchAgain(Session& session);

// The scan for `text` (taken as given: the dialog trims it) in field
// `field`. Shows the record being examined in the record counter on row 0,
// sent to the terminal every few tens of milliseconds while the keyboard is
// polled for Esc (other keys are taken and ignored). Leaves the table on
// the match; after Esc on the record after the last one examined; when
// nothing matched, shows "No matching data found!" and stays on the start
// record.
SearchOutcome SearchField(Session& session, std::string_view text, int field);

}  // namespace quillon
