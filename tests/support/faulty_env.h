// FaultyEnv: the real file system, except that writes fail on demand,
// optionally after putting down a part of the bytes (as a full disk can),
// and renames fail when asked. Writes to every file count, opened or created.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/env.h"
#include "support/forwarding_env.h"
#include "support/forwarding_file.h"

namespace quillon::testing {

class FaultyEnv : public ForwardingEnv {
 public:
  int writes_until_failure = -1;  // -1: never fail
  size_t partial_bytes = 0;       // bytes the failing write still puts down
  bool fail_renames = false;

  class FaultyFile : public ForwardingFile {
   public:
    FaultyFile(std::unique_ptr<File> real, FaultyEnv* env) : ForwardingFile(std::move(real)), env_(env) {}
    Status WriteAt(uint64_t offset, std::string_view bytes) override {
      if (env_->writes_until_failure == 0) {
        env_->writes_until_failure = -1;  // one failure, then the disk recovers
        IgnoreStatus(inner().WriteAt(offset, bytes.substr(0, std::min(env_->partial_bytes, bytes.size()))),
                     "the part a full disk still takes; the failure is what is told");
        return Status::IOError("disk full");
      }
      if (env_->writes_until_failure > 0) --env_->writes_until_failure;
      return inner().WriteAt(offset, bytes);
    }

   private:
    FaultyEnv* env_;
  };

  Status Rename(const std::string& from, const std::string& to) override {
    if (fail_renames) return Status::IOError(to + ": cannot take its name: Input/output error");
    return ForwardingEnv::Rename(from, to);
  }

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<FaultyFile>(std::move(file), this);
  }
};

}  // namespace quillon::testing
