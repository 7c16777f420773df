#include "platform/engine/record_pass.h"

#include <string>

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

}  // namespace

Status EvaluateRecords(Table& table, const PassScope& scope, const RecordAction& action) {
  if (scope.record) {
    if (Status s = table.GoTo(*scope.record); !s.ok()) return s;
    if (table.Eof()) return Status::Ok();
  } else if (!scope.rest && !scope.next_count) {
    if (Status s = table.GoTop(); !s.ok()) return s;
  }
  // Conditions that always hold are not evaluated at all.
  const bool check_while = !scope.while_condition.IsConstantTrue();
  const bool check_for = !scope.for_condition.IsConstantTrue();
  uint64_t visited = 0;
  while (!table.Eof()) {
    if (scope.next_count && visited >= *scope.next_count) break;
    ++visited;
    if (check_while) {
      Result<bool> go_on = Condition(scope.while_condition, table, "WHILE");
      if (!go_on.ok()) return go_on.status();
      if (!*go_on) break;
    }
    bool wanted = true;
    if (check_for) {
      Result<bool> meets = Condition(scope.for_condition, table, "FOR");
      if (!meets.ok()) return meets.status();
      wanted = *meets;
    }
    if (wanted) {
      Status done = action(table);
      if (!done.ok()) return done;
    }
    if (scope.record) break;
    Result<int64_t> skipped = table.Skip(1);
    if (!skipped.ok()) return skipped.status();
  }
  // The records since the last check may have come from a file changed
  // under the pass.
  return table.CheckLayout();
}

}  // namespace quillon
