// Parser of the expression language: recursive descent, one function per
// grammar rule, building a flat Program. Names are resolved against the
// record context while parsing, and operand types are checked wherever they
// are known before running.
#pragma once

#include <string_view>

#include "platform/base/status.h"
#include "platform/engine/expr/program.h"
#include "platform/engine/record_context.h"

namespace quillon::expr {

// Deepest nesting accepted (parentheses, calls and operator chains alike);
// deeper input is refused so that neither parsing nor evaluation can
// exhaust the stack.
constexpr int kMaxDepth = 200;

// Errors: kNotFound for an unknown name (field, alias or function),
// kInvalidArgument for everything else that is wrong.
Result<Program> Parse(std::string_view text, const RecordContext& context);

// Result type of an operator over operands of the given types; 0 when the
// operator does not apply to them. kAnyType operands give kAnyType unless
// the result type does not depend on them.
char OperatorType(Op op, char left, char right);

}  // namespace quillon::expr
