// A File that hands every call on to another one: the base of test doubles
// that change only a few calls (writes that fail, a disk that fills up).
#pragma once

#include <memory>
#include <string_view>

#include "platform/engine/env.h"

namespace quillon::testing {

class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) override {
    return inner_->ReadAt(offset, buffer, length);
  }
  Status WriteAt(uint64_t offset, std::string_view bytes) override { return inner_->WriteAt(offset, bytes); }
  Result<uint64_t> Size() override { return inner_->Size(); }
  Status Sync() override { return inner_->Sync(); }
  LockOutcome Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    return inner_->Lock(offset, length, kind);
  }
  void Unlock(uint64_t offset, uint64_t length) override { inner_->Unlock(offset, length); }
  std::optional<FileIdentity> Identity() override { return inner_->Identity(); }

 protected:
  File& inner() { return *inner_; }

 private:
  std::unique_ptr<File> inner_;
};

}  // namespace quillon::testing
