// The forward scan of a search: the records from the current one on, in
// the table's order, handed over as their raw bytes until one matches,
// without moving the record pointer.
//
// In record-number order the records are read in large blocks straight from
// the file. When an index controls the order, the records near the start
// are read in batches in key order; past them every record is compared once
// in file order (a flag a record kept) and the index is walked to the first
// that matched. Memory holds a batch of records, or a bit per record.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/table.h"

namespace quillon {

struct ScanWatch {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  Clock now = [] { return std::chrono::steady_clock::now(); };
  // The least time between two calls of `tick`.
  std::chrono::milliseconds interval{25};
  // Called before the first record is examined, and then before a record
  // whenever `interval` has passed since the last call, with the number of
  // the record about to be examined. True stops the scan once that record
  // has been examined.
  std::function<bool(uint32_t recno)> tick = [](uint32_t) { return false; };
};

struct ScanOutcome {
  // The record that matched; nothing when none did.
  std::optional<uint32_t> found;
  // The last record examined (0: none was).
  uint32_t last_examined = 0;
  // The scan was stopped by `tick` before it reached a match or the end.
  bool stopped = false;
  // When stopped without a match: the record after the last one examined
  // (0 for the end position).
  uint32_t next = 0;
};

// Examines records from the table's current record on (nothing when the
// table stands at its end position) with `matches`. A read or a move the
// table cannot make (a refused read, a damaged index) ends the scan with
// its status.
Result<ScanOutcome> ScanForward(Table& table, const std::function<bool(std::string_view record)>& matches,
                                const ScanWatch& watch = {});

}  // namespace quillon
