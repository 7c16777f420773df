// MemoFile: reads and appends memo texts in an open .dbt file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/env.h"

namespace quillon {

class MemoFile {
 public:
  MemoFile(std::unique_ptr<File> file, std::string path, bool writable)
      : file_(std::move(file)), path_(std::move(path)), writable_(writable) {}

  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }

  // The longest memo read whole (to be shown or evaluated). A memo file
  // whose end mark is lost runs to the end of the file, which may be
  // gigabytes; a copy takes a memo in pieces and knows no such limit.
  static constexpr size_t kMaxReadBytes = size_t{256} << 20;

  // The whole text of the memo that starts at `block`, up to the first 0x1A
  // or the end of the file (which bounds what a damaged file can make us
  // read), held in a string of exactly its size. kCorruption when the block
  // lies beyond the end of the file; kIOError when the system refuses the
  // read, the memo is longer than `max_bytes` or memory cannot hold it.
  // Messages name the file and the block.
  Result<std::string> Read(uint32_t block, size_t max_bytes = kMaxReadBytes);

  // Hands the text of the memo at `block` to `take` piece by piece, as Read
  // reads it, with no limit on its length; stops at the first failure
  // (kCorruption and kIOError as for Read, or what `take` gives).
  Status ReadPieces(uint32_t block, const std::function<Status(std::string_view)>& take);

  // Stores `text` as a new memo after everything else and returns its block.
  // The caller holds the table's header lock so that appends of two
  // stations never meet. Order: text first, then the next-free number, so
  // that a crash leaves at worst unused blocks.
  Result<uint32_t> Append(std::string_view text, bool sync);

 private:
  std::unique_ptr<File> file_;
  std::string path_;
  bool writable_;
};

}  // namespace quillon
