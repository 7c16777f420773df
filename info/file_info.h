// The file facts window (F1): the table's file name, type, last update,
// header and record sizes, field and record counts, and the program's
// version and credits, in a framed window until any key is pressed.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/console_core.h"
#include "platform/engine/table.h"

namespace quillon {

// Shows the window for `file_name` (the table name as start-up completed
// it), reading every figure from the table as it is drawn. The closing key
// does nothing else. Afterwards the screen, the colour and the cursor
// position are exactly as before; the cursor shape is never touched.
// The grid's view, when one is in force, is named on the free rows of the
// table's facts: `sort_text` ("NAME descending") on row 7, `filter_text`
// (the condition, in the table's code page) on row 10, each cut at the frame.
void ShowFileInfo(Console& console, Table& table, const std::string& file_name,
                  std::string_view sort_text = {}, std::string_view filter_text = {});

// The name without drive and directory: the text after the last ":" or
// "\", whichever stands later. "/" is kept, as a name typed with it is a
// name the user will recognise whole.
std::string ShownFileName(std::string_view file_name);

}  // namespace quillon
