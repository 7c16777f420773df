// MemoFile: reads and appends memo texts in an open .dbt file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/table_version.h"

namespace quillon {

class MemoFile {
 public:
  MemoFile(std::unique_ptr<File> file, std::string path, bool writable)
      : file_(std::move(file)), path_(std::move(path)), writable_(writable) {}
  // A memo file of a later version's format, with the block size its
  // header gives (see memo_formats.h).
  MemoFile(std::unique_ptr<File> file, std::string path, bool writable, MemoFormat format,
           uint32_t block_size)
      : file_(std::move(file)),
        path_(std::move(path)),
        writable_(writable),
        format_(format),
        block_size_(block_size) {}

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

  MemoFormat format() const { return format_; }

 private:
  // The memo of a format whose block header counts it: where its text
  // starts and how long it is, or why it cannot be read. A binary memo
  // (a FoxPro picture or object in a memo field) reads as a marker.
  struct CountedMemo {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool text = true;
    bool headed = true;  // false: the block has no block header
  };
  Result<CountedMemo> LocateCounted(uint32_t block);
  Status ReadCountedPieces(uint32_t block, const std::function<Status(std::string_view)>& take);
  Result<std::string> ReadCountedWhole(uint32_t block, size_t max_bytes, const std::string& where);
  Result<uint32_t> AppendCounted(std::string_view text, bool sync);

  std::unique_ptr<File> file_;
  std::string path_;
  bool writable_;
  MemoFormat format_ = MemoFormat::kDbase3;
  uint32_t block_size_ = 512;
};

}  // namespace quillon
