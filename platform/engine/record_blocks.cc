/*
 * Reads a table's records in blocks of a fixed count; each Next starts where the last block ended
 * and pads the buffer with `slack` blanks.
 */
#include "platform/engine/record_blocks.h"

#include <algorithm>

namespace quillon {

// per_block_ is at least one record, even when a record is longer than kBlockBytes.
RecordBlocks::RecordBlocks(Table& table, uint32_t first, size_t slack)
    : table_(table),
      length_(table.RecordSize()),
      per_block_(static_cast<uint32_t>(std::max<size_t>(1, kBlockBytes / std::max<size_t>(1, length_)))),
      slack_(slack),
      first_(first) {
  block_.reserve(static_cast<size_t>(per_block_) * length_ + slack_);
}

Result<uint32_t> RecordBlocks::Next() {
  // On the first call count_ is 0, so the first block starts at the constructor's `first`.
  first_ += count_;
  count_ = 0;
  Result<uint32_t> got = table_.ReadRecords(first_, per_block_, block_);
  if (!got.ok()) return got.status();
  count_ = *got;
  block_.append(slack_, ' ');
  return count_;
}

}  // namespace quillon
