/*
 * Implements the Env interface with POSIX calls. PosixEnv opens, creates, renames and removes
 * files and lists folders, and hands each open descriptor to a PosixFile. A PosixFile reads and
 * writes by position and takes byte-range locks owned by its open descriptor. StartProgram runs a
 * command through SpawnProgram, which starts it in a process group of its own with a file on its
 * standard input and a non-blocking pipe on its error output. The PosixChildProgram that
 * SpawnProgram returns polls that pipe and the process status until it records the end.
 * Env::Default hands out one PosixEnv for the whole run, and the base-class IdentityOf and
 * FindIgnoringCase serve as defaults for other Env implementations.
 */
#include "platform/engine/env.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Passed to posix_spawnp, so the started program gets this process's environment as it stands.
extern char** environ;

namespace quillon {
namespace {

// Takes the error number as an argument, so a caller can pass one saved before a later call
// changes errno, as Open and SyncFolderOf do.
std::string ErrnoText(int error) { return std::strerror(error); }

// The most of a program's error output kept for its complaint.
constexpr size_t kMostComplaintBytes = 4096;

// A program started with posix_spawn, in a process group of its own so that
// Stop() reaches whatever it started in turn.
class PosixChildProgram final : public ChildProgram {
 public:
  // Owns `errors`, the read end of the error pipe. A negative value means no pipe, and then
  // nothing is read or closed.
  PosixChildProgram(pid_t pid, int errors) : pid_(pid), errors_(errors) {}
  ~PosixChildProgram() override {
    // A program still running is killed and reaped before the pipe closes, so no zombie process is
    // left behind.
    if (!end_) Stop();
    if (errors_ >= 0) ::close(errors_);
  }

  std::optional<ProgramEnd> Ended() override {
    if (end_) return end_;
    // Draining before waiting keeps a full pipe from blocking a program that is still writing. The
    // second drain after waitpid picks up what it wrote just before it ended.
    DrainErrors();
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    // 0 means it still runs. An interrupted wait is also treated as still running, and the next
    // poll tries again.
    if (got == 0 || (got < 0 && errno == EINTR)) return std::nullopt;
    DrainErrors();
    ProgramEnd end;
    // A failed waitpid (for example ECHILD) leaves got unequal to pid_, so that end counts as not
    // exited with code -1, the same as a death by signal.
    end.exited = got == pid_ && WIFEXITED(status);
    end.exit_code = end.exited ? WEXITSTATUS(status) : -1;
    end.complaint = complaint_;
    // Cached: later calls, Stop and the destructor all see this end and never wait on a pid that
    // has already been reaped.
    end_ = end;
    return end_;
  }

  void Stop() override {
    // The first kill targets the group that setpgroup(0) in SpawnProgram gave the child, whose id
    // is its pid, and so it reaches what the child started. The second reaches the child itself
    // even if the group signal failed. The complaint holds only what earlier Ended calls drained.
    if (end_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    // A blocking wait, retried through signals, reaps the child.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    end_ = ProgramEnd{false, -1, complaint_};
  }

 private:
  // Reads until read returns 0 (every writer has closed) or -1 (EAGAIN on the non-blocking pipe).
  // Bytes past the limit are still read and dropped, so the pipe keeps emptying. Example: with
  // 4000 bytes kept, a 1024-byte read leaves room for 96; those are appended and the rest is
  // discarded.
  void DrainErrors() {
    char buffer[1024];
    ssize_t got;
    while (errors_ >= 0 && (got = ::read(errors_, buffer, sizeof buffer)) > 0) {
      // The min keeps this unsigned subtraction from wrapping.
      size_t room = kMostComplaintBytes - std::min(kMostComplaintBytes, complaint_.size());
      complaint_.append(buffer, std::min(room, static_cast<size_t>(got)));
    }
  }

  pid_t pid_;
  int errors_;  // read end of the program's error output, non-blocking
  std::string complaint_;
  // Set once. After that, Ended returns it and Stop does nothing.
  std::optional<ProgramEnd> end_;
};

Result<std::unique_ptr<ChildProgram>> SpawnProgram(const std::vector<std::string>& command,
                                                   const std::string& input_path) {
  // An empty command is refused before any descriptor is opened.
  if (command.empty() || command[0].empty()) return Status::NotFound("no program to run");
  // The pipe is close-on-exec, so neither end leaks into the program by inheritance. Its read end
  // is then made non-blocking, so DrainErrors never waits.
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0)
    return Status::IOError(command[0] + ": cannot be started: " + ErrnoText(errno));
  ::fcntl(errors[0], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY | O_NOFOLLOW, 0);
  // The program's chatter must not reach the screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The copy on descriptor 2 made by dup2 is not close-on-exec. The parent closes its own write
  // end right after the spawn, so the read end sees end-of-file once the program and its children
  // have closed theirs.
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  // The terminal back end keeps SIGTSTP blocked while it holds the screen,
  // and this program ignores SIGXFSZ (a write past a size limit is an
  // error it reports): the program started gets neither.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Starts from this thread's current mask, so the child inherits every blocked signal except
  // SIGTSTP.
  sigset_t mask;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  sigdelset(&mask, SIGTSTP);
  posix_spawnattr_setsigmask(&attributes, &mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so SIGXFSZ is reset to its default action in the
  // child.
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Group 0 makes the child the leader of a new group whose id is its pid; Stop relies on this.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  // The pointers lead into `command`'s strings, which outlive the spawn call.
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Searches PATH for argv[0]. It returns an error number instead of setting errno, which is why
  // `spawned` goes to ErrnoText.
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(errors[1]);
  if (spawned != 0) {
    ::close(errors[0]);
    // Every spawn failure is reported as NotFound, as the header promises.
    return Status::NotFound(command[0] + ": cannot be started: " + ErrnoText(spawned));
  }
  return std::unique_ptr<ChildProgram>(new PosixChildProgram(pid, errors[0]));
}

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  // stat follows links. The name must lead to a regular file that the real user may execute.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

class PosixFile final : public File {
 public:
  // Owns `fd` and closes it when destroyed. `path` serves only for messages.
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  // pread may return fewer bytes than asked, so the loop keeps going and stops early only at end
  // of file. Example: 100 bytes at offset 950 of a 1000-byte file give 50, then 0, and 50 is
  // returned.
  Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) override {
    size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, buffer + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::IOError(path_ + ": cannot read: " + ErrnoText(errno));
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  Status WriteAt(uint64_t offset, std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      // Writes continue from `done`, so an interrupted or partial write resumes where it stopped.
      ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::IOError(path_ + ": cannot write: " + ErrnoText(errno));
      }
      done += static_cast<size_t>(n);
    }
    return Status::Ok();
  }

