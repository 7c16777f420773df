// RecordSequence: the records the main grid walks, as record numbers, one
// step at a time. The grid's views are built from these: the table's own
// order, a column order, the same backwards, and any of them with the
// records that fail a condition left out. Each step is given the record it
// steps from, so that a sequence holds no position of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/status.h"

namespace quillon {

class RecordSequence {
 public:
  // A record number, nothing when there is none that way, or why the
  // sequence cannot step (a damaged index, a refused read).
  using Step = Result<std::optional<uint32_t>>;

  virtual ~RecordSequence() = default;
  virtual Step First() = 0;
  virtual Step Last() = 0;
  virtual Step Next(uint32_t recno) = 0;
  virtual Step Prev(uint32_t recno) = 0;
};

// `base` backwards: its last record first.
class ReversedSequence final : public RecordSequence {
 public:
  explicit ReversedSequence(RecordSequence& base) : base_(base) {}
  Step First() override { return base_.Last(); }
  Step Last() override { return base_.First(); }
  Step Next(uint32_t recno) override { return base_.Prev(recno); }
  Step Prev(uint32_t recno) override { return base_.Next(recno); }

 private:
  RecordSequence& base_;
};

// The records of `base` that meet a condition, in base's order. A record
// that does not meet it may still be stepped from (the grid stands on a
// record that an edit made fail): the step goes to the nearest one that does.
class FilteredSequence final : public RecordSequence {
 public:
  // Whether record `recno` meets the condition, or why that cannot be told.
  using Meets = std::function<Result<bool>(uint32_t recno)>;

  FilteredSequence(RecordSequence& base, Meets meets) : base_(base), meets_(std::move(meets)) {}
  Step First() override;
  Step Last() override;
  Step Next(uint32_t recno) override;
  Step Prev(uint32_t recno) override;

 private:
  // From `step` on, following `onward`, the first record that meets the condition.
  Step Settle(Step step, bool forward);

  RecordSequence& base_;
  Meets meets_;
};

// Where a walk of n steps (negative: back) from `from` ended: the record and
// the steps made, fewer than asked when an end of the sequence came first.
struct Walked {
  uint32_t recno = 0;
  long moved = 0;
};
Result<Walked> Walk(RecordSequence& sequence, uint32_t from, long n);

}  // namespace quillon
