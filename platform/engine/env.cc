#include "platform/engine/env.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>

namespace quillon {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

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
    if (::fstat(fd_, &st) != 0) return Status::IOError(path_ + ": cannot read its size: " + ErrnoText(errno));
    return static_cast<uint64_t>(st.st_size);
  }

  Status Sync() override {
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
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return LockOutcome::kGranted;
    if (errno == EAGAIN || errno == EACCES) return LockOutcome::kRefused;
    return LockOutcome::kFailed;
  }

  std::optional<FileIdentity> Identity() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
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
      int error = errno;
      if (error == ENOENT) return Status::NotFound(path + ": no such file");
      if (writable && (error == EACCES || error == EROFS || error == EPERM || error == ETXTBSY))
        return Status::ReadOnly(path + ": cannot be written: " + ErrnoText(error));
      return Status::IOError(path + ": cannot open: " + ErrnoText(error));
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::IOError(path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<File>(new PosixFile(fd, path));
  }

  Result<std::unique_ptr<File>> Create(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Status::IOError(path + ": cannot create: " + ErrnoText(errno));
    return std::unique_ptr<File>(new PosixFile(fd, path));
  }

  Result<std::unique_ptr<File>> CreateNew(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Status::IOError(path + ": cannot create: " + ErrnoText(errno));
    return std::unique_ptr<File>(new PosixFile(fd, path));
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool IsFolder(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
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
    if (::rename(from.c_str(), to.c_str()) != 0)
      return Status::IOError(to + ": cannot take its name: " + ErrnoText(errno));
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return Status::IOError(path + ": cannot remove: " + ErrnoText(errno));
    return Status::Ok();
  }

  Status SyncFolderOf(const std::string& path) override {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::IOError(folder + ": cannot open the folder: " + ErrnoText(errno));
    int result = ::fsync(fd);
    int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename stands all the same.
    if (result != 0 && error != EINVAL && error != EROFS)
      return Status::IOError(folder + ": cannot flush the folder: " + ErrnoText(error));
    return Status::Ok();
  }

  Date Today() override { return Date::Today(); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
  void SleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Result<FileIdentity> Env::IdentityOf(const std::string& path) {
  return Status::IOError(path + ": this system cannot tell which file a name leads to");
}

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
  return last == std::string::npos ? message : message.substr(last + 2);
}

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace quillon
