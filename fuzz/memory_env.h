// MemoryEnv: an operating-system layer whose files live in memory, so that
// a fuzz target opens, reads and copies tables at memory speed instead of
// going through the file system for every input. Names are plain keys (no
// folders are checked), locks are always granted (one station only), the
// clock stands still and no program can be started.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/env.h"

namespace quillon::fuzzing {

class MemoryEnv final : public Env {
 public:
  // Puts `bytes` under `path`, replacing what the name held.
  void Put(const std::string& path, std::string_view bytes) {
    files_[path] = std::make_shared<std::string>(bytes);
  }
  // Forgets every file (between two inputs).
  void Clear() { files_.clear(); }

  Result<std::unique_ptr<File>> Open(const std::string& path, bool) override {
    auto found = files_.find(path);
    if (found == files_.end()) return Status::NotFound(path + ": no such file");
    return std::unique_ptr<File>(new SharedFile(found->second));
  }
  Result<std::unique_ptr<File>> CreateNew(const std::string& path) override {
    if (files_.count(path) != 0) return Status::IOError(path + ": the name is taken");
    auto bytes = std::make_shared<std::string>();
    files_[path] = bytes;
    return std::unique_ptr<File>(new SharedFile(bytes));
  }
  bool Exists(const std::string& path) override { return files_.count(path) != 0; }
  bool NameInUse(const std::string& path) override { return Exists(path); }
  bool IsFolder(const std::string&) override { return false; }
  bool SameFile(const std::string& a, const std::string& b) override { return a == b && Exists(a); }
  Result<FileIdentity> IdentityOf(const std::string& path) override {
    if (!Exists(path)) return Status::NotFound(path + ": no such file");
    return Status::IOError(path + ": files in memory have no identity");
  }
  Status Rename(const std::string& from, const std::string& to) override {
    auto found = files_.find(from);
    if (found == files_.end()) return Status::NotFound(from + ": no such file");
    auto bytes = found->second;
    files_.erase(found);
    files_[to] = bytes;
    return Status::Ok();
  }
  Result<bool> RenameIfFree(const std::string& from, const std::string& to) override {
    if (Exists(to)) return false;
    if (Status s = Rename(from, to); !s.ok()) return s;
    return true;
  }
  Status Remove(const std::string& path) override {
    files_.erase(path);
    return Status::Ok();
  }
  Status SyncFolderOf(const std::string&) override { return Status::Ok(); }
  Date Today() override { return Date{}; }
  std::chrono::steady_clock::time_point Now() override { return {}; }
  void SleepFor(std::chrono::milliseconds) override {}
  Result<std::vector<std::string>> FolderEntries(const std::string&) override {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) names.push_back(name);
    return names;
  }
  bool ProcessRunning(int) override { return false; }
  bool ProgramInstalled(const std::string&) override { return false; }
  Result<std::unique_ptr<ChildProgram>> StartProgram(const std::vector<std::string>& command,
                                                     const std::string&) override {
    return Status::NotFound((command.empty() ? std::string() : command[0]) + ": no programs run in memory");
  }
  std::string FindIgnoringCase(const std::string& path) override { return Exists(path) ? path : ""; }

 private:
  // An open of a file in memory; the bytes stay alive while it is open even
  // when the name is removed, as on POSIX.
  class SharedFile final : public File {
   public:
    explicit SharedFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
    Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) override {
      if (offset >= bytes_->size()) return size_t{0};
      const size_t got = std::min<uint64_t>(length, bytes_->size() - offset);
      bytes_->copy(buffer, got, offset);
      return got;
    }
    Status WriteAt(uint64_t offset, std::string_view bytes) override {
      // A file of more than a few MB is no input a fuzzer should grow.
      if (offset + bytes.size() > kLargestFile) return Status::IOError("memory file: too large");
      if (bytes_->size() < offset + bytes.size()) bytes_->resize(offset + bytes.size(), '\0');
      bytes_->replace(offset, bytes.size(), bytes);
      return Status::Ok();
    }
    Result<uint64_t> Size() override { return static_cast<uint64_t>(bytes_->size()); }
    Status Sync() override { return Status::Ok(); }
    LockOutcome Lock(uint64_t, uint64_t, LockKind) override { return LockOutcome::kGranted; }
    void Unlock(uint64_t, uint64_t) override {}

   private:
    static constexpr uint64_t kLargestFile = 64u << 20;
    std::shared_ptr<std::string> bytes_;
  };

  std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace quillon::fuzzing
