// The export form (F11): COPY TO file FIELDS ... FOR ... WHILE ... ALL,
// SDF or DELIMITED WITH a character, or a new table; the engine copies
// under the file lock.
#pragma once

#include "screens/session.h"

namespace quillon {

// Runs the form; the table is back on the record it stood on.
// `env`: the file layer the copy is written through.
void AskAndExport(Session& session, Env* env = Env::Default());

}  // namespace quillon
