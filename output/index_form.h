// The index form (F3): INDEX ON key TO file FOR ... WHILE ... UNIQUE,
// composed from entries and built by the engine under the file lock. The
// new index becomes the table's order.
#pragma once

#include "screens/session.h"

namespace quillon {

// Runs the form; after a build the table stands where the engine left it
// (its first record in key order). `env`: the file layer the index is
// written through.
void AskAndBuildIndex(Session& session, Env* env = Env::Default());

}  // namespace quillon
