#include "platform/engine/ordered_record_writer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "platform/engine/record_blocks.h"

namespace quillon {
namespace {

uint32_t RecordsPerBlock(size_t record_length) {
  return static_cast<uint32_t>(
      std::max<size_t>(1, RecordBlocks::kBlockBytes / std::max<size_t>(1, record_length)));
}

// One pass: what the workers share, and the turns they take at the table
// and at the file. Block b may be read once block b-1 has been read, and
// appended once block b-1 has been appended.
class OrderedPass {
 public:
  OrderedPass(Table& table, StagedFile& out, const RecordFormat& format,
              const std::function<Status(uint64_t)>& progress)
      : table_(table),
        out_(out),
        format_(format),
        progress_(progress),
        record_length_(table.RecordSize()),
        per_block_(RecordsPerBlock(record_length_)) {}

  // Whether a second worker has anything to share.
  bool HasManyBlocks() const { return table_.RecCount() > per_block_; }

  // The worker that takes blocks first_block, first_block + stride, ...
  void Work(uint64_t first_block, uint64_t stride) {
    // Memory running out on either thread ends the pass like any failure,
    // so that the other worker is never left waiting for a turn.
    try {
      WorkBlocks(first_block, stride);
    } catch (const std::bad_alloc&) {
      Fail(Status::IOError("There is not enough memory to write the records"));
    }
  }

  Result<OrderedWriteCount> Outcome() const {
    if (failed_) return failure_;
    return count_;
  }

 private:
  void WorkBlocks(uint64_t first_block, uint64_t stride) {
    std::string records, text;
    for (uint64_t block = first_block;; block += stride) {
      if (!AwaitRead(block)) return;
      // Only the worker whose turn it is reads, and moves next_first_ on.
      const uint32_t first = next_first_;
      Result<uint32_t> got = table_.ReadRecords(first, per_block_, records);
      if (!got.ok()) return Fail(got.status());
      if (*got == 0) return EndReads();
      next_first_ += *got;
      PassReadTurn();

      records.append(format_.slack, ' ');
      size_t used = 0;
      uint64_t written = 0;
      for (uint32_t i = 0; i < *got; ++i) {
        // The buffer grows as the bytes need it, not to the most a block
        // could take: fresh memory costs more to touch than to format.
        if (text.size() - used < format_.max_record_bytes)
          text.resize(std::max(2 * text.size(), used + format_.max_record_bytes));
        const std::string_view record(records.data() + static_cast<size_t>(i) * record_length_,
                                      record_length_);
        char* at = text.data() + used;
        char* end = format_.put(at, record, first + i);
        written += end != at ? 1 : 0;
        used = static_cast<size_t>(end - text.data());
      }

      if (!AwaitAppend(block)) return;
      Status appended = out_.Append(std::string_view(text.data(), used));
      count_.passed += *got;
      count_.written += written;
      if (appended.ok() && progress_) appended = progress_(count_.passed);
      if (!appended.ok()) return Fail(appended);
      PassAppendTurn();
    }
  }

  // Waits for the block's turn to read; false when the records ran out or
  // the pass failed first.
  bool AwaitRead(uint64_t block) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return read_turn_ == block || records_ended_ || failed_; });
    return read_turn_ == block && !records_ended_ && !failed_;
  }
  bool AwaitAppend(uint64_t block) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return append_turn_ == block || failed_; });
    return !failed_;
  }
  void PassReadTurn() {
    Change([&] { ++read_turn_; });
  }
  void PassAppendTurn() {
    Change([&] { ++append_turn_; });
  }
  void EndReads() {
    Change([&] { records_ended_ = true; });
  }
  void Fail(const Status& status) {
    Change([&] {
      if (!failed_) failure_ = status;
      failed_ = true;
    });
  }
  template <typename Step>
  void Change(Step step) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      step();
    }
    changed_.notify_all();
  }

  Table& table_;
  StagedFile& out_;
  const RecordFormat& format_;
  const std::function<Status(uint64_t)>& progress_;
  const size_t record_length_;
  const uint32_t per_block_;

  // Read and written by the worker holding the turn only.
  uint32_t next_first_ = 1;
  OrderedWriteCount count_;

  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t read_turn_ = 0;
  uint64_t append_turn_ = 0;
  bool records_ended_ = false;
  bool failed_ = false;
  Status failure_;  // the first failure, once failed_
};

}  // namespace

Result<OrderedWriteCount> WriteRecordsInOrder(Table& table, StagedFile& out, const RecordFormat& format,
                                              const std::function<Status(uint64_t passed)>& progress) {
  OrderedPass pass(table, out, format, progress);
  std::jthread helper;
  if (pass.HasManyBlocks() && std::thread::hardware_concurrency() > 1) {
    try {
      helper = std::jthread([&pass] { pass.Work(1, 2); });
    } catch (const std::system_error&) {
      // No thread to be had: the calling thread does it all.
    }
  }
  pass.Work(0, helper.joinable() ? 2 : 1);
  if (helper.joinable()) helper.join();
  return pass.Outcome();
}

}  // namespace quillon
