// FailingReadsEnv: the real file system, except that reads fail once a
// given number of them have gone through, or when they reach a given
// offset of a file (a disk or a share that stops answering, a bad sector).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/env.h"
#include "support/forwarding_env.h"
#include "support/forwarding_file.h"

namespace quillon::testing {

class FailingReadsEnv : public ForwardingEnv {
 public:
  int reads_until_failure = -1;        // -1: never
  uint64_t refused_from = UINT64_MAX;  // reads of bytes from here on fail

 protected:
  class FailingFile : public ForwardingFile {
   public:
    FailingFile(std::unique_ptr<File> real, FailingReadsEnv* env)
        : ForwardingFile(std::move(real)), env_(env) {}
    Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) override {
      if (env_->reads_until_failure == 0 || offset + length > env_->refused_from)
        return Status::IOError("read refused");
      if (env_->reads_until_failure > 0) --env_->reads_until_failure;
      return inner().ReadAt(offset, buffer, length);
    }

   private:
    FailingReadsEnv* env_;
  };
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<FailingFile>(std::move(file), this);
  }
};

}  // namespace quillon::testing
