/*
 * Compiles the controlling index's key once, evaluates it per record, and compares key values so
 * an edit can tell whether its record moved.
 */
#include "records/index_key.h"

namespace quillon {

IndexKeyProbe::IndexKeyProbe(Table& table, const std::string& date_format) : table_(table) {
  if (table.order() == nullptr) return;
  ExprSettings settings;
  settings.date_format = date_format;
  Result<Evaluator> compiled = Compile(table, table.IndexKey(), settings);
  // A key that does not compile leaves key_ empty, so Current gives nothing.
  if (compiled.ok()) key_ = *compiled;
}

std::optional<Value> IndexKeyProbe::Current() const {
  if (!key_) return std::nullopt;
  return key_->Evaluate(table_);
}

int CompareKeys(const Value& a, const Value& b) {
  if (a.type != b.type) return 0;
  switch (a.type) {
    case ValueType::kCharacter:
    case ValueType::kMemo:
      return a.text.compare(b.text);
    case ValueType::kNumeric:
      return CompareNumbers(a, b);
    case ValueType::kDate:
      // Gives -1, 0 or 1 from two comparisons rather than subtracting.
      return (a.date > b.date) - (a.date < b.date);
    case ValueType::kLogical:
      return static_cast<int>(a.logical) - static_cast<int>(b.logical);
    case ValueType::kUndefined:
      return 0;
  }
  return 0;
}

bool SameKey(const std::optional<Value>& a, const std::optional<Value>& b) {
  // Exactly one present counts as different; both absent count as the same.
  if (!a || !b) return a.has_value() == b.has_value();
  return a->type == b->type && CompareKeys(*a, *b) == 0;
}

}  // namespace quillon
