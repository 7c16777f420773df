// Deterministic sample tables: the bundled demo table and the large tables
// of the benchmarks, written through Env in the dBase III format (the
// same seed gives the same bytes).
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/status.h"
#include "platform/engine/env.h"

namespace quillon {

struct SampleTableOptions {
  uint64_t records = 300;
  uint64_t seed = 1;
  // Adds a NOTES memo field (and the .dbt beside the table).
  bool with_memo = true;
  // One record in this many is marked deleted (0: none).
  int deleted_every = 12;
  // Only NAME C(20) and AMOUNT N(10,2): 31-byte records for the largest tables.
  bool narrow = false;
};

// Writes `path` (and its .dbt) from scratch. Fields: NAME C(20), CITY C(15),
// AMOUNT N(10,2), QTY N(5), BORN D, ACTIVE L, NOTES M; names and cities mix
// plain ASCII with code page 437 letters (language driver byte 0x01).
// Files are made and written through `env`; an older file of the name is
// replaced only once the new one is whole.
Status WriteSampleTable(const std::string& path, const SampleTableOptions& options,
                        Env* env = Env::Default());

}  // namespace quillon
