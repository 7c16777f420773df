// Env: the operating-system calls of the table engine (files, sizes,
// byte-range locks), behind one narrow interface so that tests can inject a
// failing write or a full disk. The POSIX implementation is Env::Default().
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/date.h"
#include "platform/base/status.h"

namespace quillon {

enum class LockKind { kRead, kWrite };

enum class LockOutcome {
  kGranted,
  kRefused,  // another open of the file holds a conflicting lock
  kFailed,   // the system could not take the lock at all
};

// Which file a name or an open leads to (device and inode): another program
// may replace a file by renaming another one over its name, or remove it,
// while we hold it open.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// One open file. Reads and writes are positional; nothing is mapped into
// memory, so another program truncating the file cannot crash us.
class File {
 public:
  virtual ~File() = default;

  // Reads up to `length` bytes at `offset`; fewer at the end of the file.
  virtual Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) = 0;
  // Writes all of `bytes` at `offset` or reports why not (a failed write may
  // have written a part).
  virtual Status WriteAt(uint64_t offset, std::string_view bytes) = 0;
  virtual Result<uint64_t> Size() = 0;
  // Makes what was written durable before what is written next.
  virtual Status Sync() = 0;

  // Non-blocking byte-range lock owned by this open (not by the process), so
  // that two opens in one process conflict like two stations.
  virtual LockOutcome Lock(uint64_t offset, uint64_t length, LockKind kind) = 0;
  virtual void Unlock(uint64_t offset, uint64_t length) = 0;

  // The file this open holds; nothing when the system cannot tell (a file
  // in memory), and then nobody checks.
  virtual std::optional<FileIdentity> Identity() { return std::nullopt; }
};

class Env {
 public:
  virtual ~Env() = default;

  // The POSIX environment; lives for the whole run.
  static Env* Default();

  // Opens an existing file. Errors: kNotFound when it does not exist,
  // kReadOnly when `writable` was asked and the user or the file system may
  // not write it, kIOError otherwise. Messages name the file.
  virtual Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) = 0;
  // Creates (or empties) a file for writing.
  virtual Result<std::unique_ptr<File>> Create(const std::string& path) = 0;
  // Creates a file that must not exist yet (kIOError when it does): the
  // temporary name of a file that is written whole and then renamed.
  virtual Result<std::unique_ptr<File>> CreateNew(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // True when `path` names a folder.
  virtual bool IsFolder(const std::string& path) = 0;
  // True when both names lead to one existing file (links and "./" included).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // The file `path` leads to now. kNotFound when the name leads nowhere;
  // kIOError when the system cannot tell.
  virtual Result<FileIdentity> IdentityOf(const std::string& path);
  // Gives `from` the name `to`, replacing a file of that name in one step.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file; a file that is already gone is no error.
  virtual Status Remove(const std::string& path) = 0;
  // Makes the folder holding `path` durable, so that a rename into it
  // survives a crash.
  virtual Status SyncFolderOf(const std::string& path) = 0;

  // Today's date by the local clock (the header's last-update date).
  virtual Date Today() = 0;
  // A monotonic clock for waits with a deadline.
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // Waits before a lock is tried again.
  virtual void SleepFor(std::chrono::milliseconds duration) = 0;
  // `path` itself when it exists, else a file in the same folder whose name
  // differs only in letter case (a MEMO.DBT beside a memo.dbf); empty when
  // there is none.
  virtual std::string FindIgnoringCase(const std::string& path);
};

// The cause in the message of a failed Env call ("<file>: <what>: <cause>"),
// for a message that names the file in its own words; the whole message
// when it has no such parts.
std::string FailureCause(const Status& status);

}  // namespace quillon
