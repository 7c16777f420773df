// An Env that hands every call on to the real one: the base of test doubles
// that change only a few calls (a disk that fills up, a rename that fails).
#pragma once

#include <memory>
#include <string>

#include "platform/engine/env.h"

namespace quillon::testing {

class ForwardingEnv : public Env {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) override {
    return Wrap(real_->Open(path, writable));
  }
  Result<std::unique_ptr<File>> CreateNew(const std::string& path) override {
    return Wrap(real_->CreateNew(path));
  }
  bool Exists(const std::string& path) override { return real_->Exists(path); }
  bool NameInUse(const std::string& path) override { return real_->NameInUse(path); }
  bool IsFolder(const std::string& path) override { return real_->IsFolder(path); }
  bool SameFile(const std::string& a, const std::string& b) override { return real_->SameFile(a, b); }
  Result<FileIdentity> IdentityOf(const std::string& path) override { return real_->IdentityOf(path); }
  Status Rename(const std::string& from, const std::string& to) override { return real_->Rename(from, to); }
  Result<bool> RenameIfFree(const std::string& from, const std::string& to) override {
    return real_->RenameIfFree(from, to);
  }
  Status Remove(const std::string& path) override { return real_->Remove(path); }
  Status SyncFolderOf(const std::string& path) override { return real_->SyncFolderOf(path); }
  Result<std::vector<std::string>> FolderEntries(const std::string& folder) override {
    return real_->FolderEntries(folder);
  }
  bool ProcessRunning(int pid) override { return real_->ProcessRunning(pid); }
  bool ProgramInstalled(const std::string& program) override { return real_->ProgramInstalled(program); }
  Result<std::unique_ptr<ChildProgram>> StartProgram(const std::vector<std::string>& command,
                                                     const std::string& input_path) override {
    return real_->StartProgram(command, input_path);
  }
  Date Today() override { return real_->Today(); }
  std::chrono::steady_clock::time_point Now() override { return real_->Now(); }
  void SleepFor(std::chrono::milliseconds duration) override { real_->SleepFor(duration); }

 protected:
  // Every file opened or created passes through here; a double that changes
  // what files do wraps them.
  virtual std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) { return file; }

 private:
  Result<std::unique_ptr<File>> Wrap(Result<std::unique_ptr<File>> file) {
    if (!file.ok()) return file;
    return WrapFile(std::move(*file));
  }
  Env* real_ = Env::Default();
};

}  // namespace quillon::testing
