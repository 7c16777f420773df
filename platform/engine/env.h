// Env: the operating-system calls of the program (files, sizes, byte-range
// locks, folders, the clock and the programs it starts), behind one narrow
// interface so that tests can inject a failing write, a full disk or a
// clock of their own. The POSIX implementation is Env::Default().
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// How a program started by Env::StartProgram ended.
struct ProgramEnd {
  bool exited = false;  // false: ended by a signal
  int exit_code = 0;
  std::string complaint;  // what it wrote to its error output (the first few KB)
};

// A program running beside this one, with a file on its standard input.
class ChildProgram {
 public:
  // A program still running is stopped.
  virtual ~ChildProgram() = default;
  // How it ended; nothing while it runs. Never waits.
  virtual std::optional<ProgramEnd> Ended() = 0;
  // Ends it and every process it started, and waits for that.
  virtual void Stop() = 0;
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
  // Creates a file that must not exist yet (kIOError when anything holds
  // the name, a link included: no link is ever followed): the temporary
  // name of a file that is written whole and then renamed. Every file the
  // program writes anew starts here.
  virtual Result<std::unique_ptr<File>> CreateNew(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // True when anything holds the name: a file, a folder, a link (even one
  // that leads nowhere).
  virtual bool NameInUse(const std::string& path) = 0;
  // True when `path` names a folder.
  virtual bool IsFolder(const std::string& path) = 0;
  // True when both names lead to one existing file (links and "./" included).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // The file `path` leads to now. kNotFound when the name leads nowhere;
  // kIOError when the system cannot tell.
  virtual Result<FileIdentity> IdentityOf(const std::string& path);
  // Gives `from` the name `to`, replacing a file of that name in one step.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` only while no file holds that name: false,
  // and nothing done, when one does.
  virtual Result<bool> RenameIfFree(const std::string& from, const std::string& to) = 0;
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
  // The names in a folder, "." and ".." left out.
  virtual Result<std::vector<std::string>> FolderEntries(const std::string& folder) = 0;

  // True when a process of this system runs under `pid` (or may: when the
  // system does not say).
  virtual bool ProcessRunning(int pid) = 0;
  // True when `program` can be run: a path to an executable file, or a
  // name found in PATH.
  virtual bool ProgramInstalled(const std::string& program) = 0;
  // Starts `command` (the program, found in PATH, and its arguments) with
  // the file `input_path` on its standard input, its output thrown away
  // and its error output kept for ProgramEnd::complaint. kNotFound when it
  // cannot be started.
  virtual Result<std::unique_ptr<ChildProgram>> StartProgram(const std::vector<std::string>& command,
                                                             const std::string& input_path) = 0;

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
