#include "platform/engine/record_pass.h"

#include <memory>
#include <string>

#include "platform/engine/ordered_records.h"
#include "platform/engine/record_order.h"

namespace quillon {
namespace {

// The value of a FOR or WHILE condition on the current record.
Result<bool> Condition(const Evaluator& condition, Table& table, const char* clause) {
  Result<Value> value = condition.TryEvaluate(table);
  if (!value.ok()) {
    return Status::InvalidArgument(std::string(clause) + " condition failed on record " +
                                   std::to_string(table.RecNo()) + ": " + value.status().message());
  }
  if (value->type != ValueType::kLogical) {
    return Status::InvalidArgument(std::string(clause) + " condition is not a logical expression");
  }
  return value->logical;
}

// What is done on each record the pass reaches, however it moves.
class Visitor {
 public:
  Visitor(const PassScope& scope, const RecordAction& action)
      : scope_(scope),
        action_(action),
        // Conditions that always hold are not evaluated at all.
        check_while_(!scope.while_condition.IsConstantTrue()),
        check_for_(!scope.for_condition.IsConstantTrue()) {}

  // Whether the NEXT count lets the pass reach one more record.
  bool CountAllowsMore() const { return !scope_.next_count || visited_ < *scope_.next_count; }

  // Checks WHILE and FOR on the table's current record and runs the action
  // when they hold; false when WHILE ends the pass here.
  Result<bool> Visit(Table& table) {
    ++visited_;
    if (scope_.progress && visited_ % kPassProgressStride == 0) {
      Status reported = scope_.progress(visited_);
      if (!reported.ok()) return reported;
    }
    if (check_while_) {
      Result<bool> go_on = Condition(scope_.while_condition, table, "WHILE");
      if (!go_on.ok()) return go_on.status();
      if (!*go_on) return false;
    }
    bool wanted = true;
    if (check_for_) {
      Result<bool> meets = Condition(scope_.for_condition, table, "FOR");
      if (!meets.ok()) return meets.status();
      wanted = *meets;
    }
    if (wanted) {
      Status done = action_(table);
      if (!done.ok()) return done;
    }
    return true;
  }

 private:
  const PassScope& scope_;
  const RecordAction& action_;
  const bool check_while_;
  const bool check_for_;
  uint64_t visited_ = 0;
};

// One record after another, each move through the table.
Status PassStepping(Table& table, const PassScope& scope, Visitor& visitor) {
  while (!table.Eof()) {
    if (!visitor.CountAllowsMore()) break;
    Result<bool> go_on = visitor.Visit(table);
    if (!go_on.ok()) return go_on.status();
    if (!*go_on || scope.record) break;
    Result<int64_t> skipped = table.Skip(1);
    if (!skipped.ok()) return skipped.status();
  }
  return Status::Ok();
}

// The records after the current one in the controlling order, read in
// batches (OrderedRecords) and made current one by one: the same records in
// the same order as PassStepping, and the table left at the same place. An
// order without runs is stepped through.
Status PassInOrder(Table& table, RecordOrder& order, const PassScope& scope, Visitor& visitor) {
  if (!visitor.CountAllowsMore()) return Status::Ok();
  const uint32_t first = table.RecNo();
  Result<bool> go_on = visitor.Visit(table);
  if (!go_on.ok()) return go_on.status();
  if (!*go_on) return Status::Ok();
  // The run starts from the record the pass stood on (as a skip would).
  if (table.RecNo() != first || table.Eof()) IgnoreStatus(table.GoTo(first), "a failed move shows below");
  Result<std::unique_ptr<RecordOrder::Run>> run = order.RunAfter(first);
  if (!run.ok()) return run.status();
  if (!*run) {
    Result<int64_t> skipped = table.Skip(1);
    if (!skipped.ok()) return skipped.status();
    return PassStepping(table, scope, visitor);
  }
  OrderedRecords records(table, std::move(*run));
  for (;;) {
    Result<uint32_t> got = records.Next();
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    for (uint32_t i = 0; i < *got; ++i) {
      // The pass stops on the record after the NEXT count, as a move
      // there would leave it.
      if (!visitor.CountAllowsMore()) return table.GoTo(records.recno(i));
      if (i + OrderedRecords::kPrefetchAhead < *got) records.Prefetch(i + OrderedRecords::kPrefetchAhead);
      table.TakeRecord(records.recno(i), records.record(i));
      go_on = visitor.Visit(table);
      if (!go_on.ok()) return go_on.status();
      if (!*go_on) return Status::Ok();
    }
  }
  return table.GoTo(0);  // the end position
}

}  // namespace

Status EvaluateRecords(Table& table, const PassScope& scope, const RecordAction& action) {
  // The last report, with every record of the table gone through: an
  // interrupt during a pass shorter than a stride is seen too.
  const auto ended = [&] { return scope.progress ? scope.progress(table.RecCount()) : Status::Ok(); };
  if (scope.record) {
    if (Status s = table.GoTo(*scope.record); !s.ok()) return s;
    if (table.Eof()) return ended();
  } else if (!scope.rest && !scope.next_count) {
    if (Status s = table.GoTop(); !s.ok()) return s;
  }
  Visitor visitor(scope, action);
  Status passed;
  if (table.order() != nullptr && !scope.record && !table.Eof()) {
    passed = PassInOrder(table, *table.order(), scope, visitor);
  } else {
    passed = PassStepping(table, scope, visitor);
  }
  if (!passed.ok()) return passed;
  // The records since the last check may have come from a file changed
  // under the pass.
  if (Status checked = table.CheckLayout(); !checked.ok()) return checked;
  return ended();
}

}  // namespace quillon
