// FieldAccessor: a get-and-set operation on one field of a table's current
// record, the shape that entries and browser columns plug in.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/base/status.h"
#include "platform/base/value.h"

namespace quillon {

class Table;

using FieldAccessor = std::function<Value(const std::optional<Value>&)>;
// Told the outcome of every write through a block (ok, or why not).
using WriteOutcome = std::function<void(const Status&)>;

// Called with nothing, the block reads field number `pos`; called with a
// value, it writes it (Table::FieldPut: nothing at the end position), hands
// the outcome to `written` (empty: a block that is only read) and returns
// the value. A position the table does not have gives undefined values and
// writes nothing. The block must not outlive the table.
FieldAccessor MakeFieldAccessor(Table& table, int pos, WriteOutcome written);
// The same for the first field called `name` (any case). A table may repeat
// a name; code that knows the field's position passes the position.
FieldAccessor MakeFieldAccessor(Table& table, std::string_view name, WriteOutcome written);

}  // namespace quillon
