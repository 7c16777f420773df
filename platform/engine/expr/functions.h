// The function library of the expression language: one table of names,
// argument types and implementations, used by the parser to check calls and
// by the evaluator to run them.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/base/value.h"
#include "platform/engine/expr/machine.h"

namespace quillon::expr {

// Result type rules besides a plain type letter.
constexpr char kTypeOfFirstArg = '1';  // MAX, MIN
constexpr char kTypeOfBranches = '2';  // IIF

struct FunctionInfo {
  std::string_view name;
  int min_args;
  int max_args;
  // Accepted types per argument position (see Accepts()).
  std::array<std::string_view, 3> arg_types;
  char result;  // 'C' 'N' 'D' 'L', or one of the rules above
  // Called with arguments whose types were checked. Nothing for IIF, which
  // the evaluator runs itself.
  Value (*call)(Machine&, std::span<Value>);
};

// The function called `name` (any case): the full name, or a prefix of
// four letters or more that names one function only. Nothing otherwise.
const FunctionInfo* FindFunction(std::string_view name);
int FunctionId(const FunctionInfo* function);
const FunctionInfo& FunctionById(int id);

}  // namespace quillon::expr
