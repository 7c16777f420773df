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
  // The records of one batch at most: a table this size or smaller is read
  // once for a pass over all its records in key order; a larger one is read
  // once for every batch of this size, memory staying the same.
  static constexpr size_t kBudgetBytes = size_t{256} << 20;
  // Records this close in the file are read together with the ones between
  // (a page: a read of its own costs more than the bytes between).
  static constexpr size_t kGapBytes = 4 << 10;
  // The longest single read.
  static constexpr size_t kReadBytes = 1 << 20;
  // The first batch; each next one is kGrowth times as large, so that a
  // pass that ends early reads little, until a batch would be spread over
  // the whole file: then it takes the budget, since a batch that reads the
  // whole file costs the same whatever its size.
  static constexpr uint32_t kFirstBatch = 64;
  static constexpr uint32_t kGrowth = 8;

  // The batches read at most `budget_bytes` of records, and at most
  // `most_records` records (for a reader that wants only the first few
  // records this way).
  struct Limits {
    uint32_t most_records = UINT32_MAX;
    size_t budget_bytes = kBudgetBytes;
  };
  OrderedRecords(Table& table, std::unique_ptr<RecordOrder::Run> run);
  OrderedRecords(Table& table, std::unique_ptr<RecordOrder::Run> run, Limits limits);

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
    if (in_place_)
      return std::string_view(whole_.data() + static_cast<size_t>(recnos_[i] - lowest_) * length_, length_);
    return std::string_view(bytes_.get() + static_cast<size_t>(i) * length_, length_);
  }
  // Asks the processor to fetch record `i` (below the count) into its cache
  // while the records before it are used: records in key order lie all
  // over a batch read in place, and waiting for each costs more than the
  // rest of a pass's work on it.
  void Prefetch(uint32_t i) const {
    const char* at = record(i).data();
    __builtin_prefetch(at);
    __builtin_prefetch(at + length_ - 1);
  }
  // How far ahead of the record in use a pass prefetches.
  static constexpr uint32_t kPrefetchAhead = 16;

 private:
  // Reads the records of `recnos_` into `bytes_`; gives how many lead the
  // batch before the first one the file does not hold.
  Result<uint32_t> ReadBatch();
  // The same for a batch spread thinly over the file: its records sorted
  // by place, neighbours read together.
  Result<uint32_t> ReadSparse();
  // The same for a batch that covers most of its stretch of the file: the
  // stretch read from end to end, a piece at a time, each record taken from
  // the piece it lies in (the records found by piece in one counting pass,
  // not sorted).
  Result<uint32_t> ReadDense(uint32_t lowest, uint32_t highest);
  // The same when that stretch fits the budget: it is read in one piece and
  // the records are handed out where they lie in it, copied nowhere.
  Result<uint32_t> ReadInPlace(uint32_t lowest, uint32_t highest);
  // Copies record `recno` from `stretch_`, which holds the records from
  // `first` on (`got` of them), to batch position `at`; false when the
  // stretch does not hold it.
  bool Take(uint32_t at, uint32_t recno, uint32_t first, uint32_t got);
  // Asks the processor to fetch batch position `at` of bytes_ for a write.
  void PrefetchForWrite(uint32_t at) const {
    char* place = bytes_.get() + static_cast<size_t>(at) * length_;
    __builtin_prefetch(place, 1);
    __builtin_prefetch(place + length_ - 1, 1);
  }

  Table& table_;
  std::unique_ptr<RecordOrder::Run> run_;
  const size_t length_;
  const size_t budget_;
  const uint32_t most_;
  uint32_t batch_;
  bool ended_ = false;
  std::vector<uint32_t> recnos_;
  std::vector<uint64_t> by_place_;  // sparse: record number, then batch position
  std::vector<uint32_t> in_piece_;  // dense: batch positions grouped by piece
  std::vector<uint32_t> piece_starts_;
  std::unique_ptr<char[]> bytes_;  // not cleared: every record is written before it is read
  size_t capacity_ = 0;            // records bytes_ holds
  // The batch's records lie in whole_, which starts at record lowest_.
  bool in_place_ = false;
  uint32_t lowest_ = 0;
  std::string whole_;
  std::string stretch_;  // a piece of the file read
};

}  // namespace quillon
