/*
 * A RecordOrder over a vector of record numbers. Each step finds the first occurrence of the given
 * recno by a linear search and returns its neighbour. The result is empty at either end or when
 * the recno is absent. The change hooks add lines to log.
 */
#include "support/sequence_order.h"

#include <algorithm>

namespace quillon::testing {

RecordOrder::Step SequenceOrder::First() {
  if (sequence_.empty()) return std::optional<uint32_t>();
  return std::optional<uint32_t>(sequence_.front());
}

RecordOrder::Step SequenceOrder::Last() {
  if (sequence_.empty()) return std::optional<uint32_t>();
  return std::optional<uint32_t>(sequence_.back());
}

// With sequence {3,1,2}: Next(1) gives 2, Next(2) gives nothing, and Next(9) gives nothing.
RecordOrder::Step SequenceOrder::Next(uint32_t recno) {
  for (size_t i = 0; i + 1 < sequence_.size(); ++i)
    if (sequence_[i] == recno) return std::optional<uint32_t>(sequence_[i + 1]);
  return std::optional<uint32_t>();
}

RecordOrder::Step SequenceOrder::Prev(uint32_t recno) {
  for (size_t i = 1; i < sequence_.size(); ++i)
    if (sequence_[i] == recno) return std::optional<uint32_t>(sequence_[i - 1]);
  return std::optional<uint32_t>();
}

Status SequenceOrder::BeforeChange(Table& table, uint32_t recno) {
  log.push_back("before " + std::to_string(recno) + " " + table.FieldGet(1).text);
  return Status::Ok();
}

Status SequenceOrder::PrepareChange(Table& table, uint32_t recno) {
  log.push_back("after " + std::to_string(recno) + " " + table.FieldGet(1).text);
  // A record whose number equals RecCount counts as newly appended and joins the end, at most
  // once.
  if (recno == table.RecCount() && std::find(sequence_.begin(), sequence_.end(), recno) == sequence_.end())
    sequence_.push_back(recno);
  return Status::Ok();
}

}  // namespace quillon::testing