  Result<uint64_t> Size() override {
    struct stat st;
    // Uses fstat on the descriptor, so the size is that of the open file even after its name has
    // been renamed over.
    if (::fstat(fd_, &st) != 0) return Status::IOError(path_ + ": cannot read its size: " + ErrnoText(errno));
    return static_cast<uint64_t>(st.st_size);
  }

  Status Sync() override {
    // fdatasync flushes the data and the size but may skip metadata such as timestamps.
    if (::fdatasync(fd_) != 0) return Status::IOError(path_ + ": cannot flush to disk: " + ErrnoText(errno));
    return Status::Ok();
  }

  LockOutcome Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = kind == LockKind::kWrite ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    // Open-file-description locks belong to this open and not to the process, and F_SETLK never
    // waits. A length of 0 locks from `offset` to any end the file may grow to.
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return LockOutcome::kGranted;
    if (errno == EAGAIN || errno == EACCES) return LockOutcome::kRefused;
    // Any other error, such as a kernel without this kind of lock, counts as a failure rather than
    // a refusal.
    return LockOutcome::kFailed;
  }

  std::optional<FileIdentity> Identity() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    // Compared with IdentityOf(path), this shows whether the name still leads to the file held
    // open.
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

  void Unlock(uint64_t offset, uint64_t length) override {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
  }

 private:
  int fd_;
  std::string path_;
};

