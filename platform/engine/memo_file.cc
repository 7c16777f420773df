#include "platform/engine/memo_file.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/memo_block.h"

namespace quillon {

Result<std::string> MemoFile::Read(uint32_t block) {
  std::string text;
  uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockSize;
  char chunk[kMemoBlockSize * 8];
  for (;;) {
    auto got = file_->ReadAt(offset, chunk, sizeof chunk);
    if (!got.ok()) return got.status();
    size_t n = *got;
    const char* end = static_cast<const char*>(std::memchr(chunk, kMemoEnd, n));
    size_t take = end ? static_cast<size_t>(end - chunk) : n;
    text.append(chunk, take);
    if (end || n < sizeof chunk) break;
    offset += n;
  }
  return text;
}

Result<uint32_t> MemoFile::Append(std::string_view text, bool sync) {
  if (!writable_) return Status::ReadOnly(path_ + ": the memo file cannot be written");
  if (text.find(kMemoEnd) != std::string_view::npos)
    return Status::InvalidArgument("a memo text cannot hold the byte 0x1A");
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  char header[4] = {0, 0, 0, 0};
  auto got = file_->ReadAt(0, header, sizeof header);
  if (!got.ok()) return got.status();
  uint32_t next_free = *got == sizeof header ? DecodeMemoNextFree(std::string_view(header, 4)) : 0;
  uint32_t block = MemoAppendBlock(next_free, *size);
  uint64_t blocks_after = static_cast<uint64_t>(block) + MemoBlocksFor(text.size());
  if (blocks_after > UINT32_MAX) return Status::IOError(path_ + ": the memo file is full");

  if (*size < kMemoBlockSize) {
    // A memo file without its header block: give it one.
    if (Status s = file_->WriteAt(0, NewMemoFileHeader()); !s.ok()) return s;
  }
  if (Status s = file_->WriteAt(static_cast<uint64_t>(block) * kMemoBlockSize, EncodeMemoText(text)); !s.ok())
    return s;
  if (sync) {
    if (Status s = file_->Sync(); !s.ok()) return s;
  }
  if (Status s = file_->WriteAt(0, EncodeMemoNextFree(static_cast<uint32_t>(blocks_after))); !s.ok())
    return s;
  if (sync) {
    if (Status s = file_->Sync(); !s.ok()) return s;
  }
  return block;
}

}  // namespace quillon
