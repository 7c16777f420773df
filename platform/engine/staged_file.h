// StagedFile: a new file written whole under a temporary name beside its
// final one and renamed into place when complete, so that a failure (full
// disk, a crash, a refused rename) never shows half a file under the final
// name: there stays the older file, or none. All of it goes through Env.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/env.h"

namespace quillon {

class StagedFile {
 public:
  // The buffer goes out once it holds this much.
  static constexpr size_t kWriteBufferBytes = 128 << 10;

  // Creates the temporary file (temporary_names.h) exclusively: a name
  // already taken, by a file or a link, is never written through but
  // passed over. Leftovers of killed runs for the same final name are
  // removed first. Failures are kIOError naming `final_path`.
  static Result<std::unique_ptr<StagedFile>> Create(Env* env, const std::string& final_path);
  // The same writer over a stream that cannot be staged (standard output):
  // the bytes go to `stream` as they come, under no temporary name; Commit
  // only writes out the buffer, and nothing is removed. `name` names the
  // stream in messages.
  static std::unique_ptr<StagedFile> Streaming(Env* env, std::unique_ptr<File> stream, std::string name);
  // Removes the temporary file unless it was committed.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::string& path() const { return final_; }
  // The name the file is written under until it is committed.
  const std::string& temporary_path() const { return temp_; }

  // Adds bytes at the end, through a buffer.
  Status Append(std::string_view bytes);
  // For writers that build their bytes in place: Room(n) gives the place
  // for at most n bytes at the end; Advance() takes the bytes up to where
  // they ended. Inline: a copy calls them once per line.
  char* Room(size_t bytes) {
    if (buffer_.size() - used_ < bytes) buffer_.resize(used_ + bytes);
    return buffer_.data() + used_;
  }
  Status Advance(const char* end) {
    used_ = static_cast<size_t>(end - buffer_.data());
    return used_ >= kWriteBufferBytes ? Flush() : Status::Ok();
  }
  // Writes over bytes already put down (a header completed at the end).
  Status WriteAt(uint64_t offset, std::string_view bytes);
  // The file itself, for a writer that places every byte on its own; what
  // was appended must be flushed first.
  File& file() { return *file_; }

  // Writes out the buffer.
  Status Flush();
  // Flush(), and with `durable` also makes the bytes durable, so that the
  // rename cannot expose a file whose content is still in flight.
  Status Complete(bool durable);
  // Gives the file its final name (replacing a file of that name); with
  // `durable` also makes the rename itself durable. The file is closed
  // first: nothing more can be written.
  Status Commit(bool durable);
  // Gives the file the name `name` only while no file holds it; false (and
  // the file still under its temporary name) when one does. Not durable.
  Result<bool> CommitIfFree(const std::string& name);

 private:
  StagedFile(Env* env, std::unique_ptr<File> file, std::string temp, std::string final_path);
  // Writes `bytes` at the end of what the file holds (the buffer's bytes
  // not among it).
  Status WriteOut(std::string_view bytes);
  // Keeps the first failure: every later call answers with it.
  Status Failed(const Status& cause);

  Env* env_;
  std::unique_ptr<File> file_;
  std::string temp_;
  std::string final_;
  std::string buffer_;  // bytes not yet written are its first used_
  size_t used_ = 0;
  uint64_t written_ = 0;  // bytes of the file before the buffer's
  bool committed_ = false;
  bool streaming_ = false;
  Status failure_;
};

}  // namespace quillon
