// Enter on the main screen: a memo cell opens the memo window, any other
// cell is edited in place with a field entry under the record lock.
#pragma once

#include <string>

#include "screens/session.h"

namespace quillon {

// The Enter branch: the memo window for a cell showing "<Memo>" (a memo
// field, or a character field holding exactly that text, which shows its
// own text); otherwise EditCellInPlace under the record lock, all locks released
// afterwards, and the grid re-read. A refused lock or a read-only table
// gets its alert and edits nothing. On the end position of an empty table
// there is nothing to edit.
void EnterCell(Session& session);

// Edits the highlighted cell in place; the caller holds the record lock.
// After an edit that changed the key of the controlling index the grid is
// re-read and the highlight follows the record; otherwise only its row is.
// A write the system refused is reported. When the entry was left with Up,
// Down, PgUp or PgDn that key is pushed back for the main loop to move by.
void EditCellInPlace(Session& session);

// The picture of the field entry for a value type: none for text, "@9"
// numbers, "@D" dates, "Y" logicals.
std::string EntryPicture(ValueType type);

}  // namespace quillon
