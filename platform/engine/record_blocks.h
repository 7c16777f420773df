// RecordBlocks: the records of a table in record-number order, read
// straight from the file in large blocks without moving the record
// pointer, for passes that look at many records (a search, an HTML page, a
// copy). Memory stays one block whatever the table's size.
//
//   RecordBlocks blocks(table, first);
//   for (;;) {
//     Result<uint32_t> got = blocks.Next();
//     if (!got.ok()) return got.status();
//     if (*got == 0) break;  // past the last record
//     for (uint32_t i = 0; i < *got; ++i) Use(blocks.first() + i, blocks.record(i));
//   }
//
// Records appended elsewhere while the pass runs are seen (see
// Table::ReadRecords).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/table.h"

namespace quillon {

class RecordBlocks {
 public:
  // Large enough that a read costs little per record, small enough to stay
  // in the processor's cache.
  static constexpr size_t kBlockBytes = 128 << 10;

  // The records from number `first` on. Each record handed out has `slack`
  // more readable bytes after it (blanks after a block's last record), for
  // writers that copy fields a word at a time.
  explicit RecordBlocks(Table& table, uint32_t first = 1, size_t slack = 0);

  // Reads the block after the last one: the number of records in it, 0
  // once the records have run out; a read the table cannot make gives its
  // status.
  Result<uint32_t> Next();

  // The number of the first record of the block read last.
  uint32_t first() const { return first_; }
  // Record `i` of that block (i below its count): the deletion mark, then
  // the fields.
  std::string_view record(uint32_t i) const {
    return std::string_view(block_.data() + static_cast<size_t>(i) * length_, length_);
  }

 private:
  Table& table_;
  const size_t length_;
  const uint32_t per_block_;
  const size_t slack_;
  uint32_t first_;
  uint32_t count_ = 0;
  std::string block_;
};

}  // namespace quillon
