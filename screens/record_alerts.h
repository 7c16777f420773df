// The alerts of the record operations, shared by editing, the deletion
// toggle and append: each refusal has one fixed text.
#pragma once

#include "platform/base/status.h"
#include "platform/console/console_core.h"
#include "platform/engine/table.h"

namespace quillon {

inline constexpr std::string_view kRecordLockedText = "Record locked by another workstation";
inline constexpr std::string_view kTableLockedText = "Database is locked remotely;can't perform request";
inline constexpr std::string_view kReadOnlyText = "Table is read-only;can't perform request";
// Another program restructured, cut or replaced the file since it was opened.
inline constexpr std::string_view kTableChangedText =
    "The table was changed by another program;nothing was written";
// The same, found while reading: the table is taken up as the file holds it.
inline constexpr std::string_view kTableTakenUpAgainText =
    "The table was changed by another program;it is shown as the file holds it now";

// On a table this user cannot write, shows the read-only alert and gives
// true: the caller changes nothing.
bool RefuseReadOnly(Console& console, Table& table);

// The alert for a refused record lock: another station holds it, or the
// system said why not; nothing when `refusal` is ok.
void ShowRecordLockRefusal(Console& console, const Status& refusal);

// The alert for a move or read the table could not make (a damaged index,
// a refused read), with its reason; nothing when `status` is ok.
void ShowReadFailure(Console& console, const Status& status);

// The memo file is missing or unreadable (`problem` says which file and
// why): the alert that says so once, after the first screen.
inline constexpr std::string_view kMemoFileProblemText = "The memo file is missing or unreadable";
void ShowMemoFileProblem(Console& console, const Status& problem);

// The alert for a write that failed (disk full, the file gone, a damaged
// index), with its reason, which says what became of the change; nothing
// when `status` is ok. The first line names the file that failed: the
// table, or one of its open indexes ("The index is damaged" for a damaged
// one, "The index was changed by another program" for one replaced or
// removed under its name).
void ShowWriteFailure(Console& console, const Table& table, const Status& status);

// The open index of `table` that `status` is about (the file the failure
// carries, Status::file); nothing when it is about none.
const RecordOrder* IndexOfFailure(const Table& table, const Status& status);

}  // namespace quillon
