#include "platform/engine/ordered_records.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace quillon {

OrderedRecords::OrderedRecords(Table& table, std::unique_ptr<RecordOrder::Run> run)
    : table_(table),
      run_(std::move(run)),
      length_(std::max<size_t>(1, table.RecordSize())),
      most_(static_cast<uint32_t>(std::max<size_t>(kFirstBatch, kBudgetBytes / length_))) {}

Result<uint32_t> OrderedRecords::Next() {
  recnos_.clear();
  if (ended_) return 0u;
  if (Status s = run_->Take(batch_, recnos_); !s.ok()) return s;
  if (recnos_.size() < batch_) ended_ = true;
  batch_ = std::min(most_, batch_ * 2);
  Result<uint32_t> held = ReadBatch();
  if (!held.ok()) return held.status();
  if (*held < recnos_.size()) ended_ = true;
  recnos_.resize(*held);
  return *held;
}

Result<uint32_t> OrderedRecords::ReadBatch() {
  const size_t count = recnos_.size();
  by_place_.resize(count);
  std::iota(by_place_.begin(), by_place_.end(), 0u);
  std::sort(by_place_.begin(), by_place_.end(),
            [&](uint32_t a, uint32_t b) { return recnos_[a] < recnos_[b]; });
  bytes_.resize(count * length_);
  const uint64_t gap = std::max<size_t>(1, kGapBytes / length_);
  const uint64_t longest = std::max<size_t>(1, kReadBytes / length_);
  // The first batch position whose record the file does not hold.
  size_t held = count;
  for (size_t from = 0; from < count;) {
    const uint32_t first = recnos_[by_place_[from]];
    size_t to = from + 1;
    while (to < count && recnos_[by_place_[to]] - recnos_[by_place_[to - 1]] <= gap &&
           recnos_[by_place_[to]] - first < longest)
      ++to;
    const uint32_t span = recnos_[by_place_[to - 1]] - first + 1;
    Result<uint32_t> got = first == 0 ? Result<uint32_t>(0u) : table_.ReadRecords(first, span, stretch_);
    if (!got.ok()) return got.status();
    for (size_t i = from; i < to; ++i) {
      const uint32_t at = by_place_[i];
      const uint32_t offset = recnos_[at] - first;
      if (first == 0 || offset >= *got) {
        held = std::min<size_t>(held, at);
        continue;
      }
      std::memcpy(bytes_.data() + static_cast<size_t>(at) * length_,
                  stretch_.data() + static_cast<size_t>(offset) * length_, length_);
    }
    from = to;
  }
  return static_cast<uint32_t>(held);
}

}  // namespace quillon
