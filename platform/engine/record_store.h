// RecordStore: the record area of an open .dbf file as the table sees it:
// the bytes of the current record, and a read-ahead block for passes that
// go forward one record at a time. Every write of record bytes goes through
// here, so that neither copy can go stale by our own doing; what other
// stations wrote is seen on the next fresh read (Load without `sequential`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/env.h"

namespace quillon {

class RecordStore {
 public:
  // A sequential pass reads this much of the table at a time.
  static constexpr size_t kReadAheadBytes = 64 * 1024;

  RecordStore() = default;
  // The current record may be a view into the store's own bytes.
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;
  // `file` must outlive the store (or be detached with Attach(nullptr, ...)).
  void Attach(File* file, uint32_t header_length, uint32_t record_length);
  // The bytes of the end position (default: all blanks), for a layout whose
  // blank record is not all blanks (binary fields, null flags).
  void SetBlank(std::string blank);

  uint64_t Offset(uint32_t recno) const {
    return header_length_ + static_cast<uint64_t>(recno - 1) * record_length_;
  }

  // Makes record `recno` (1..count) current. Sequential: from the read-ahead
  // block, refilled when it does not hold the record; otherwise read fresh
  // from the file and the block is dropped. A read that comes back short of
  // the record (or of the block, where `count` says the file holds more)
  // means another program cut the file: the record reads as blanks past
  // the cut and kChanged says which record is gone. A refused read gives
  // blanks and kIOError.
  Status Load(uint32_t recno, uint32_t count, bool sequential);
  // Makes record `recno` current with `bytes` (record length), read
  // straight from the file by a pass (ReadRecords).
  void LoadRead(uint32_t recno, std::string_view bytes);
  // Makes the blank record of the end position current.
  void LoadBlank();
  // Bytes of the current record: the deletion mark, then the fields. Valid
  // until the next Load, LoadBlank or Drop.
  std::string_view current() const { return current_; }

  // Puts `bytes` at `offset` into the current record here only, not in the
  // file: the values of a change that is about to be written, readable
  // before it is (the indexes work out their keys from them).
  void Stage(size_t offset, std::string_view bytes);

  // Writes `bytes` at `offset` within record `recno`; the current record and
  // the block follow when they hold that record. Nothing changes here when
  // the write fails.
  Status Write(uint32_t recno, size_t offset, std::string_view bytes);
  // Writes whole records (and what follows them, such as the end-of-file
  // mark) from record `recno` on: an append, past every record read so far.
  Status WriteFrom(uint32_t recno, std::string_view bytes);

  // Up to `max_records` records from `first` on (never past `count`), into
  // `bytes`; gives the number of whole records read. Leaves the current
  // record and the block alone. kChanged when the file holds fewer of them
  // than `count` says (`bytes` then holds the whole records read).
  Result<uint32_t> ReadRecords(uint32_t first, uint32_t max_records, uint32_t count, std::string& bytes);

  // Forgets the read-ahead block (another station may have written since).
  void Drop() { block_count_ = 0; }
  // Whether a sequential Load of `recno` is served from the block as it is.
  bool BlockHolds(uint32_t recno) const {
    return block_count_ > 0 && recno >= block_first_ && recno - block_first_ < block_count_;
  }

 private:
  std::string_view FromBlock(uint32_t recno) const;
  Status FillBlock(uint32_t recno, uint32_t count);

  File* file_ = nullptr;
  uint32_t header_length_ = 0;
  uint32_t record_length_ = 1;

  // The current record: a view into the block, or into `fresh_` (a record
  // read on its own, or the blanks of the end position).
  std::string_view current_;
  uint32_t current_recno_ = 0;  // 0 at the end position
  std::string fresh_;
  std::string blank_;  // the end position's bytes; empty: all blanks

  // Records block_first_ .. block_first_ + block_count_ - 1.
  std::string block_;
  uint32_t block_first_ = 0;
  uint32_t block_count_ = 0;
};

}  // namespace quillon