class PosixEnv final : public Env {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) override {
    // Not blocking: opening a FIFO must not wait for a writer (it is then
    // refused below as no regular file).
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      // Saved at once, before any other call can change errno.
      int error = errno;
      if (error == ENOENT) return Status::NotFound(path + ": no such file");
      // These errors become ReadOnly only when writing was asked for; ETXTBSY is the error for a
      // running executable.
      if (writable && (error == EACCES || error == EROFS || error == EPERM || error == ETXTBSY))
        return Status::ReadOnly(path + ": cannot be written: " + ErrnoText(error));
      return Status::IOError(path + ": cannot open: " + ErrnoText(error));
    }
    // If fstat itself fails, the file is kept. Blocking mode is restored next, so later reads and
    // writes do not return EAGAIN.
    struct stat st;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::IOError(path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<File>(new PosixFile(fd, path));
  }

  Result<std::unique_ptr<File>> CreateNew(const std::string& path) override {
    // O_EXCL with O_NOFOLLOW fails on any existing name, a dangling link included. The 0666 mode
    // is reduced by the umask.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return Status::IOError(path + ": cannot create: " + ErrnoText(errno));
    return std::unique_ptr<File>(new PosixFile(fd, path));
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    // stat follows links, so a folder, or a link that leads nowhere, does not count as existing.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool NameInUse(const std::string& path) override {
    struct stat st;
    // lstat does not follow a link, so a link that leads nowhere still holds its name.
    return ::lstat(path.c_str(), &st) == 0;
  }

  bool IsFolder(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    // Empty names never match, and both names must resolve through their links.
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

  Result<FileIdentity> IdentityOf(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return Status::NotFound(path + ": no such file");
      return Status::IOError(path + ": cannot look at the file: " + ErrnoText(errno));
    }
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

  Status Rename(const std::string& from, const std::string& to) override {
    // rename replaces an existing `to` in one step within one file system.
    if (::rename(from.c_str(), to.c_str()) != 0)
      return Status::IOError(to + ": cannot take its name: " + ErrnoText(errno));
    return Status::Ok();
  }

  Result<bool> RenameIfFree(const std::string& from, const std::string& to) override {
    // With RENAME_NOREPLACE the call fails with EEXIST instead of replacing. EINVAL or ENOSYS
    // means the flag or the call is not supported here, so the code falls back to link and unlink.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS)
      return Status::IOError(to + ": cannot take its name: " + ErrnoText(errno));
    // A file system without the one-step call: a second name, which is
    // refused when taken, then the first one gone.
    if (::link(from.c_str(), to.c_str()) != 0) {
      if (errno == EEXIST) return false;
      return Status::IOError(to + ": cannot take its name: " + ErrnoText(errno));
    }
    ::unlink(from.c_str());
    return true;
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return Status::IOError(path + ": cannot remove: " + ErrnoText(errno));
    return Status::Ok();
  }

  Status SyncFolderOf(const std::string& path) override {
    size_t slash = path.find_last_of('/');
    // Examples: "/a/b.txt" gives "/a", "/b.txt" gives "/" (the slash at 0), and "b.txt" gives ".".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::IOError(folder + ": cannot open the folder: " + ErrnoText(errno));
    int result = ::fsync(fd);
    // Saved before close, which may change errno.
    int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename stands all the same.
    if (result != 0 && error != EINVAL && error != EROFS)
      return Status::IOError(folder + ": cannot flush the folder: " + ErrnoText(error));
    return Status::Ok();
  }

  Result<std::vector<std::string>> FolderEntries(const std::string& folder) override {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return Status::IOError(folder + ": cannot list the folder: " + ErrnoText(errno));
    std::vector<std::string> names;
    // Names come in readdir order, unsorted, and include folders and links as well as files.
    while (struct dirent* entry = ::readdir(listing)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(listing);
    return names;
  }

  // Signal 0 only checks the pid. EPERM means the process exists under another user, so only ESRCH
  // says no. A pid of 0 or below would target process groups, so it is refused.
  bool ProcessRunning(int pid) override { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

  bool ProgramInstalled(const std::string& program) override {
    if (program.empty()) return false;
    // A name with a slash is checked as given, without searching PATH.
    if (program.find('/') != std::string::npos) return IsExecutableFile(program);
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
      const size_t colon = dirs.find(':');
      const std::string_view dir = dirs.substr(0, colon);
      // An empty PATH entry stands for the current folder. Example: with PATH "/usr/bin::/bin",
      // the tries are "/usr/bin/x", "./x" and "/bin/x".
      if (IsExecutableFile(std::string(dir.empty() ? std::string_view(".") : dir) + "/" + program))
        return true;
      if (colon == std::string_view::npos) return false;
      dirs.remove_prefix(colon + 1);
    }
  }

  Result<std::unique_ptr<ChildProgram>> StartProgram(const std::vector<std::string>& command,
                                                     const std::string& input_path) override {
    return SpawnProgram(command, input_path);
  }

  Date Today() override { return Date::Today(); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
  void SleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

// The base answer for a system that cannot tell; PosixEnv overrides it.
Result<FileIdentity> Env::IdentityOf(const std::string& path) {
  return Status::IOError(path + ": this system cannot tell which file a name leads to");
}

// Splits the path the way SyncFolderOf does. Each entry of the folder is compared byte by byte
// through tolower, and entries of another length are skipped. The first match in readdir order
// that Exists accepts wins. Example: "data/memo.dbt" can find "data/MEMO.DBT". A folder that
// cannot be opened gives "".
std::string Env::FindIgnoringCase(const std::string& path) {
  if (Exists(path)) return path;
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return "";
  std::string found;
  while (struct dirent* entry = ::readdir(listing)) {
    std::string candidate = entry->d_name;
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(candidate[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    // A path without a slash gives a bare name back, like its input.
    std::string full = slash == std::string::npos ? candidate : path.substr(0, slash + 1) + candidate;
    if (same && Exists(full)) {
      found = full;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

std::string FailureCause(const Status& status) {
  const std::string& message = status.message();
  size_t last = message.rfind(": ");
  // Splits at the last ": ". "a.dbf: cannot open: No such file or directory" gives "No such file
  // or directory". A cause that itself contains ": " keeps only its last part.
  return last == std::string::npos ? message : message.substr(last + 2);
}

Env* Env::Default() {
  // Built on first use (C++11 makes that thread-safe) and kept until exit.
  static PosixEnv env;
  return &env;
}

}  // namespace quillon
