/*
 * Builds the tree bottom-up from entries already in order. The constructor plans, from the entry
 * count alone, the pages and keys of each level. Add fills leaves in turn; when a page reaches its
 * share, the next entry goes up as a separator into the level above, recursively. Pages are
 * buffered and written after the header page, and Finish writes each level's last page, then the
 * header naming the root.
 */
#include "platform/engine/ntx/ntx_builder.h"

#include <vector>

namespace quillon::ntx {
namespace {

// One level of the tree under construction: how many pages and keys it gets
// (planned from the entry count) and the page being filled.
struct Level {
  uint64_t pages = 0;
  uint64_t keys = 0;
  uint64_t page_index = 0;
  NtxPage current;

  // Spreads a level's keys evenly, with the first keys % pages pages taking one more: 8 keys over
  // 3 pages gives 3, 3 and 2.
  uint64_t Target() const { return keys / pages + (page_index < keys % pages ? 1 : 0); }
};

// Pages for `count` entries of which p - 1 go up as separators: each page
// then holds at most max keys, and (for more than one page) at least half.
uint64_t PagesFor(uint64_t count, uint64_t max_keys) {
  if (count <= max_keys) return 1;
  // The smallest p for which p pages of max keys plus p - 1 separators hold count entries. For
  // example, 10 entries at 4 keys a page give (10 + 1 + 4) / 5 = 3 pages, 8 keys and 2 separators.
  return (count + 1 + max_keys) / (max_keys + 1);
}

class Builder {
 public:
  Builder(File& out, NtxHeader header, uint64_t entry_count) : out_(out), header_(std::move(header)) {
    uint64_t count = entry_count;
    for (;;) {
      Level level;
      level.pages = PagesFor(count, header_.max_keys);
      level.keys = count - (level.pages - 1);
      level.current = NtxPage(header_.key_size);
      levels_.push_back(std::move(level));
      if (levels_.back().pages == 1) break;
      // One level's separators are the next level's entries; planning stops at a single page, the
      // root.
      count = levels_.back().pages - 1;
    }
  }

  Status Add(const std::string& key, uint32_t recno) { return Push(0, 0, key, recno); }

  Status Finish() {
    uint32_t child = 0;
    for (size_t l = 0; l < levels_.size(); ++l) {
      Level& level = levels_[l];
      // Any gap against the plan means the source yielded fewer entries than counted.
      if (level.page_index + 1 != level.pages || level.current.count() != level.Target())
        return Status::InvalidArgument("index build: fewer entries than counted");
      level.current.children.back() = child;
      Result<uint32_t> offset = WritePage(level.current);
      if (!offset.ok()) return offset.status();
      child = *offset;
    }
    Status s = Flush();
    if (!s.ok()) return s;
    header_.root = child;
    header_.counter = 1;
    return out_.WriteAt(0, EncodeHeader(header_));
  }

 private:
  Status Push(size_t l, uint32_t child, const std::string& key, uint32_t recno) {
    if (l >= levels_.size()) return Status::InvalidArgument("index build: more entries than counted");
    Level& level = levels_[l];
    NtxPage& page = level.current;
    if (page.count() < level.Target()) {
      // The new key's left child is the page last written below (zero at the leaf level); the new
      // last slot waits for the right child.
      page.children.back() = child;
      page.children.push_back(0);
      page.keys.append(key);
      page.recnos.push_back(recno);
      return Status::Ok();
    }
    // A full page takes `child` as its rightmost child and is written; the entry then goes up as
    // the separator after it, with this page as its left child.
    page.children.back() = child;
    Result<uint32_t> offset = WritePage(page);
    if (!offset.ok()) return offset.status();
    page = NtxPage(header_.key_size);
    ++level.page_index;
    return Push(l + 1, *offset, key, recno);
  }

  Result<uint32_t> WritePage(const NtxPage& page) {
    uint64_t offset = next_offset_;
    if (offset + kPageSize > header_.lock_offset())
      return Status::IOError("index build: the index would be larger than 1,000,000,000 bytes");
    next_offset_ += kPageSize;
    size_t at = buffer_.size();
    buffer_.resize(at + kPageSize);
    EncodePage(page, header_, buffer_.data() + at);
    if (buffer_.size() >= kFlushBytes) {
      Status s = Flush();
      if (!s.ok()) return s;
    }
    return static_cast<uint32_t>(offset);
  }

  Status Flush() {
    if (buffer_.empty()) return Status::Ok();
    Status s = out_.WriteAt(buffer_start_, buffer_);
    buffer_start_ += buffer_.size();
    buffer_.clear();
    return s;
  }

  static constexpr size_t kFlushBytes = 1 << 20;
  File& out_;
  NtxHeader header_;
  std::vector<Level> levels_;
  uint64_t next_offset_ = kPageSize;
  uint64_t buffer_start_ = kPageSize;
  std::string buffer_;
};

}  // namespace

Status BuildTree(File& out, NtxHeader header, uint64_t entry_count, const EntrySource& next) {
  // With one key a page, the plan can leave a page without keys: 2 entries would give 2 pages
  // sharing 1 key.
  if (header.max_keys < 2) return Status::InvalidArgument("index build: pages must hold at least 2 keys");
  Builder builder(out, std::move(header), entry_count);
  std::string key;
  uint32_t recno = 0;
  for (;;) {
    Result<bool> more = next(key, recno);
    if (!more.ok()) return more.status();
    if (!*more) break;
    Status s = builder.Add(key, recno);
    if (!s.ok()) return s;
  }
  return builder.Finish();
}

}  // namespace quillon::ntx
