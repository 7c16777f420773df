// OrderedRecords: the records of a table in its controlling order, from
// the one after the current record on, read in batches: the order gives a
// batch of record numbers, the records are read in order of their place in
// the file (neighbours in one read), and handed out in the order's order.
// A pass over many records in key order then costs a read per stretch of
// the file rather than one per record. Memory stays within kBudgetBytes
// whatever the table's size.
//
//   OrderedRecords records(table, *run);
//   for (;;) {
//     Result<uint32_t> got = records.Next();
//     if (!got.ok()) return got.status();
//     if (*got == 0) break;  // past the last record
//     for (uint32_t i = 0; i < *got; ++i) Use(records.recno(i), records.record(i));
//   }
//
// A record number past the records the file holds ends the records there,
// as a move there ends a pass at the end position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {

class OrderedRecords {
 public:
  // The records of one batch at most.
  static constexpr size_t kBudgetBytes = 16 << 20;
  // Records this close in the file are read together with the ones between.
  static constexpr size_t kGapBytes = 32 << 10;
  // The longest single read.
  static constexpr size_t kReadBytes = 1 << 20;
  // The first batch; each next one is twice as large, up to the budget, so
  // that a pass that ends early reads little.
  static constexpr uint32_t kFirstBatch = 64;

  OrderedRecords(Table& table, std::unique_ptr<RecordOrder::Run> run);

  // Reads the next batch: the number of records in it, 0 once they have run
  // out; a read the table or the order cannot make gives its status.
  Result<uint32_t> Next();

  uint32_t recno(uint32_t i) const { return recnos_[i]; }
  // True once the order has run out (the batch read last may still hold
  // records). Until then, the run goes on after that batch's last record.
  bool ended() const { return ended_; }
  RecordOrder::Run& run() { return *run_; }
  // Record `i` of the batch read last: the deletion mark, then the fields.
  std::string_view record(uint32_t i) const {
    return std::string_view(bytes_.data() + static_cast<size_t>(i) * length_, length_);
  }

 private:
  // Reads the records of `recnos_` into `bytes_`; gives how many lead the
  // batch before the first one the file does not hold.
  Result<uint32_t> ReadBatch();

  Table& table_;
  std::unique_ptr<RecordOrder::Run> run_;
  const size_t length_;
  const uint32_t most_;
  uint32_t batch_ = kFirstBatch;
  bool ended_ = false;
  std::vector<uint32_t> recnos_;
  std::vector<uint32_t> by_place_;  // batch positions in record-number order
  std::string bytes_;
  std::string stretch_;
};

}  // namespace quillon
