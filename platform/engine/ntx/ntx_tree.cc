#include "platform/engine/ntx/ntx_tree.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/engine/dbf_header.h"

namespace quillon::ntx {
namespace {

// Between two tries for an index lock that another station holds.
constexpr std::chrono::milliseconds kLockRetryPause{2};

// Order of an entry against a search target whose key may be shorter than
// the key size (then only its length is compared).
int CompareToTarget(std::string_view entry_key, uint32_t entry_recno, std::string_view target,
                    uint32_t target_recno) {
  size_t n = std::min(target.size(), entry_key.size());
  int c = std::memcmp(entry_key.data(), target.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  if (entry_recno != target_recno) return entry_recno < target_recno ? -1 : 1;
  return 0;
}

// First slot whose entry is >= target.
size_t LowerBound(const NtxPage& page, std::string_view key, uint32_t recno) {
  size_t low = 0, high = page.count();
  while (low < high) {
    size_t mid = (low + high) / 2;
    if (CompareToTarget(page.key(mid), page.recnos[mid], key, recno) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

bool OnPath(const std::vector<NtxCursor::Frame>& path, uint32_t page) {
  for (const NtxCursor::Frame& frame : path)
    if (frame.page == page) return true;
  return false;
}

}  // namespace

Result<std::unique_ptr<NtxTree>> NtxTree::Open(std::unique_ptr<File> file, std::string name, Env* env) {
  std::unique_ptr<NtxTree> tree(new NtxTree(std::move(file), std::move(name), NtxHeader{}, env));
  Result<bool> read = tree->Refresh();
  if (!read.ok()) return read.status();
  return tree;
}

Status NtxTree::Corrupt(const std::string& what) const { return Status::Corruption(name_ + ": " + what); }

std::string NtxTree::PageLoop(uint32_t offset) const {
  return "page at offset " + std::to_string(offset) + " is its own ancestor";
}

Result<NtxTree::PagePtr> NtxTree::ReadPageBelow(const std::vector<NtxCursor::Frame>& path, uint32_t offset) {
  if (path.size() >= static_cast<size_t>(kMaxDepth))
    return Corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels (a page loop?)");
  if (OnPath(path, offset)) return Corrupt(PageLoop(offset));
  if (updating_ && !path.empty()) parent_of_[offset] = path.back().page;
  return ReadPage(offset);
}

uint64_t NtxTree::EntryBound() const {
  return (file_size_ / kPageSize + fresh_.size()) * (header_.max_keys + 1u);
}

Result<bool> NtxTree::Refresh() {
  // The usual case, nothing changed, costs one small read.
  if (header_.key_size != 0) {
    char head[kRootOffset + 4];
    Result<size_t> got = file_->ReadAt(0, head, sizeof head);
    if (!got.ok()) return got.status();
    std::string_view bytes(head, *got);
    if (*got == sizeof head && ReadU16(bytes, kCounterOffset) == header_.counter &&
        ReadU32(bytes, kRootOffset) == header_.root)
      return false;
  }
  return ReadHeader();
}

Result<bool> NtxTree::ReadHeader() {
  Result<uint64_t> size = file_->Size();
  if (!size.ok()) return size.status();
  std::string page(kPageSize, '\0');
  Result<size_t> got = file_->ReadAt(0, page.data(), kPageSize);
  if (!got.ok()) return got.status();
  page.resize(*got);
  Result<NtxHeader> header = DecodeHeader(page, *size, name_);
  if (!header.ok()) return header.status();
  bool first_read = header_.key_size == 0;
  bool changed =
      first_read || header->counter != header_.counter || header->root != header_.root || *size < file_size_;
  file_size_ = *size;
  header_ = std::move(*header);
  if (changed) DropPages();
  return changed && !first_read;
}

Result<NtxTree::PagePtr> NtxTree::ReadPage(uint32_t offset) {
  if (updating_) {
    if (auto it = fresh_.find(offset); it != fresh_.end()) return PagePtr(PagePtr(), &it->second);
    if (auto it = dirty_.find(offset); it != dirty_.end()) return PagePtr(PagePtr(), &it->second);
  }
  if (auto it = cache_.find(offset); it != cache_.end()) return it->second;
  if (offset < kPageSize || offset % kPageSize != 0 || offset + kPageSize > file_size_)
    return Corrupt("page offset " + std::to_string(offset) + " is not a page of the file");
  Result<std::string_view> bytes = PageBytes(offset);
  if (!bytes.ok()) return bytes.status();
  Result<NtxPage> page = DecodePage(*bytes, header_, offset, file_size_, name_);
  if (!page.ok()) return page.status();
  if (cache_.size() >= kCachePages) cache_.clear();
  auto shared = std::make_shared<const NtxPage>(std::move(*page));
  cache_.emplace(offset, shared);
  return shared;
}

Result<std::string_view> NtxTree::PageBytes(uint32_t offset) {
  const uint64_t span_end = span_start_ + span_length_;
  if (offset >= span_start_ && offset + kPageSize <= span_end)
    return std::string_view(span_.data() + (offset - span_start_), kPageSize);
  const size_t length =
      offset == span_end && span_length_ != 0 ? std::min(2 * span_length_, kMaxSpanBytes) : kPageSize;
  const size_t in_file = static_cast<size_t>(std::min<uint64_t>(length, file_size_ - offset));
  // The room only grows (to kMaxSpanBytes at most): made again for every
  // span, it was filled with zeros once more for every byte read.
  if (span_.size() < std::max(in_file, kPageSize)) span_.resize(std::max(in_file, kPageSize));
  span_start_ = offset;
  span_length_ = 0;
  Result<size_t> got = file_->ReadAt(offset, span_.data(), in_file);
  if (!got.ok()) return got.status();
  ++page_reads_;
  // A page cut short reaches the decoder short, which tells.
  span_length_ = *got < kPageSize ? *got : *got / kPageSize * kPageSize;
  return std::string_view(span_.data(), std::min(span_length_, kPageSize));
}

void NtxTree::DropPages() {
  cache_.clear();
  span_length_ = 0;
}

// ---- Cursor ----------------------------------------------------------------

Status NtxTree::Settle(NtxCursor& cursor) {
  const NtxCursor::Frame& top = cursor.path.back();
  Result<PagePtr> page = ReadPage(top.page);
  if (!page.ok()) return page.status();
  cursor.entry.key.assign((*page)->key(top.slot));
  cursor.entry.recno = (*page)->recnos[top.slot];
  cursor.valid = true;
  cursor.counter = header_.counter;
  return Status::Ok();
}

// Walks down from `page` along the first (or last) children to a leaf and
// stands on its first (last) key. A damaged file may hold an empty page on
// the way; then the cursor climbs on in the walking direction.
Status NtxTree::DescendEdge(NtxCursor& cursor, uint32_t page_offset, bool rightmost) {
  for (;;) {
    Result<PagePtr> page = ReadPageBelow(cursor.path, page_offset);
    if (!page.ok()) return page.status();
    const NtxPage& p = **page;
    if (p.leaf()) {
      if (p.count() == 0) {
        cursor.path.push_back({page_offset, 0});
        return rightmost ? AscendBackward(cursor) : AscendForward(cursor);
      }
      cursor.path.push_back({page_offset, rightmost ? p.count() - 1 : 0});
      return Settle(cursor);
    }
    size_t slot = rightmost ? p.count() : 0;
    cursor.path.push_back({page_offset, slot});
    page_offset = p.children[slot];
  }
}

// Leaves the top page upwards to the first ancestor key after it.
Status NtxTree::AscendForward(NtxCursor& cursor) {
  cursor.path.pop_back();
  while (!cursor.path.empty()) {
    NtxCursor::Frame& frame = cursor.path.back();
    Result<PagePtr> page = ReadPage(frame.page);
    if (!page.ok()) return page.status();
    if (frame.slot < (*page)->count()) return Settle(cursor);
    cursor.path.pop_back();
  }
  cursor.valid = false;
  return Status::Ok();
}

// Leaves the top page upwards to the first ancestor key before it.
Status NtxTree::AscendBackward(NtxCursor& cursor) {
  cursor.path.pop_back();
  while (!cursor.path.empty()) {
    NtxCursor::Frame& frame = cursor.path.back();
    if (frame.slot > 0) {
      --frame.slot;
      return Settle(cursor);
    }
    cursor.path.pop_back();
  }
  cursor.valid = false;
  return Status::Ok();
}

// Inner keys with record number 0 are no entries in some writers' files.
Status NtxTree::SkipRecordZero(NtxCursor& cursor, bool forward) {
  for (uint64_t steps = 0; cursor.valid && cursor.entry.recno == 0; ++steps) {
    if (steps > EntryBound()) return Corrupt("the tree holds more entries than its pages can (a page loop?)");
    Status s = forward ? Next(cursor) : Prev(cursor);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// A cursor taken before another change of the file is placed again by its
// entry. Returns false when that entry is gone (the cursor then stands on
// the entry after it).
Result<bool> NtxTree::CheckCursor(NtxCursor& cursor) {
  if (cursor.counter == header_.counter && !cursor.path.empty()) return true;
  NtxEntry old = cursor.entry;
  Status s = Find(cursor, old.key, old.recno);
  if (!s.ok()) return s;
  if (cursor.valid) return true;
  s = Seek(cursor, old.key, old.recno);
  if (!s.ok()) return s;
  return false;
}

Status NtxTree::Edge(NtxCursor& cursor, bool last) {
  cursor = NtxCursor{};
  Status s = DescendEdge(cursor, header_.root, last);
  if (!s.ok()) return s;
  return SkipRecordZero(cursor, !last);
}

Status NtxTree::First(NtxCursor& cursor) { return Edge(cursor, false); }
Status NtxTree::Last(NtxCursor& cursor) { return Edge(cursor, true); }

Status NtxTree::Next(NtxCursor& cursor) {
  if (!cursor.valid) return Status::Ok();
  Result<bool> placed = CheckCursor(cursor);
  if (!placed.ok()) return placed.status();
  if (!*placed) return Status::Ok();  // already on the entry after the vanished one
  NtxCursor::Frame& top = cursor.path.back();
  Result<PagePtr> page = ReadPage(top.page);
  if (!page.ok()) return page.status();
  const NtxPage& p = **page;
  Status s;
  if (!p.leaf()) {
    top.slot += 1;
    s = DescendEdge(cursor, p.children[top.slot], false);
  } else if (top.slot + 1 < p.count()) {
    top.slot += 1;
    s = Settle(cursor);
  } else {
    s = AscendForward(cursor);
  }
  if (!s.ok()) return s;
  return SkipRecordZero(cursor, true);
}

Status NtxTree::NextInLeaf(NtxCursor& cursor, size_t max, std::vector<uint32_t>& recnos) {
  if (!cursor.valid || max == 0) return Status::Ok();
  Result<bool> placed = CheckCursor(cursor);
  if (!placed.ok()) return placed.status();
  if (!cursor.valid) return Status::Ok();
  if (!*placed) {
    // Its entry went: the cursor stands on the one after, the next one.
    recnos.push_back(cursor.entry.recno);
    if (--max == 0) return Status::Ok();
  }
  NtxCursor::Frame& top = cursor.path.back();
  Result<PagePtr> page = ReadPage(top.page);
  if (!page.ok()) return page.status();
  const NtxPage& p = **page;
  if (!p.leaf() || top.slot + 1 >= p.count()) return Status::Ok();
  const size_t last = std::min(p.count() - 1, top.slot + max);
  for (size_t slot = top.slot + 1; slot <= last; ++slot)
    if (p.recnos[slot] != 0) recnos.push_back(p.recnos[slot]);
  // The cursor stands on the last entry taken, which is no record-0 entry
  // unless the page ends in some: then it stands on the last slot, and
  // the next Next passes over them.
  top.slot = last;
  return Settle(cursor);
}

Status NtxTree::Prev(NtxCursor& cursor) {
  if (!cursor.valid) return Status::Ok();
  Result<bool> placed = CheckCursor(cursor);
  if (!placed.ok()) return placed.status();
  if (!*placed && !cursor.valid) return Last(cursor);
  NtxCursor::Frame& top = cursor.path.back();
  Result<PagePtr> page = ReadPage(top.page);
  if (!page.ok()) return page.status();
  const NtxPage& p = **page;
  Status s;
  if (!p.leaf()) {
    s = DescendEdge(cursor, p.children[top.slot], true);
  } else if (top.slot > 0) {
    top.slot -= 1;
    s = Settle(cursor);
  } else {
    s = AscendBackward(cursor);
  }
  if (!s.ok()) return s;
  return SkipRecordZero(cursor, false);
}

Status NtxTree::Seek(NtxCursor& cursor, std::string_view key, uint32_t recno) {
  cursor = NtxCursor{};
  uint32_t page_offset = header_.root;
  for (;;) {
    Result<PagePtr> page = ReadPageBelow(cursor.path, page_offset);
    if (!page.ok()) return page.status();
    const NtxPage& p = **page;
    size_t slot = LowerBound(p, key, recno);
    cursor.path.push_back({page_offset, slot});
    if (p.leaf()) {
      Status s = slot < p.count() ? Settle(cursor) : AscendForward(cursor);
      if (!s.ok()) return s;
      return SkipRecordZero(cursor, true);
    }
    page_offset = p.children[slot];
  }
}

Status NtxTree::Find(NtxCursor& cursor, std::string_view key, uint32_t recno) {
  Status s = Seek(cursor, key, recno);
  if (!s.ok()) return s;
  if (cursor.valid && cursor.entry.recno == recno && cursor.entry.key == key) return Status::Ok();
  // Files changed by other programs may hold equal keys in any record order.
  s = Seek(cursor, key, 0);
  for (uint64_t steps = 0; s.ok() && cursor.valid && cursor.entry.key == key; ++steps) {
    if (steps > EntryBound()) return Corrupt("the tree holds more entries than its pages can (a page loop?)");
    if (cursor.entry.recno == recno) return Status::Ok();
    s = Next(cursor);
  }
  cursor.valid = false;
  return s;
}

Status NtxTree::Walk(const std::function<void(std::string_view key, uint32_t recno)>& visit) {
  // The tree as the file holds it now: another station's change replaces
  // pages rather than rewriting them, so an old root still leads somewhere.
  if (!updating_) {
    Result<bool> refreshed = Refresh();
    if (!refreshed.ok()) return refreshed.status();
  }
  std::vector<bool> seen(file_size_ / kPageSize + 1, false);
  std::function<Status(uint32_t, int)> walk = [&](uint32_t offset, int depth) -> Status {
    if (depth > kMaxDepth) return Corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
    Result<PagePtr> page = ReadPage(offset);
    if (!page.ok()) return page.status();
    if (seen[offset / kPageSize])
      return Corrupt("page at offset " + std::to_string(offset) + " is reachable twice");
    seen[offset / kPageSize] = true;
    PagePtr p = *page;
    for (size_t i = 0; i <= p->count(); ++i) {
      if (!p->leaf()) {
        Status s = walk(p->children[i], depth + 1);
        if (!s.ok()) return s;
      }
      if (i < p->count() && p->recnos[i] != 0) visit(p->key(i), p->recnos[i]);
    }
    return Status::Ok();
  };
  return walk(header_.root, 1);
}

// ---- Changes -------------------------------------------------------------------

Status NtxTree::Hold() {
  if (held_) return Status::Ok();
  Status s = Lock();
  held_ = s.ok();
  return s;
}

void NtxTree::Release() {
  if (!held_) return;
  held_ = false;
  Unlock();
}

Status NtxTree::Lock() {
  if (held_) return Status::Ok();
  auto deadline = env_->Now() + std::chrono::milliseconds(lock_wait_ms_);
  for (;;) {
    LockOutcome outcome = file_->Lock(header_.lock_offset(), 1, LockKind::kWrite);
    if (outcome == LockOutcome::kGranted) return Status::Ok();
    if (outcome == LockOutcome::kFailed) return Status::IOError(name_ + ": cannot lock the index");
    if (env_->Now() >= deadline)
      return Status::Locked(name_ + ": the index is locked by another workstation");
    env_->SleepFor(kLockRetryPause);
  }
}

void NtxTree::Unlock() {
  if (!held_) file_->Unlock(header_.lock_offset(), 1);
}

Status NtxTree::Begin() {
  Status s = Lock();
  if (!s.ok()) return s;
  Result<bool> refreshed = ReadHeader();
  if (!refreshed.ok()) {
    Unlock();
    return refreshed.status();
  }
  if (header_.max_keys < 2) {
    Unlock();
    return Status::ReadOnly(name_ + ": pages of " + std::to_string(header_.max_keys) +
                            " key cannot be changed");
  }
  Result<std::optional<uint32_t>> cut_short = CutShortRecord();
  if (!cut_short.ok()) {
    Unlock();
    return cut_short.status();
  }
  mark_found_ = cut_short->has_value();
  // Pages we left out of the tree are ours to use again only while no
  // other station has changed the file since.
  if (free_counter_ != header_.counter) free_pages_.clear();
  updating_ = true;
  published_ = false;
  next_page_ = (file_size_ + kPageSize - 1) / kPageSize * kPageSize;
  old_root_ = header_.root;
  old_counter_ = header_.counter;
  return Status::Ok();
}

void NtxTree::EndStaged() {
  if (!updating_ && !published_) return;
  // The unit is whole once every index of it is published: the mark goes
  // (lost in a power cut, it only makes the next start check the record).
  // A unit that failed keeps it, for the next start to check the record
  // that was put back.
  if (published_ && marked_)
    IgnoreStatus(ClearCutShortMark(), "a mark left behind makes the next start check its record");
  if (!published_) {
    // Whatever was written went to pages the tree does not reach.
    if (free_counter_ != header_.counter) free_pages_.clear();
    free_counter_ = header_.counter;
    free_pages_.insert(free_pages_.end(), written_.begin(), written_.end());
    header_.root = old_root_;
  }
  updating_ = false;
  published_ = false;
  unit_recno_ = 0;
  marked_ = false;
  dirty_.clear();
  fresh_.clear();
  parent_of_.clear();
  abandoned_.clear();
  written_.clear();
  retired_.clear();
  Unlock();
}

uint32_t NtxTree::TakePage() {
  if (!free_pages_.empty()) {
    uint32_t offset = free_pages_.back();
    free_pages_.pop_back();
    // A page of a change that never reached the disk may lie past the end.
    next_page_ = std::max<uint64_t>(next_page_, uint64_t{offset} + kPageSize);
    return offset;
  }
  uint32_t offset = static_cast<uint32_t>(next_page_);
  next_page_ += kPageSize;
  return offset;
}

Status NtxTree::CloseUpward() {
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<uint32_t> changed;
    for (const auto& [offset, page] : dirty_) changed.push_back(offset);
    for (uint32_t offset : changed) {
      auto up = parent_of_.find(offset);
      if (up == parent_of_.end() || dirty_.count(up->second) || fresh_.count(up->second)) continue;
      Result<NtxPage*> parent = Mutable(up->second);
      if (!parent.ok()) return parent.status();
      grew = true;
    }
  }
  return Status::Ok();
}

bool NtxTree::staged_changes() const {
  return !dirty_.empty() || !fresh_.empty() || header_.root != old_root_;
}

Status NtxTree::WriteStaged() {
  if (!staged_changes()) return Status::Ok();
  if (Status s = CloseUpward(); !s.ok()) return s;
  // Every changed page moves to a page of its own, and whatever points at
  // it follows: the tree as it stands stays whole until the header names
  // the new root.
  std::map<uint32_t, uint32_t> moved;
  for (const auto& [offset, page] : dirty_) {
    retired_.push_back(offset);
    if (!abandoned_.count(offset)) moved[offset] = TakePage();
  }
  auto follow = [&](uint32_t offset) {
    auto it = moved.find(offset);
    return it == moved.end() ? offset : it->second;
  };
  std::map<uint32_t, const NtxPage*> out;
  for (auto& [offset, page] : dirty_) {
    if (abandoned_.count(offset)) continue;
    for (uint32_t& child : page.children) child = follow(child);
    out[moved[offset]] = &page;
  }
  for (auto& [offset, page] : fresh_) {
    for (uint32_t& child : page.children) child = follow(child);
    out[offset] = &page;
  }
  header_.root = follow(header_.root);
  // Runs of neighbouring pages go down in one write.
  std::string block;
  uint32_t block_start = 0;
  Status s;
  // Pages written may lie in the span read last.
  span_length_ = 0;
  auto flush = [&]() {
    if (block.empty() || !s.ok()) return;
    s = file_->WriteAt(block_start, block);
    block.clear();
  };
  for (const auto& [offset, page] : out) {
    written_.push_back(offset);
    if (!block.empty() && offset != block_start + block.size()) flush();
    if (block.empty()) block_start = offset;
    size_t at = block.size();
    block.resize(at + kPageSize);
    EncodePage(*page, header_, block.data() + at);
  }
  flush();
  // A mark another writer left stays: its record is still to be checked.
  if (s.ok() && unit_recno_ != 0 && !mark_found_) {
    std::string mark(kCutShortMagic);
    mark.resize(kCutShortMarkSize);
    PutU32(mark, kCutShortMagic.size(), unit_recno_);
    s = file_->WriteAt(kCutShortMarkOffset, mark);
    marked_ = s.ok();
  }
  if (s.ok()) s = file_->Sync();
  staged_pages_.clear();
  for (const auto& [offset, page] : out) staged_pages_.emplace(offset, *page);
  return s;
}

Status NtxTree::WriteHead(uint32_t root, uint16_t counter) {
  NtxHeader head = header_;
  head.root = root;
  head.counter = counter;
  Status s = file_->WriteAt(0, EncodeHeader(head).substr(0, kRootOffset + 4));
  if (s.ok()) s = file_->Sync();
  return s;
}

Status NtxTree::PublishStaged() {
  if (!staged_changes()) return Status::Ok();
  const uint16_t counter = static_cast<uint16_t>(old_counter_ + 1);
  Status s = WriteHead(header_.root, counter);
  if (!s.ok()) {
    // A part of the head may be down: the old root goes back under a
    // counter no reader has cached.
    Status back = WriteHead(old_root_, static_cast<uint16_t>(old_counter_ + 2));
    DropPages();
    if (back.ok()) {
      header_.counter = static_cast<uint16_t>(old_counter_ + 2);
      return s;
    }
    header_.key_size = 0;  // forces a full re-read next time
    return Status::IOError(s.message() + "; and the index's old header could not be put back (" +
                           back.message() + "): build the index again");
  }
  header_.counter = counter;
  published_ = true;
  file_size_ = std::max<uint64_t>(file_size_, next_page_);
  for (uint32_t offset : retired_) cache_.erase(offset);
  for (auto& [offset, page] : staged_pages_) {
    if (cache_.size() >= kCachePages) cache_.clear();
    cache_[offset] = std::make_shared<const NtxPage>(std::move(page));
  }
  staged_pages_.clear();
  // The old pages are out of the tree now: the next change may use them.
  if (free_counter_ != old_counter_) free_pages_.clear();
  free_pages_.insert(free_pages_.end(), retired_.begin(), retired_.end());
  free_counter_ = counter;
  return Status::Ok();
}

Status NtxTree::WithdrawPublished() {
  if (!published_) return Status::Ok();
  const uint16_t counter = static_cast<uint16_t>(header_.counter + 1);
  Status s = WriteHead(old_root_, counter);
  DropPages();
  if (!s.ok()) {
    // Which tree the file names is unknown: no page is free for certain.
    free_pages_.clear();
    free_counter_.reset();
    header_.key_size = 0;
    return s;
  }
  header_.root = old_root_;
  header_.counter = counter;
  // The old tree is the tree again; the pages of the change are free.
  free_pages_.clear();
  free_pages_.insert(free_pages_.end(), written_.begin(), written_.end());
  free_counter_ = counter;
  published_ = false;
  written_.clear();
  return Status::Ok();
}

Result<std::optional<uint32_t>> NtxTree::CutShortRecord() {
  char mark[kCutShortMarkSize];
  Result<size_t> got = file_->ReadAt(kCutShortMarkOffset, mark, sizeof mark);
  if (!got.ok()) return got.status();
  const std::string_view bytes(mark, *got);
  if (*got != sizeof mark || !bytes.starts_with(kCutShortMagic)) return std::optional<uint32_t>();
  return std::optional<uint32_t>(ReadU32(bytes, kCutShortMagic.size()));
}

Status NtxTree::ClearCutShortMark() {
  return file_->WriteAt(kCutShortMarkOffset, std::string(kCutShortMarkSize, '\0'));
}

Status NtxTree::Commit() {
  Status s = WriteStaged();
  if (s.ok()) s = PublishStaged();
  EndStaged();
  if (!s.ok()) header_.key_size = 0;  // forces a full re-read next time
  return s;
}

Result<NtxPage*> NtxTree::Mutable(uint32_t offset) {
  if (auto it = fresh_.find(offset); it != fresh_.end()) return &it->second;
  if (auto it = dirty_.find(offset); it != dirty_.end()) return &it->second;
  Result<PagePtr> page = ReadPage(offset);
  if (!page.ok()) return page.status();
  return &dirty_.emplace(offset, **page).first->second;
}

uint32_t NtxTree::NewPage(NtxPage page) {
  uint32_t offset = TakePage();
  fresh_.emplace(offset, std::move(page));
  return offset;
}

Status NtxTree::InsertLocked(std::string_view key, uint32_t recno) {
  if (next_page_ + 2 * kPageSize * kMaxDepth >= header_.lock_offset())
    return Status::IOError(name_ + ": the index file is too large to grow");
  std::vector<NtxCursor::Frame> path;
  uint32_t offset = header_.root;
  for (;;) {
    Result<PagePtr> page = ReadPageBelow(path, offset);
    if (!page.ok()) return page.status();
    size_t slot = LowerBound(**page, key, recno);
    path.push_back({offset, slot});
    if ((*page)->leaf()) break;
    offset = (*page)->children[slot];
  }
  Result<NtxPage*> leaf = Mutable(path.back().page);
  if (!leaf.ok()) return leaf.status();
  (*leaf)->Insert(path.back().slot, key, recno, 0);

  for (size_t level = path.size(); level-- > 0;) {
    Result<NtxPage*> full = Mutable(path[level].page);
    if (!full.ok()) return full.status();
    NtxPage& p = **full;
    if (p.count() <= header_.max_keys) break;
    // Lower half stays, the middle entry moves up, the upper half moves to
    // a new page to the right.
    size_t mid = p.count() / 2;
    NtxPage right(header_.key_size);
    right.keys = p.keys.substr((mid + 1) * p.key_size);
    right.recnos.assign(p.recnos.begin() + static_cast<ptrdiff_t>(mid + 1), p.recnos.end());
    right.children.assign(p.children.begin() + static_cast<ptrdiff_t>(mid + 1), p.children.end());
    NtxEntry separator{std::string(p.key(mid)), p.recnos[mid]};
    p.keys.resize(mid * p.key_size);
    p.recnos.resize(mid);
    p.children.resize(mid + 1);
    uint32_t right_offset = NewPage(std::move(right));
    if (level == 0) {
      NtxPage root(header_.key_size);
      root.children = {path[0].page, right_offset};
      root.recnos = {separator.recno};
      root.keys = separator.key;
      header_.root = NewPage(std::move(root));
      break;
    }
    Result<NtxPage*> parent = Mutable(path[level - 1].page);
    if (!parent.ok()) return parent.status();
    size_t j = path[level - 1].slot;
    (*parent)->Insert(j, separator.key, separator.recno, path[level].page);
    (*parent)->children[j + 1] = right_offset;
  }
  return Status::Ok();
}

Result<bool> NtxTree::EraseLocked(std::string_view key, uint32_t recno) {
  NtxCursor cursor;
  Status s = Find(cursor, key, recno);
  if (!s.ok()) return s;
  if (!cursor.valid) return false;
  std::vector<NtxCursor::Frame> path = cursor.path;
  Result<NtxPage*> page = Mutable(path.back().page);
  if (!page.ok()) return page.status();
  size_t slot = path.back().slot;
  if ((*page)->leaf()) {
    (*page)->EraseWithLeftChild(slot);
    s = FixUnderflow(path);
    if (!s.ok()) return s;
    return true;
  }
  // An inner key is replaced by its predecessor, the last key of the
  // rightmost leaf under its left child.
  uint32_t offset = (*page)->children[slot];
  for (;;) {
    Result<PagePtr> below = ReadPageBelow(path, offset);
    if (!below.ok()) return below.status();
    if ((*below)->leaf()) {
      if ((*below)->count() == 0) return Corrupt("page at offset " + std::to_string(offset) + " is empty");
      path.push_back({offset, (*below)->count() - 1});
      break;
    }
    path.push_back({offset, (*below)->count()});
    offset = (*below)->children[(*below)->count()];
  }
  Result<NtxPage*> leaf = Mutable(path.back().page);
  if (!leaf.ok()) return leaf.status();
  size_t last = (*leaf)->count() - 1;
  Result<NtxPage*> inner = Mutable(cursor.path.back().page);
  if (!inner.ok()) return inner.status();
  std::memcpy(&(*inner)->keys[slot * header_.key_size], (*leaf)->key(last).data(), header_.key_size);
  (*inner)->recnos[slot] = (*leaf)->recnos[last];
  (*leaf)->EraseWithLeftChild(last);
  s = FixUnderflow(path);
  if (!s.ok()) return s;
  return true;
}

// The top page of `path` lost a key: borrow from a sibling with keys to
// spare, or merge with one and let the parent lose a key in turn.
Status NtxTree::FixUnderflow(std::vector<NtxCursor::Frame> path) {
  const size_t min_keys = std::max<size_t>(1, std::min<size_t>(header_.half_page, header_.max_keys / 2));
  for (size_t level = path.size() - 1;; --level) {
    Result<NtxPage*> page = Mutable(path[level].page);
    if (!page.ok()) return page.status();
    NtxPage& p = **page;
    if (level == 0) {
      if (p.count() == 0 && !p.leaf()) {
        abandoned_.insert(path[0].page);
        header_.root = p.children[0];
      }
      return Status::Ok();
    }
    if (p.count() >= min_keys) return Status::Ok();

    Result<NtxPage*> parent_page = Mutable(path[level - 1].page);
    if (!parent_page.ok()) return parent_page.status();
    NtxPage& parent = **parent_page;
    size_t j = path[level - 1].slot;
    if (parent.count() == 0)
      return Corrupt("page at offset " + std::to_string(path[level - 1].page) + " is empty");
    NtxPage* left = nullptr;
    NtxPage* right = nullptr;
    // A damaged file may name one page twice; changing it twice would
    // scramble it.
    for (size_t k : {j, j + 1}) {
      if (k == 0 || k > parent.count()) continue;
      uint32_t a = parent.children[k - 1], b = parent.children[k];
      if (a == b || OnPath(path, a == path[level].page ? b : a))
        return Corrupt("page at offset " + std::to_string(path[level - 1].page) + " names a page twice");
    }
    if (j > 0) parent_of_[parent.children[j - 1]] = path[level - 1].page;
    if (j < parent.count()) parent_of_[parent.children[j + 1]] = path[level - 1].page;
    if (j > 0) {
      Result<NtxPage*> l = Mutable(parent.children[j - 1]);
      if (!l.ok()) return l.status();
      left = *l;
    }
    if (j < parent.count()) {
      Result<NtxPage*> r = Mutable(parent.children[j + 1]);
      if (!r.ok()) return r.status();
      right = *r;
    }
    if (left && left->count() > min_keys) {
      size_t last = left->count() - 1;
      p.Insert(0, parent.key(j - 1), parent.recnos[j - 1], left->children[last + 1]);
      std::memcpy(&parent.keys[(j - 1) * parent.key_size], left->key(last).data(), parent.key_size);
      parent.recnos[j - 1] = left->recnos[last];
      left->EraseWithRightChild(last);
      return Status::Ok();
    }
    if (right && right->count() > min_keys) {
      size_t n = p.count();
      p.Insert(n, parent.key(j), parent.recnos[j], p.children[n]);
      p.children[n + 1] = right->children[0];
      std::memcpy(&parent.keys[j * parent.key_size], right->key(0).data(), parent.key_size);
      parent.recnos[j] = right->recnos[0];
      right->EraseWithLeftChild(0);
      return Status::Ok();
    }
    // Merge: left part, separator, right part into the left page; the right
    // page is abandoned.
    NtxPage* into = left ? left : &p;
    NtxPage* from = left ? &p : right;
    size_t sep = left ? j - 1 : j;
    if (!from) return Corrupt("page at offset " + std::to_string(path[level].page) + " has no sibling");
    abandoned_.insert(left ? path[level].page : parent.children[j + 1]);
    into->keys.append(parent.key(sep));
    into->recnos.push_back(parent.recnos[sep]);
    into->keys.append(from->keys);
    into->recnos.insert(into->recnos.end(), from->recnos.begin(), from->recnos.end());
    into->children.insert(into->children.end(), from->children.begin(), from->children.end());
    parent.EraseWithRightChild(sep);
  }
}

Status NtxTree::Insert(std::string_view key, uint32_t recno) {
  return Change(std::nullopt, NtxEntry{std::string(key), recno});
}

Result<bool> NtxTree::Erase(std::string_view key, uint32_t recno) {
  if (key.size() != header_.key_size) return Status::InvalidArgument(name_ + ": key of the wrong size");
  Status s = Begin();
  if (!s.ok()) return s;
  Result<bool> erased = EraseLocked(key, recno);
  if (!erased.ok()) {
    EndStaged();
    return erased.status();
  }
  s = Commit();
  if (!s.ok()) return s;
  return *erased;
}

Status NtxTree::Change(const std::optional<NtxEntry>& remove, const std::optional<NtxEntry>& add) {
  Status s = StageChange(remove, add, false);
  if (!s.ok()) return s;
  return Commit();
}

Status NtxTree::StageChange(const std::optional<NtxEntry>& remove, const std::optional<NtxEntry>& add,
                            bool old_entry_required) {
  for (const auto* entry : {&remove, &add})
    if (entry->has_value() && (*entry)->key.size() != header_.key_size)
      return Status::InvalidArgument(name_ + ": key of the wrong size");
  Status s = Begin();
  if (!s.ok()) return s;
  unit_recno_ = add ? add->recno : remove ? remove->recno : 0;
  auto fail = [&](Status status) {
    EndStaged();
    return status;
  };
  if (remove) {
    Result<bool> erased = EraseLocked(remove->key, remove->recno);
    if (!erased.ok()) return fail(erased.status());
    if (!*erased && old_entry_required) {
      Result<bool> held = KeyHeldByAnother(remove->key);
      if (!held.ok()) return fail(held.status());
      if (!*held) {
        return fail(Corrupt("the index holds no entry for record " + std::to_string(remove->recno) +
                            " under its key, so the index is damaged or out of date (build it again)"));
      }
    }
  }
  if (add) {
    NtxCursor cursor;
    s = header_.unique ? Seek(cursor, add->key, 0) : Find(cursor, add->key, add->recno);
    if (!s.ok()) return fail(s);
    bool present =
        cursor.valid && cursor.entry.key == add->key && (header_.unique || cursor.entry.recno == add->recno);
    if (!present) {
      s = InsertLocked(add->key, add->recno);
      if (!s.ok()) return fail(s);
    }
  }
  return Status::Ok();
}

// In a unique index a record whose key another record already held has no
// entry of its own.
Result<bool> NtxTree::KeyHeldByAnother(std::string_view key) {
  if (!header_.unique) return false;
  NtxCursor cursor;
  Status s = Seek(cursor, key, 0);
  if (!s.ok()) return s;
  return cursor.valid && cursor.entry.key == key;
}

// ---- Verify ------------------------------------------------------------------

Status NtxTree::CheckPage(TreeCheck& check, uint32_t offset, int level,
                          const std::optional<TreeCheck::Bound>& low,
                          const std::optional<TreeCheck::Bound>& high) {
  if (level > kMaxDepth) return Corrupt("the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
  Result<PagePtr> read = ReadPage(offset);
  if (!read.ok()) return read.status();
  if (offset / kPageSize >= check.seen_.size() || check.seen_[offset / kPageSize])
    return Corrupt("page at offset " + std::to_string(offset) + " is reachable twice");
  check.seen_[offset / kPageSize] = true;
  const NtxPage& p = **read;
  const bool strict = check.strict_;
  const bool is_root = level == 1;
  VerifyReport& report = check.report_;
  ++report.pages;
  auto fault = [&](const std::string& what) {
    return Corrupt("page at offset " + std::to_string(offset) + ": " + what);
  };
  const size_t min_keys = std::max<size_t>(1, std::min<size_t>(header_.half_page, header_.max_keys / 2));
  if (strict && !is_root && (p.count() < min_keys || p.count() > header_.max_keys))
    return fault("holds " + std::to_string(p.count()) + " keys, outside " + std::to_string(min_keys) +
                 " to " + std::to_string(header_.max_keys));
  if (!is_root && p.count() == 0) return fault("is empty");
  if (is_root && !p.leaf() && p.count() == 0) return fault("is an empty root branch");
  if (p.leaf()) {
    if (check.leaf_level_ == 0) check.leaf_level_ = level;
    if (check.leaf_level_ != level)
      return fault("is a leaf at level " + std::to_string(level) + ", others are at " +
                   std::to_string(check.leaf_level_));
    report.depth = check.leaf_level_;
  }
  using Bound = TreeCheck::Bound;
  auto in_order = [&](const Bound& a, std::string_view key, uint32_t recno) {
    return strict ? CompareEntries(a.key, a.recno, key, recno) < 0 : a.key <= key;
  };
  auto before = [&](std::string_view key, uint32_t recno, const Bound& b) {
    return strict ? CompareEntries(key, recno, b.key, b.recno) < 0 : key <= b.key;
  };
  for (size_t i = 0; i < p.count(); ++i) {
    if (strict && p.recnos[i] == 0) return fault("key " + std::to_string(i) + " has record number 0");
    if (low && !in_order(*low, p.key(i), p.recnos[i]))
      return fault("key " + std::to_string(i) + " is out of order (below its lower bound)");
    if (high && !before(p.key(i), p.recnos[i], *high))
      return fault("key " + std::to_string(i) + " is out of order (above its upper bound)");
    if (i > 0 && !in_order(Bound{p.key(i - 1), p.recnos[i - 1]}, p.key(i), p.recnos[i]))
      return fault("keys " + std::to_string(i - 1) + " and " + std::to_string(i) + " are out of order");
    ++report.entries;
    if (check.visit_) check.visit_(p.key(i), p.recnos[i]);
  }
  if (!p.leaf()) check.stack_.push_back({*read, level, low, high, 0});
  return Status::Ok();
}

Status NtxTree::SpreadEntries(size_t count, std::vector<NtxEntry>& entries) {
  Result<bool> refreshed = Refresh();
  if (!refreshed.ok()) return refreshed.status();
  // Level by level from the root, left to right, until a level holds
  // enough entries: each level's entries are in key order and spread over
  // the whole tree.
  std::vector<NtxEntry> found;
  std::vector<uint32_t> level = {header_.root};
  for (int depth = 0; depth < kMaxDepth && !level.empty(); ++depth) {
    found.clear();
    std::vector<uint32_t> below;
    for (uint32_t offset : level) {
      Result<PagePtr> page = ReadPage(offset);
      if (!page.ok()) return page.status();
      const NtxPage& p = **page;
      for (size_t i = 0; i < p.count(); ++i)
        if (p.recnos[i] != 0) found.push_back({std::string(p.key(i)), p.recnos[i]});
      if (!p.leaf()) below.insert(below.end(), p.children.begin(), p.children.end());
    }
    if (found.size() >= count || below.empty()) break;
    level = std::move(below);
  }
  const size_t stride = std::max<size_t>(1, found.size() / std::max<size_t>(1, count));
  for (size_t i = 0; i < found.size(); i += stride) entries.push_back(found[i]);
  for (bool last : {false, true}) {
    NtxCursor cursor;
    if (Status s = last ? Last(cursor) : First(cursor); !s.ok()) return s;
    if (cursor.valid) entries.push_back(cursor.entry);
  }
  return Status::Ok();
}

void NtxTree::StartCheck(TreeCheck& check, bool strict, TreeCheck::Visit visit) {
  check = TreeCheck{};
  check.strict_ = strict;
  check.visit_ = std::move(visit);
}

Result<bool> NtxTree::CheckSome(TreeCheck& check, uint64_t pages) {
  if (check.done_) return true;
  Result<bool> refreshed = Refresh();
  if (!refreshed.ok()) return refreshed.status();
  if (check.started_ && (header_.counter != check.counter_ || header_.root != check.root_)) {
    // Another station changed the tree since the last step: what was
    // checked may be gone.
    ++check.restarts_;
    check.started_ = false;
  }
  if (!check.started_) {
    check.started_ = true;
    check.counter_ = header_.counter;
    check.root_ = header_.root;
    check.stack_.clear();
    check.seen_.assign(file_size_ / kPageSize + 1, false);
    check.leaf_level_ = 0;
    check.report_ = VerifyReport{};
    if (Status s = CheckPage(check, header_.root, 1, std::nullopt, std::nullopt); !s.ok()) return s;
    if (pages > 0) --pages;
  }
  for (uint64_t read = 0; !check.stack_.empty() && (read < pages || read == 0); ++read) {
    // Children are checked in key order, so that the entries are met in
    // the order of the keys of each page.
    TreeCheck::Frame& top = check.stack_.back();
    const NtxPage& p = *top.page;
    if (top.next_child > p.count()) {
      check.stack_.pop_back();
      --read;  // no page was read
      continue;
    }
    const size_t i = top.next_child++;
    std::optional<TreeCheck::Bound> low = top.low, high = top.high;
    if (i > 0) low = TreeCheck::Bound{p.key(i - 1), p.recnos[i - 1]};
    if (i < p.count()) high = TreeCheck::Bound{p.key(i), p.recnos[i]};
    const uint32_t child = p.children[i];
    const int level = top.level + 1;
    // `top` may move when the child is pushed; the bounds are views into
    // pages the stack keeps.
    if (Status s = CheckPage(check, child, level, low, high); !s.ok()) return s;
  }
  check.done_ = check.stack_.empty();
  return check.done_;
}

Result<VerifyReport> NtxTree::Verify(bool strict,
                                     const std::function<void(std::string_view key, uint32_t recno)>& visit) {
  TreeCheck check;
  StartCheck(check, strict, visit);
  for (;;) {
    Result<bool> done = CheckSome(check, UINT64_MAX);
    if (!done.ok()) return done.status();
    if (*done) return check.report();
  }
}

}  // namespace quillon::ntx
