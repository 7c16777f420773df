// The record detail view (F4): the current record field by field, "NAME =
// value", in a scrolling list inside the main frame. PgDn and PgUp page
// through the records; F1, F2, F3, F5 and F8 reach the same windows and
// actions as on the main screen; F4 or Esc goes back to the grid and F10
// ends the program.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/field_info.h"
#include "platform/engine/table.h"
#include "screens/session.h"

namespace quillon {

// Runs the view from the current record until Esc or F4 (back to the grid:
// false) or F10 (end the program: true). Each record is read from the file
// when it is shown. The table stays on the record shown last; the colour in
// force is put back and the main key-bar labels written again. The caller
// redraws its grid.
bool RunRecordView(Session& session);

// One text for a record: per field its name padded to 10, " = ", its value
// and CR LF. Values are bytes as the table holds them: text as stored
// (trailing blanks kept), numbers right-aligned in the field's width with
// its decimals, dates in `date_format`, logicals "Y" or "N", memos with
// their own line breaks.
std::string RecordText(Table& table, const std::string& date_format);

// The list items of a record text at a width: every CR LF ends an item and
// a longer line continues on the next.
std::vector<std::string> RecordLines(const std::string& record_text, int width, CodePage page);

}  // namespace quillon
