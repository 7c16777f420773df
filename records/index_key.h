// The key of the controlling index for the current record, as an edit
// compares it before and after: the index key expression compiled once and
// evaluated on demand.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/expr/expression.h"
#include "platform/engine/table.h"

namespace quillon {

class IndexKeyProbe {
 public:
  // Compiles the key of the table's controlling index; with no index in
  // use (or a key this engine cannot evaluate) every probe gives nothing.
  IndexKeyProbe(Table& table, const std::string& date_format);

  // The key value of the current record; nothing without an index.
  std::optional<Value> Current() const;

 private:
  Table& table_;
  std::optional<Evaluator> key_;
};

// Order of two key values of one index: negative, zero or positive. Text
// compares byte by byte, as the index stores it; values of different types
// compare equal.
int CompareKeys(const Value& a, const Value& b);

// True when two probes are the same key (nothing equals nothing).
bool SameKey(const std::optional<Value>& a, const std::optional<Value>& b);

}  // namespace quillon
