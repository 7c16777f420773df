#include "platform/engine/memo_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/engine/memo_block.h"

namespace quillon {

Status MemoFile::ReadPieces(uint32_t block, const std::function<Status(std::string_view)>& take) {
  uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockSize;
  char chunk[kMemoBlockSize * 8];
  for (bool first = true;; first = false) {
    auto got = file_->ReadAt(offset, chunk, sizeof chunk);
    if (!got.ok()) return got.status();
    const size_t n = *got;
    if (first && n == 0) {
      return Status::Corruption(path_ + ": memo block " + std::to_string(block) +
                                " lies beyond the end of the file");
    }
    const char* end = static_cast<const char*>(std::memchr(chunk, kMemoEnd, n));
    const size_t length = end ? static_cast<size_t>(end - chunk) : n;
    if (length > 0) {
      if (Status s = take(std::string_view(chunk, length)); !s.ok()) return s;
    }
    if (end || n < sizeof chunk) return Status::Ok();
    offset += n;
  }
}

Result<std::string> MemoFile::Read(uint32_t block, size_t max_bytes) {
  // Measured first, then read into a string of its size: growing a string
  // while reading would take up to three times the memo at the last step.
  const std::string where = path_ + ": the memo at block " + std::to_string(block);
  size_t length = 0;
  Status measured = ReadPieces(block, [&](std::string_view piece) {
    length += piece.size();
    if (length <= max_bytes) return Status::Ok();
    return Status::IOError(where + " is longer than " + std::to_string(max_bytes) +
                           " bytes and is not read whole");
  });
  if (!measured.ok()) return measured;
  std::string text;
  try {
    text.resize(length);
  } catch (const std::bad_alloc&) {
    return Status::IOError(where + " (" + std::to_string(length) + " bytes) does not fit in memory");
  }
  const uint64_t offset = static_cast<uint64_t>(block) * kMemoBlockSize;
  size_t have = 0;
  while (have < length) {
    auto got = file_->ReadAt(offset + have, text.data() + have, length - have);
    if (!got.ok()) return got.status();
    if (*got == 0) break;  // cut meanwhile: what is left is the memo
    have += *got;
  }
  text.resize(have);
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
