// Evaluation of a compiled Program over the current record.
#pragma once

#include "platform/base/value.h"
#include "platform/engine/expr/machine.h"
#include "platform/engine/expr/program.h"

namespace quillon::expr {

// The value of the program's root; on a run-time error machine.error says
// why and the value is meaningless.
Value Run(const Program& program, Machine& machine);

// The comparison of two texts in expressions: with `exact` false, the left text is
// compared only up to the length of the right one ("ABC" = "AB" is true).
// Negative, zero or positive, like memcmp over unsigned bytes.
int CompareTexts(std::string_view left, std::string_view right, bool exact);

}  // namespace quillon::expr
