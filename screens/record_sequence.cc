/*
 * FilteredSequence asks its base for a step, then keeps stepping the same way until a record meets
 * the condition. Walk repeats Next or Prev one record at a time.
 */
#include "screens/record_sequence.h"

namespace quillon {

RecordSequence::Step FilteredSequence::First() { return Settle(base_.First(), true); }
RecordSequence::Step FilteredSequence::Last() { return Settle(base_.Last(), false); }
RecordSequence::Step FilteredSequence::Next(uint32_t recno) { return Settle(base_.Next(recno), true); }
RecordSequence::Step FilteredSequence::Prev(uint32_t recno) { return Settle(base_.Prev(recno), false); }

RecordSequence::Step FilteredSequence::Settle(Step step, bool forward) {
  for (;;) {
    // An error, or the end of the base sequence, ends the search as it stands.
    if (!step.ok() || !*step) return step;
    const uint32_t candidate = **step;
    Result<bool> meets = meets_(candidate);
    if (!meets.ok()) return meets.status();
    if (*meets) return step;
    step = forward ? base_.Next(candidate) : base_.Prev(candidate);
  }
}

Result<Walked> Walk(RecordSequence& sequence, uint32_t from, long n) {
  Walked walked{from, 0};
  // When n is zero, `from` comes back unchanged with no steps; otherwise the sign of n sets the
  // direction.
  while (walked.moved != n) {
    const bool forward = n > 0;
    RecordSequence::Step step = forward ? sequence.Next(walked.recno) : sequence.Prev(walked.recno);
    if (!step.ok()) return step.status();
    if (!*step) break;
    walked.recno = **step;
    walked.moved += forward ? 1 : -1;
  }
  return walked;
}

}  // namespace quillon
