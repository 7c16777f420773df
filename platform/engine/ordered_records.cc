#include "platform/engine/ordered_records.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

// The records of a batch read in place are visited in key order, all over
// the stretch: with large pages, the processor finds their addresses
// without a walk of the page tables for nearly every record.
void AdviseLargePages(char* at, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kPage = 4096;
  // Whole pages only, found by moving the ends rather than by making
  // pointers of numbers.
  char* const from = at + (kPage - reinterpret_cast<uintptr_t>(at) % kPage) % kPage;
  char* const to = at + bytes - reinterpret_cast<uintptr_t>(at + bytes) % kPage;
  if (to > from) ::madvise(from, static_cast<size_t>(to - from), MADV_HUGEPAGE);
#else
  static_cast<void>(at);
  static_cast<void>(bytes);
#endif
}

}  // namespace

OrderedRecords::OrderedRecords(Table& table, std::unique_ptr<RecordOrder::Run> run)
    : OrderedRecords(table, std::move(run), Limits{}) {}

OrderedRecords::OrderedRecords(Table& table, std::unique_ptr<RecordOrder::Run> run, Limits limits)
    : table_(table),
      run_(std::move(run)),
      length_(std::max<size_t>(1, table.RecordSize())),
      budget_(limits.budget_bytes),
      most_(static_cast<uint32_t>(std::max<uint64_t>(
          1, std::min<uint64_t>(limits.most_records, std::max<size_t>(kFirstBatch, budget_ / length_))))),
      batch_(std::min(most_, kFirstBatch)) {}

Result<uint32_t> OrderedRecords::Next() {
  recnos_.clear();
  if (ended_) return 0u;
  recnos_.reserve(batch_);
  if (Status s = run_->Take(batch_, recnos_); !s.ok()) return s;
  if (recnos_.size() < batch_) ended_ = true;
  const uint64_t gap = std::max<size_t>(1, kGapBytes / length_);
  const uint64_t grown = uint64_t{batch_} * kGrowth;
  batch_ = grown * gap >= table_.RecCount() ? most_ : static_cast<uint32_t>(std::min<uint64_t>(most_, grown));
  Result<uint32_t> held = ReadBatch();
  if (!held.ok()) return held.status();
  if (*held < recnos_.size()) ended_ = true;
  recnos_.resize(*held);
  return *held;
}

Result<uint32_t> OrderedRecords::ReadBatch() {
  const size_t count = recnos_.size();
  in_place_ = false;
  uint32_t lowest = UINT32_MAX, highest = 0;
  for (uint32_t recno : recnos_) {
    if (recno == 0) continue;
    lowest = std::min(lowest, recno);
    highest = std::max(highest, recno);
  }
  if (highest == 0) return 0u;  // only the end position: nothing the file holds
  const uint64_t gap = std::max<size_t>(1, kGapBytes / length_);
  const uint64_t stretch = uint64_t{highest - lowest} + 1;
  // Neighbours closer than the gap on average: the stretch is read whole
  // in any way, and the dense ways need no sort.
  if (stretch <= count * gap && stretch * length_ <= budget_) return ReadInPlace(lowest, highest);
  if (capacity_ < count) {
    bytes_.reset();  // the old batch goes before the new one is made
    bytes_ = std::make_unique_for_overwrite<char[]>(count * length_);
    capacity_ = count;
    // Records are copied into it all over: large pages spare a fault and a
    // walk of the page tables for nearly every one.
    AdviseLargePages(bytes_.get(), count * length_);
  }
  if (stretch <= count * gap) return ReadDense(lowest, highest);
  return ReadSparse();
}

Result<uint32_t> OrderedRecords::ReadInPlace(uint32_t lowest, uint32_t highest) {
  const size_t bytes = static_cast<size_t>(highest - lowest + 1) * length_;
  if (whole_.capacity() < bytes) {
    whole_ = std::string();
    whole_.reserve(bytes);
    AdviseLargePages(whole_.data(), bytes);
  }
  Result<uint32_t> got = table_.ReadRecords(lowest, highest - lowest + 1, whole_);
  if (!got.ok()) return got.status();
  in_place_ = true;
  lowest_ = lowest;
  for (size_t at = 0; at < recnos_.size(); ++at) {
    if (recnos_[at] == 0 || recnos_[at] - lowest >= *got) return static_cast<uint32_t>(at);
  }
  return static_cast<uint32_t>(recnos_.size());
}

