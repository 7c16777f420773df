// KeySorter: sorts index entries by (key bytes, record number) within a
// memory budget. Entries are kept as fixed records (key, then the record
// number big-endian) so that one memcmp orders them; when the budget is
// reached the sorted batch goes to a temporary run file beside the index and
// the runs are merged at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/ntx/large_buffer.h"

namespace quillon::ntx {

class KeySorter {
 public:
  static constexpr size_t kDefaultBudget = 64u << 20;

  // Run files are created in `temp_dir` through `env`.
  KeySorter(size_t key_size, bool unique, std::string temp_dir, size_t memory_budget = kDefaultBudget,
            Env* env = Env::Default());
  ~KeySorter();  // removes the run files
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Sets memory aside for about `expected` entries (at most the budget), so
  // that the batch does not grow by copying.
  void Reserve(uint64_t expected);
  // `key` must be exactly key_size bytes.
  Status Add(std::string_view key, uint32_t recno);
  // Sorts what is left; after it, count() and Next() serve the entries in
  // order (with `unique`, only the first record of each key).
  Status Finish();
  uint64_t count() const { return count_; }
  Result<bool> Next(std::string& key, uint32_t& recno);

  size_t run_files() const { return runs_.size(); }

 private:
  struct Run;
  Status SortBatch();
  Status SpillBatch();
  Status StartMerge();
  // The next record in order, before removing equal keys; null at the end.
  Result<const char*> NextRecord();
  Status AdvanceRun(Run& run);
  // Heap order: run a's record comes after run b's.
  bool RunAfter(size_t a, size_t b) const;

  static constexpr size_t kMergeBufferBytes = 4u << 20;

  size_t key_size_;
  size_t record_size_;
  bool unique_;
  std::string temp_dir_;
  size_t budget_;
  Env* env_;

  // A record of the batch by its first 8 bytes (big-endian) and its place.
  struct Item {
    uint64_t prefix;
    uint32_t index;
  };
  LargeBuffer batch_;  // records of the current batch
  LargeBuffer items_;  // an Item per record, sorted by SortBatch
  Item* items() { return reinterpret_cast<Item*>(items_.data()); }
  size_t item_count() const { return items_.size() / sizeof(Item); }
  size_t batch_pos_ = 0;
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<size_t> heap_;  // run indexes, by their current record
  bool memory_run_active_ = false;
  uint64_t count_ = 0;
  std::string last_key_;
  std::string last_record_;
  bool have_last_ = false;
};

}  // namespace quillon::ntx
