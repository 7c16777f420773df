// The table's locks in the traditional byte-range scheme (lock_scheme.h):
// record locks, the file lock, and the header lock that serialises appends
// and memo writes.
#include "platform/engine/lock_scheme.h"
#include "platform/engine/table.h"

namespace quillon {
namespace {

// Between tries of a lock another station holds: short against the usual
// hold (an append syncs twice), long enough not to spin.
constexpr std::chrono::milliseconds kLockRetryPause{5};

}  // namespace

// Takes a lock at once or says why not: kLocked (another station holds it)
// or kIOError.
Status Table::TakeLock(uint64_t offset, uint64_t length, LockKind kind, const std::string& what) {
  switch (file_->Lock(offset, length, kind)) {
    case LockOutcome::kGranted:
      return Status::Ok();
    case LockOutcome::kRefused:
      return Status::Locked(path_ + ": another station holds the lock of " + what);
    case LockOutcome::kFailed:
      break;
  }
  return Status::IOError(path_ + ": the system refused the lock of " + what);
}

// Our lock and the same lock in the other schemes of the table's version,
// all or none.
Status Table::TakeLocks(uint64_t offset, uint64_t length, LockKind kind, const std::string& what,
                        const std::vector<lock_scheme::Range>& also) {
  Status taken = TakeLock(offset, length, kind, what);
  for (size_t i = 0; taken.ok() && i < also.size(); ++i) {
    taken = TakeLock(also[i].offset, also[i].length, kind, what);
    if (taken.ok()) continue;
    for (size_t k = 0; k < i; ++k) file_->Unlock(also[k].offset, also[k].length);
    file_->Unlock(offset, length);
  }
  return taken;
}

// Tries a lock until it is granted or the lock wait has passed: another
// station holds a record or the append lock only for a moment.
Status Table::TakeLockWaiting(uint64_t offset, uint64_t length, LockKind kind, const std::string& what,
                              const std::vector<lock_scheme::Range>& also) {
  const auto deadline = env_->Now() + lock_wait_;
  for (;;) {
    Status taken = TakeLocks(offset, length, kind, what, also);
    if (taken.code() != Status::Code::kLocked || env_->Now() >= deadline) return taken;
    env_->SleepFor(kLockRetryPause);
  }
}

Status Table::LockHeader() {
  return TakeLockWaiting(lock_scheme::kHeaderOffset, lock_scheme::kHeaderLength, LockKind::kWrite,
                         "the table header (it is appending)",
                         lock_scheme::VersionHeaderRanges(table_version_));
}

void Table::UnlockHeader() {
  file_->Unlock(lock_scheme::kHeaderOffset, lock_scheme::kHeaderLength);
  for (const lock_scheme::Range& r : lock_scheme::VersionHeaderRanges(table_version_))
    file_->Unlock(r.offset, r.length);
}

std::vector<lock_scheme::Range> Table::VersionRecordRanges(uint32_t recno) const {
  return lock_scheme::VersionRecordRanges(table_version_, recno, records_.Offset(recno),
                                          header_.record_length);
}

void Table::UnlockRecordRanges(uint32_t recno) {
  file_->Unlock(lock_scheme::RecordOffset(recno), 1);
  for (const lock_scheme::Range& r : VersionRecordRanges(recno)) file_->Unlock(r.offset, r.length);
}

Status Table::LockRecord() {
  if (at_end_) return LockRecord(recno_);
  const uint32_t recno = recno_;
  const bool held_before = file_locked_ || record_locks_.count(recno) > 0;
  if (Status locked = LockRecord(recno); !locked.ok()) return locked;
  // Whoever locks a record means to write it: find out now, not after the
  // user has typed, when it is gone or the file is another table.
  Status unchanged = CheckUnchanged(recno);
  if (!unchanged.ok() && !held_before) {
    UnlockRecordRanges(recno);
    record_locks_.erase(recno);
  }
  return unchanged;
}

Status Table::LockRecord(uint32_t recno) {
  if (!file_) return Status::IOError(path_ + ": the table is closed");
  if (recno < 1 || recno > lock_scheme::kMaxRecordNumber)
    return Status::InvalidArgument(path_ + ": no record " + std::to_string(recno) + " to lock");
  if (!(file_locked_ || record_locks_.count(recno))) {
    Status taken = TakeLockWaiting(lock_scheme::RecordOffset(recno), 1, Kind(),
                                   "record " + std::to_string(recno), VersionRecordRanges(recno));
    if (!taken.ok()) return taken;
    record_locks_.insert(recno);
  }
  return AfterLock();
}

Status Table::LockFile() {
  if (!file_) return Status::IOError(path_ + ": the table is closed");
  if (!file_locked_) {
    Status taken = TakeLocks(lock_scheme::kFileOffset, lock_scheme::kFileLength, Kind(), "the table",
                             lock_scheme::VersionFileRanges(table_version_));
    if (!taken.ok()) return taken;
    file_locked_ = true;
    record_locks_.clear();  // our record locks merged into the file lock
  }
  return AfterLock();
}

// Under a new lock, what the table holds now counts, not what we read before.
// The lock stays granted when the record cannot be read.
Status Table::AfterLock() {
  IgnoreStatus(Refresh(), "the lock stays granted; the next read of the record says why it failed");
  return Status::Ok();
}

void Table::UnlockAll() {
  if (!file_) return;
  for (uint32_t n : record_locks_) UnlockRecordRanges(n);
  record_locks_.clear();
  if (file_locked_) {
    file_->Unlock(lock_scheme::kFileOffset, lock_scheme::kFileLength);
    for (const lock_scheme::Range& r : lock_scheme::VersionFileRanges(table_version_))
      file_->Unlock(r.offset, r.length);
  }
  file_locked_ = false;
}

}  // namespace quillon