bool OrderedRecords::Take(uint32_t at, uint32_t recno, uint32_t first, uint32_t got) {
  const uint32_t offset = recno - first;
  if (recno < first || offset >= got) return false;
  std::memcpy(bytes_.get() + static_cast<size_t>(at) * length_,
              stretch_.data() + static_cast<size_t>(offset) * length_, length_);
  return true;
}

Result<uint32_t> OrderedRecords::ReadSparse() {
  const size_t count = recnos_.size();
  by_place_.resize(count);
  for (size_t at = 0; at < count; ++at) by_place_[at] = uint64_t{recnos_[at]} << 32 | at;
  std::sort(by_place_.begin(), by_place_.end());
  const auto recno_of = [&](size_t i) { return static_cast<uint32_t>(by_place_[i] >> 32); };
  const auto at_of = [&](size_t i) { return static_cast<uint32_t>(by_place_[i]); };
  const uint64_t gap = std::max<size_t>(1, kGapBytes / length_);
  const uint64_t longest = std::max<size_t>(1, kReadBytes / length_);
  // The first batch position whose record the file does not hold.
  size_t held = count;
  for (size_t from = 0; from < count;) {
    const uint32_t first = recno_of(from);
    size_t to = from + 1;
    while (to < count && recno_of(to) - recno_of(to - 1) <= gap && recno_of(to) - first < longest) ++to;
    const uint32_t span = recno_of(to - 1) - first + 1;
    Result<uint32_t> got = first == 0 ? Result<uint32_t>(0u) : table_.ReadRecords(first, span, stretch_);
    if (!got.ok()) return got.status();
    for (size_t i = from; i < to; ++i) {
      if (first == 0 || !Take(at_of(i), recno_of(i), first, *got)) held = std::min<size_t>(held, at_of(i));
    }
    from = to;
  }
  return static_cast<uint32_t>(held);
}

Result<uint32_t> OrderedRecords::ReadDense(uint32_t lowest, uint32_t highest) {
  const size_t count = recnos_.size();
  const uint32_t piece = static_cast<uint32_t>(std::max<size_t>(1, kReadBytes / length_));
  const size_t pieces = (highest - lowest) / piece + 1;
  // Counting sort of the batch positions by the piece their record lies in.
  piece_starts_.assign(pieces + 1, 0);
  size_t held = count;
  for (size_t at = 0; at < count; ++at) {
    if (recnos_[at] == 0) {
      held = std::min(held, at);
      continue;
    }
    ++piece_starts_[(recnos_[at] - lowest) / piece + 1];
  }
  for (size_t p = 0; p < pieces; ++p) piece_starts_[p + 1] += piece_starts_[p];
  in_piece_.resize(piece_starts_[pieces]);
  {
    std::vector<uint32_t> next(piece_starts_.begin(), piece_starts_.end() - 1);
    for (size_t at = 0; at < count; ++at) {
      if (recnos_[at] != 0) in_piece_[next[(recnos_[at] - lowest) / piece]++] = static_cast<uint32_t>(at);
    }
  }
  for (size_t p = 0; p < pieces; ++p) {
    if (piece_starts_[p] == piece_starts_[p + 1]) continue;
    const uint32_t first = lowest + static_cast<uint32_t>(p) * piece;
    const uint32_t span = std::min(piece, highest - first + 1);
    Result<uint32_t> got = table_.ReadRecords(first, span, stretch_);
    if (!got.ok()) return got.status();
    const uint32_t end = piece_starts_[p + 1];
    for (uint32_t i = piece_starts_[p]; i < end; ++i) {
      // The copies land all over the batch: the places a few copies ahead
      // are fetched while this one is made.
      if (i + kPrefetchAhead < end) PrefetchForWrite(in_piece_[i + kPrefetchAhead]);
      const uint32_t at = in_piece_[i];
      if (!Take(at, recnos_[at], first, *got)) held = std::min<size_t>(held, at);
    }
  }
  return static_cast<uint32_t>(held);
}

}  // namespace quillon
