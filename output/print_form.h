// The print form (F9): PRINT TO PRN or FILE name, FIELDS, FOR, WHILE, ALL
// and two header lines; the listing (listing.h) goes to the print spooler
// or to a file under the file lock.
#pragma once

#include "screens/session.h"

namespace quillon {

// Runs the form; the table is back on the record it stood on. Each call is
// a new print job. `env`: the file layer a print file is written through.
void AskAndPrint(Session& session, Env* env = Env::Default());

}  // namespace quillon
