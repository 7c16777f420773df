// MemoFile: reads and appends memo texts in an open .dbt file.
#pragma once

#include <cstdint>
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

  // The whole text of the memo that starts at `block`, up to the first 0x1A
  // or the end of the file (which bounds what a damaged file can make us
  // read); empty when the block lies beyond the end of the file.
  Result<std::string> Read(uint32_t block);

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
