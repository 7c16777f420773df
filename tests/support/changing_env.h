// ChangingEnv: the real file system, and another program that ignores the
// locks: the first time a file opened through it is read at or past a
// given offset, `change` runs (it rewrites or cuts the file through an open
// of its own) and only then is the read made. So a pass over a table meets
// the change in the middle, after the records before the offset were read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "support/forwarding_env.h"
#include "support/forwarding_file.h"

namespace quillon::testing {

class ChangingEnv : public ForwardingEnv {
 public:
  ChangingEnv(uint64_t offset, std::function<void()> change) : offset_(offset), change_(std::move(change)) {}

  bool changed() const { return changed_; }

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<ChangingFile>(std::move(file), this);
  }

 private:
  class ChangingFile : public ForwardingFile {
   public:
    ChangingFile(std::unique_ptr<File> real, ChangingEnv* env) : ForwardingFile(std::move(real)), env_(env) {}
    Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) override {
      if (!env_->changed_ && offset + length > env_->offset_) {
        env_->changed_ = true;
        env_->change_();
      }
      return inner().ReadAt(offset, buffer, length);
    }

   private:
    ChangingEnv* env_;
  };

  uint64_t offset_;
  std::function<void()> change_;
  bool changed_ = false;
};

}  // namespace quillon::testing
