// Record passes: an action run on each record of a scope: the records a FOR
// condition picks, until a WHILE condition fails, from the first record or
// the current one, all of them or the next n.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/base/status.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/table.h"

namespace quillon {

// Which records a pass visits, in the table's controlling order.
struct PassScope {
  // Records for which it is false are passed over.
  Evaluator for_condition = Evaluator::Constant(Value::Logical(true));
  // The pass ends at the first record for which it is false.
  Evaluator while_condition = Evaluator::Constant(Value::Logical(true));
  // Set: begin at the current record; clear: begin at the first record.
  bool rest = false;
  // At most this many records are visited (counted before FOR), from the
  // current record (a count implies the rest flag).
  std::optional<uint32_t> next_count;
  // Only this record (FOR and WHILE still apply).
  std::optional<uint32_t> record;
  // Called once per kPassProgressStride records the pass reaches (counted
  // before FOR, so a pass that writes few records still reports), with the
  // count so far, and once when the pass has ended well, with the table's
  // record count; a failure it gives ends the pass with that failure (an
  // interrupt).
  std::function<Status(uint64_t reached)> progress;
};

inline constexpr uint64_t kPassProgressStride = 4096;

// Whether a pass of `scope` visits every record of `table` once, in
// record-number order: then the records can be read in blocks
// (RecordBlocks, WriteRecordsInOrder) instead of one by one.
inline bool PassesWholeTableInFileOrder(const Table& table, const PassScope& scope) {
  return table.order() == nullptr && !scope.rest && !scope.next_count && !scope.record &&
         scope.for_condition.IsConstantTrue() && scope.while_condition.IsConstantTrue();
}

// Called with the table on the record; a failed status ends the pass and
// is returned by it.
using RecordAction = std::function<Status(Table&)>;

// Runs `action` on each record in scope that meets FOR, stopping where
// WHILE first fails. The table is left where the pass ended: at the end
// position, on the record that failed WHILE, or after the NEXT count.
// A FOR or WHILE condition that does not give a logical value on some
// record ends the pass with kInvalidArgument; a move the table cannot make
// (a damaged index: kCorruption, a refused read: kIOError) ends it with
// that status. A file cut or laid out anew by another program meanwhile
// ends it with kChanged, at the latest when it ends (Table::CheckLayout):
// nothing the action was given may then be taken for the table's records.
//
// In a controlling order the records after the first are read in batches
// (OrderedRecords) and made current one by one, so that a pass in key
// order reads the file a stretch at a time; the pass visits the records in
// the order they stood in when it reached them, so an action that changes
// its record's key does not make the pass meet the record again.
Status EvaluateRecords(Table& table, const PassScope& scope, const RecordAction& action);

}  // namespace quillon
