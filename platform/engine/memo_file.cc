#include "platform/engine/memo_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/engine/memo_block.h"
#include "platform/engine/memo_formats.h"

namespace quillon {
namespace {

constexpr std::string_view kBinaryMemoMarker = "<Binary>";

// The bytes the file's header takes, where no memo starts: 512 whatever
// the block size (a damaged header may give a block of a few bytes), or
// the first block when blocks are larger.
uint64_t HeaderArea(uint32_t block_size) { return std::max<uint64_t>(512, block_size); }

}  // namespace

Result<MemoFile::CountedMemo> MemoFile::LocateCounted(uint32_t block) {
  const uint64_t offset = static_cast<uint64_t>(block) * block_size_;
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  char head[kMemoBlockHeaderSize];
  auto got = file_->ReadAt(offset, head, sizeof head);
  if (!got.ok()) return got.status();
  if (*got == 0 || offset >= *size)
    return Status::Corruption(path_ + ": memo block " + std::to_string(block) +
                              " lies beyond the end of the file");
  if (offset < HeaderArea(block_size_))
    return Status::Corruption(path_ + ": memo block " + std::to_string(block) + " lies in the file's header");
  // A block header cut by the file's end is no memo yet: read as text, it
  // would read otherwise once a memo appended behind it completes it.
  if (*got < sizeof head)
    return Status::Corruption(path_ + ": memo block " + std::to_string(block) + " is cut short");
  std::optional<MemoBlockHeader> header = DecodeMemoBlockHeader(format_, std::string_view(head, *got));
  if (!header) {
    // A block without its header: text ended by 0x1A, as in dBase III.
    return CountedMemo{offset, 0, true, false};
  }
  const uint64_t start = offset + kMemoBlockHeaderSize;
  // A length past the end of the file is cut there: what the file holds is the memo.
  const uint64_t length = std::min<uint64_t>(header->length, *size > start ? *size - start : 0);
  return CountedMemo{start, length, header->text, true};
}

Status MemoFile::ReadCountedPieces(uint32_t block, const std::function<Status(std::string_view)>& take) {
  Result<CountedMemo> memo = LocateCounted(block);
  if (!memo.ok()) return memo.status();
  if (!memo->text) return take(kBinaryMemoMarker);
  char chunk[kMemoBlockSize * 8];
  for (uint64_t done = 0; done < memo->length;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, memo->length - done));
    auto got = file_->ReadAt(memo->offset + done, chunk, want);
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    if (Status s = take(std::string_view(chunk, *got)); !s.ok()) return s;
    done += *got;
  }
  return Status::Ok();
}

Status MemoFile::ReadPieces(uint32_t block, const std::function<Status(std::string_view)>& take) {
  uint64_t offset = static_cast<uint64_t>(block) * block_size_;
  if (format_ != MemoFormat::kDbase3) {
    Result<CountedMemo> memo = LocateCounted(block);
    if (!memo.ok()) return memo.status();
    // A block without its header reads as dBase III text below.
    if (memo->headed) return ReadCountedPieces(block, take);
  }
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
  if (format_ != MemoFormat::kDbase3) return ReadCountedWhole(block, max_bytes, where);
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
  const uint64_t offset = static_cast<uint64_t>(block) * block_size_;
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

Result<std::string> MemoFile::ReadCountedWhole(uint32_t block, size_t max_bytes, const std::string& where) {
  std::string text;
  Status read = ReadPieces(block, [&](std::string_view piece) {
    if (text.size() + piece.size() > max_bytes)
      return Status::IOError(where + " is longer than " + std::to_string(max_bytes) +
                             " bytes and is not read whole");
    try {
      text.append(piece);
    } catch (const std::bad_alloc&) {
      return Status::IOError(where + " does not fit in memory");
    }
    return Status::Ok();
  });
  if (!read.ok()) return read;
  return text;
}

// Text behind its block header, the last block filled up with zeros so that
// the file ends on a block; then the next free block.
Result<uint32_t> MemoFile::AppendCounted(std::string_view text, bool sync) {
  auto size = file_->Size();
  if (!size.ok()) return size.status();
  std::string header(kMemoHeaderBytes, '\0');
  auto got = file_->ReadAt(0, header.data(), header.size());
  if (!got.ok()) return got.status();
  if (*got < header.size()) return Status::Corruption(path_ + ": the memo file has no header");
  if (text.size() > UINT32_MAX - kMemoBlockHeaderSize)
    return Status::IOError(path_ + ": the memo is too long");
  const uint64_t by_size = (*size + block_size_ - 1) / block_size_;
  const uint64_t next_free = MemoNextFreeOf(format_, header);
  // A header far beyond the file's end is garbage, not a reservation.
  uint64_t block = next_free > by_size && next_free <= by_size + 16 ? next_free : by_size;
  // Never inside the header, however small the blocks.
  block = std::max(block, (HeaderArea(block_size_) + block_size_ - 1) / block_size_);
  std::string bytes = EncodeMemoBlockHeader(format_, static_cast<uint32_t>(text.size()));
  bytes.append(text);
  bytes.resize((bytes.size() + block_size_ - 1) / block_size_ * block_size_, '\0');
  const uint64_t blocks_after = block + bytes.size() / block_size_;
  if (blocks_after > UINT32_MAX) return Status::IOError(path_ + ": the memo file is full");
  if (Status s = file_->WriteAt(block * block_size_, bytes); !s.ok()) return s;
  if (sync) {
    if (Status s = file_->Sync(); !s.ok()) return s;
  }
  if (Status s = file_->WriteAt(0, EncodeMemoNextFreeOf(format_, static_cast<uint32_t>(blocks_after)));
      !s.ok())
    return s;
  if (sync) {
    if (Status s = file_->Sync(); !s.ok()) return s;
  }
  return static_cast<uint32_t>(block);
}

Result<uint32_t> MemoFile::Append(std::string_view text, bool sync) {
  if (!writable_) return Status::ReadOnly(path_ + ": the memo file cannot be written");
  if (format_ != MemoFormat::kDbase3) return AppendCounted(text, sync);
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
