// The table's record pointer: going to a record, to the top or bottom and
// skipping, in record-number order or through the controlling order.
// Forward skips of one record read through the store's read-ahead block;
// every other move reads the record fresh, so that other stations' writes
// are seen where the user moves to. A read that comes back short, a count
// that went down and a header laid out anew (checked with each new block,
// and once for every block's worth of records read one by one) are another
// program's changes: the move gives kChanged.
#include <algorithm>
#include <string>

#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {

uint32_t Table::EffectiveCount(uint32_t header_count, uint64_t size) const {
  uint64_t held = size > header_.header_length ? (size - header_.header_length) / header_.record_length : 0;
  return static_cast<uint32_t>(std::min<uint64_t>(header_count, held));
}

// Re-reads the header's date and record count and the file size. Fewer
// records than counted before means another program cut the file or took
// records out of it: the count follows the file, and kChanged says so.
Status Table::ReadCount() {
  if (!file_) return Status::Ok();
  char bytes[8];
  auto got = file_->ReadAt(0, bytes, sizeof bytes);
  auto size = file_->Size();
  if (!got.ok()) return got.status();
  if (!size.ok()) return size.status();
  const uint32_t counted = count_;
  if (*got != sizeof bytes) {
    // Cut short by another program: it holds no records any more.
    count_ = 0;
    if (at_end_) recno_ = 1;
  } else {
    std::string_view view(bytes, sizeof bytes);
    header_.year_byte = static_cast<uint8_t>(bytes[1]);
    header_.month = static_cast<uint8_t>(bytes[2]);
    header_.day = static_cast<uint8_t>(bytes[3]);
    header_.record_count = ReadU32(view, DbfHeader::kCountOffset);
    count_ = EffectiveCount(header_.record_count, *size);
    if (at_end_) recno_ = count_ + 1;
  }
  if (count_ >= counted) return Status::Ok();
  return Changed("it holds " + std::to_string(count_) + " records now, " + std::to_string(counted) +
                 " before");
}

void Table::GoEnd() {
  at_end_ = true;
  recno_ = count_ + 1;
  records_.LoadBlank();
}

Status Table::Load(uint32_t recno, bool sequential) {
  if (recno < 1 || recno > count_ || !file_) {
    GoEnd();
    return Status::Ok();
  }
  at_end_ = false;
  recno_ = recno;
  // A new block is checked at once, records read one by one now and then;
  // a record from the block was checked with it.
  uint64_t read = header_.record_length;
  if (sequential) read = records_.BlockHolds(recno) ? 0 : RecordStore::kReadAheadBytes;
  Status loaded = records_.Load(recno, count_, sequential);
  if (loaded.code() == Status::Code::kChanged) return Changed(loaded.message());
  if (!loaded.ok()) return loaded;
  return CheckLayoutAfterReading(read);
}

Status Table::GoTo(uint32_t recno) {
  Status counted = recno > count_ ? ReadCount() : Status::Ok();
  Status loaded = Load(recno);
  bof_ = count_ == 0;
  return counted.ok() ? loaded : counted;
}

Status Table::GoTop() {
  Status counted = count_ == 0 ? ReadCount() : Status::Ok();
  Status moved = GoEdge(false);
  return counted.ok() ? moved : counted;
}

Status Table::GoBottom() {
  Status counted = ReadCount();
  Status moved = GoEdge(true);
  return counted.ok() ? moved : counted;
}

Status Table::GoEdge(bool last) {
  records_.Drop();
  if (!order_) {
    bof_ = count_ == 0;
    return Load(last ? count_ : 1);
  }
  Result<std::optional<uint32_t>> edge = last ? order_->Last() : order_->First();
  bof_ = !edge.ok() || !edge->has_value();
  if (bof_) {
    GoEnd();
    return edge.status();
  }
  return Load(**edge);
}

Result<int64_t> Table::Skip(int64_t n, Reading reading) {
  if (n == 0) {
    // Skipping nothing reads the current record again.
    Status loaded = at_end_ ? Status::Ok() : Load(recno_);
    if (!loaded.ok()) return loaded;
    return int64_t{0};
  }
  return order_ ? SkipOrdered(n) : SkipNatural(n, reading);
}

Result<int64_t> Table::SkipNatural(int64_t n, Reading reading) {
  bof_ = false;
  if (n > 0) {
    if (at_end_) return int64_t{0};
    int64_t target = static_cast<int64_t>(recno_) + n;
    if (target > count_) {
      if (Status counted = ReadCount(); !counted.ok()) {
        GoEnd();
        return counted;
      }
    }
    if (target > count_) {
      int64_t moved = static_cast<int64_t>(count_) + 1 - recno_;
      records_.Drop();
      GoEnd();
      return moved;
    }
    if (Status s = Load(static_cast<uint32_t>(target), n == 1 && reading == Reading::kAhead); !s.ok())
      return s;
    return n;
  }
  int64_t from = at_end_ ? static_cast<int64_t>(count_) + 1 : recno_;
  int64_t target = from + n;
  if (count_ == 0) {
    bof_ = true;
    GoEnd();
    return int64_t{0};
  }
  if (target < 1) {
    bof_ = true;
    if (Status s = Load(1); !s.ok()) return s;
    return 1 - from;
  }
  if (Status s = Load(static_cast<uint32_t>(target)); !s.ok()) return s;
  return n;
}

Result<int64_t> Table::SkipOrdered(int64_t n) {
  bof_ = false;
  records_.Drop();
  int64_t moved = 0;
  for (; n > 0; --n) {
    if (at_end_) break;
    Result<std::optional<uint32_t>> next = order_->Next(recno_);
    if (!next.ok()) return next.status();
    ++moved;
    if (!next->has_value()) {
      GoEnd();
      break;
    }
    if (Status s = Load(**next); !s.ok()) return s;
  }
  for (; n < 0; ++n) {
    Result<std::optional<uint32_t>> prev = at_end_ ? order_->Last() : order_->Prev(recno_);
    if (!prev.ok()) return prev.status();
    if (!prev->has_value()) {
      bof_ = true;
      // The first record (or the end of an empty order) is read again.
      if (at_end_) {
        GoEnd();
      } else if (Status s = Load(recno_); !s.ok()) {
        return s;
      }
      break;
    }
    --moved;
    if (Status s = Load(**prev); !s.ok()) return s;
  }
  if (count_ == 0) bof_ = true;
  return moved;
}

Status Table::Refresh() {
  records_.Drop();
  Status counted = ReadCount();
  Status loaded = at_end_ ? Status::Ok() : Load(recno_);
  return counted.ok() ? loaded : counted;
}

}  // namespace quillon
