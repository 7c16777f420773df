// The table's locks in the traditional byte-range scheme (lock_scheme.h):
// record locks, the file lock, and the header lock that serialises appends
// and memo writes.
#include "platform/engine/lock_scheme.h"
#include "platform/engine/table.h"

namespace quillon {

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

Status Table::LockHeader() {
  return TakeLock(lock_scheme::kHeaderOffset, lock_scheme::kHeaderLength, LockKind::kWrite,
                  "the table header (it is appending)");
}

void Table::UnlockHeader() { file_->Unlock(lock_scheme::kHeaderOffset, lock_scheme::kHeaderLength); }

Status Table::LockRecord() { return LockRecord(recno_); }

Status Table::LockRecord(uint32_t recno) {
  if (!file_) return Status::IOError(path_ + ": the table is closed");
  if (recno < 1 || recno > lock_scheme::kMaxRecordNumber)
    return Status::InvalidArgument(path_ + ": no record " + std::to_string(recno) + " to lock");
  if (!(file_locked_ || record_locks_.count(recno))) {
    Status taken = TakeLock(lock_scheme::RecordOffset(recno), 1, Kind(), "record " + std::to_string(recno));
    if (!taken.ok()) return taken;
    record_locks_.insert(recno);
  }
  return AfterLock();
}

Status Table::LockFile() {
  if (!file_) return Status::IOError(path_ + ": the table is closed");
  if (!file_locked_) {
    Status taken = TakeLock(lock_scheme::kFileOffset, lock_scheme::kFileLength, Kind(), "the table");
    if (!taken.ok()) return taken;
    file_locked_ = true;
    record_locks_.clear();  // our record locks merged into the file lock
  }
  return AfterLock();
}

// Under a new lock, what the table holds now counts, not what we read before.
// The lock stays granted when the record cannot be read.
Status Table::AfterLock() {
  Refresh();
  return Status::Ok();
}

void Table::UnlockAll() {
  if (!file_) return;
  for (uint32_t n : record_locks_) file_->Unlock(lock_scheme::RecordOffset(n), 1);
  record_locks_.clear();
  if (file_locked_) file_->Unlock(lock_scheme::kFileOffset, lock_scheme::kFileLength);
  file_locked_ = false;
}

}  // namespace quillon
