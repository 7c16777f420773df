// The field structure list (F2): name, type, size and decimals of every
// field in a framed window with a five-row scrolling list and a scroll bar.
// Esc closes it with nothing; Enter closes it with the highlighted field's
// number, so the same window is the field picker of the output forms.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/console/console_core.h"
#include "platform/engine/field_info.h"
#include "platform/engine/table.h"

namespace quillon {

// Runs the window over the table's fields and gives the number (1 to the
// field count, the field's position in the table) highlighted when Enter
// was pressed, or nothing after Esc. The screen under the window is the
// caller's to save or redraw; the colour in force is put back.
std::optional<int> ShowFieldStructure(Console& console, const Table& table);

// The 36-character row of one field: the name padded to 14, the type letter
// and 5 blanks, the length right-aligned in 4, 9 blanks, the decimals
// right-aligned in 3. Bytes in `page`, as the table holds its names.
std::string FieldStructureRow(const FieldInfo& field, CodePage page = {});

// The scrolling list of `rows` in top..bottom, left..right, with a single
// frame one cell outside it and a scroll bar in column right + 1; gives the
// chosen row number (Enter) or nothing (Esc). Moves go through the movement
// table; running into either end sounds a low tone. Leaves the list's
// colour set: the caller restores its own.
std::optional<int> RunStructureList(Console& console, int top, int left, int bottom, int right,
                                    const std::vector<std::string>& rows);

}  // namespace quillon
