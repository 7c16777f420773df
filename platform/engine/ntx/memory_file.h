// MemoryFile: a File held in a string, for tests and the fuzz target. Locks
// are always granted (one holder only).
#pragma once

#include <string>

#include "platform/engine/env.h"

namespace quillon::ntx {

class MemoryFile final : public File {
 public:
  explicit MemoryFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) override;
  Status WriteAt(uint64_t offset, std::string_view bytes) override;
  Result<uint64_t> Size() override { return static_cast<uint64_t>(bytes_.size()); }
  Status Sync() override { return Status::Ok(); }
  LockOutcome Lock(uint64_t, uint64_t, LockKind) override { return LockOutcome::kGranted; }
  void Unlock(uint64_t, uint64_t) override {}

  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quillon::ntx
