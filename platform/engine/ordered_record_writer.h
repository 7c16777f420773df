// WriteRecordsInOrder: a file made of what a formatter writes for each
// record of a table, in record-number order, with the formatting shared
// by two threads.
//
// The records are read in blocks (as RecordBlocks reads them). Two workers
// take every other block: each reads its block, formats it into a buffer
// of its own and appends that buffer once the block before it has been
// appended. Reads of the table and appends to the file happen one at a
// time and in block order, each worker taking its turn, so neither the
// table nor the file is ever used by both threads at once; only the
// formatting runs side by side. On a machine with two processors a pass
// over a million records takes little more than half the time of one
// worker. A table of one block, or a machine of one processor, is written
// by the calling thread alone, the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/staged_file.h"
#include "platform/engine/table.h"

namespace quillon {

struct RecordFormat {
  // Readable bytes each record has after it (blanks after a block's
  // last record), for formatters that copy fields a word at a time.
  size_t slack = 0;
  // The most bytes `put` writes for one record.
  size_t max_record_bytes = 0;
  // Writes the bytes of record number `number` (`record`: its deletion
  // mark, then its fields) at `out` and gives their end; giving `out`
  // itself leaves the record out. Both workers call it at once: it may
  // only read what they share.
  std::function<char*(char* out, std::string_view record, uint32_t number)> put;
};

// What a pass wrote.
struct OrderedWriteCount {
  uint64_t passed = 0;   // records read
  uint64_t written = 0;  // records `put` wrote bytes for
};

// Appends the bytes `format` makes of every record of `table` to `out`.
// `progress` is told the records passed after each block is appended (on
// whichever thread appended it, never on both at once); a failure it gives
// ends the pass with that failure, as a failed read or append does. The
// table's record pointer is not moved.
Result<OrderedWriteCount> WriteRecordsInOrder(Table& table, StagedFile& out, const RecordFormat& format,
                                              const std::function<Status(uint64_t passed)>& progress);

}  // namespace quillon
