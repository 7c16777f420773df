// Machine: the state of one evaluation of a program over the current
// record. Each evaluation has its own, so that one program may run in
// several places at once.
#pragma once

#include <string>

#include "platform/base/value.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/record_context.h"

namespace quillon::expr {

// Longest text an expression may build; protects against SPACE(1E9) and
// the like.
constexpr size_t kMaxTextLength = 65535;

struct Machine {
  RecordContext& context;
  const ExprSettings& settings;
  std::string error;  // set by the first failure; the result is then meaningless

  bool failed() const { return !error.empty(); }
  // Records a run-time error and gives a placeholder value.
  Value Fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return Value::Undefined();
  }
  // A text value, or a failure when it would be too long.
  Value Text(std::string bytes) {
    if (bytes.size() > kMaxTextLength) return Fail("text longer than 65535 characters");
    return Value::Character(std::move(bytes));
  }
};

// Clamps a number to an int64 range before converting (a plain cast of a
// huge or NaN double is undefined behaviour).
int64_t ClampToInt(double number);

// True when a value of type `actual` may stand where one of `accepted`
// ("C", "N", "D", "L", "CND"..., "*" any) is wanted; memo counts as text.
// kAnyType is accepted (checked when running).
bool Accepts(std::string_view accepted, char actual);

}  // namespace quillon::expr
