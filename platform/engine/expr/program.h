// Program: a compiled expression as a flat array of nodes. Children come
// before their parents, so the array is built bottom-up by the parser and
// needs no pointers; the root is evaluated per record.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/value.h"

namespace quillon::expr {

enum class Op : uint8_t {
  kConstant,  // index: into constants
  kField,     // index: field number from 1
  kNegate,    // left
  kNot,       // left
  kAdd,       // left, right (binary operators alike)
  kSubtract,
  kMultiply,
  kDivide,
  kModulo,
  kPower,
  kEqual,       // = : texts compared up to the length of the right one
  kExactEqual,  // ==
  kNotEqual,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kContains,  // $ : left is a part of right
  kAnd,
  kOr,
  kCall,  // index: function id; arguments in args[first_arg .. first_arg + arg_count)
  kIif,   // three arguments, only the chosen branch is evaluated
};

// Type letters known before running: 'C' 'N' 'D' 'L' 'M', or '?' when only
// the running expression can tell (an IIF with branches of two types).
constexpr char kAnyType = '?';

struct Node {
  Op op = Op::kConstant;
  char type = kAnyType;
  int32_t left = -1;
  int32_t right = -1;
  int32_t first_arg = 0;
  int32_t arg_count = 0;
  int32_t index = 0;
};

struct Program {
  std::vector<Node> nodes;
  std::vector<int32_t> args;
  std::vector<Value> constants;
  int32_t root = -1;
};

}  // namespace quillon::expr
