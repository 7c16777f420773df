/*
 * Builds a closure over one field of a table's current record that reads the field when called
 * with nothing and writes it when called with a value.
 */
#include "platform/engine/field_block.h"

#include "platform/engine/table.h"

namespace quillon {

FieldAccessor MakeFieldAccessor(Table& table, std::string_view name, WriteOutcome written) {
  return MakeFieldAccessor(table, table.FieldPos(name), std::move(written));
}

FieldAccessor MakeFieldAccessor(Table& table, int pos, WriteOutcome written) {
  // The position is checked once, when the block is made; a field the table lacks becomes 0 here,
  // so the block then only gives undefined values.
  if (table.Field(pos) == nullptr) pos = 0;
  return [&table, pos, written = std::move(written)](const std::optional<Value>& value) -> Value {
    if (pos == 0) return Value::Undefined();
    if (!value) return table.FieldGet(pos);
    Status outcome = table.FieldPut(pos, *value);
    if (written) written(outcome);
    // Returns the value it was given, whatever the write's outcome.
    return *value;
  };
}

}  // namespace quillon
