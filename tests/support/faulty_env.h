// FaultyEnv: the real file system, except that writes fail on demand,
// optionally after putting down a part of the bytes (as a full disk can).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/env.h"
#include "support/forwarding_file.h"

namespace quillon::testing {

class FaultyEnv : public Env {
 public:
  int writes_until_failure = -1;  // -1: never fail
  size_t partial_bytes = 0;       // bytes the failing write still puts down

  class FaultyFile : public ForwardingFile {
   public:
    FaultyFile(std::unique_ptr<File> real, FaultyEnv* env) : ForwardingFile(std::move(real)), env_(env) {}
    Status WriteAt(uint64_t offset, std::string_view bytes) override {
      if (env_->writes_until_failure == 0) {
        env_->writes_until_failure = -1;  // one failure, then the disk recovers
        inner().WriteAt(offset, bytes.substr(0, std::min(env_->partial_bytes, bytes.size())));
        return Status::IOError("disk full");
      }
      if (env_->writes_until_failure > 0) --env_->writes_until_failure;
      return inner().WriteAt(offset, bytes);
    }

   private:
    FaultyEnv* env_;
  };

  Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) override {
    auto f = Env::Default()->Open(path, writable);
    if (!f.ok()) return f.status();
    return std::unique_ptr<File>(new FaultyFile(std::move(*f), this));
  }
  Result<std::unique_ptr<File>> Create(const std::string& path) override {
    return Env::Default()->Create(path);
  }
  bool Exists(const std::string& path) override { return Env::Default()->Exists(path); }
};

}  // namespace quillon::testing
