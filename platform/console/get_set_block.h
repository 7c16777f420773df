// GetSetBlock: a get-and-set operation on one value (a table field, a
// variable of a form). Called with nothing it reads the value; called with a
// value it writes it and returns it. The engine's field operations have this
// shape, so they plug straight into entries and browser columns.
#pragma once

#include <functional>
#include <optional>

#include "platform/base/value.h"

namespace quillon {

using GetSetBlock = std::function<Value(const std::optional<Value>&)>;

// A get-and-set operation over a variable the caller owns (it must outlive
// the operation).
inline GetSetBlock VariableBlock(Value& variable) {
  return [&variable](const std::optional<Value>& assigned) {
    if (assigned) variable = *assigned;
    return variable;
  };
}

}  // namespace quillon
