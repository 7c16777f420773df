/*
 * Evaluates a compiled Program as a tree. Nodes refer to the program's node, constant and argument
 * arrays by index, and Eval recurses from the root, dispatching on each node's op. Errors go
 * through the Machine: after each operand, the caller checks m_.failed() and returns at once, so
 * the first error stops the walk and the value then returned is meaningless. Operators check their
 * operands' types and fail with a message on a mismatch. .AND., .OR. and IIF() evaluate only the
 * operands they need. Numeric results carry a count of decimals chosen per operator.
 */
#include "platform/engine/expr/evaluator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/engine/expr/functions.h"
#include "platform/engine/expr/text_util.h"

namespace quillon::expr {
namespace {

// The cap on the decimals of a product.
constexpr int kMaxDecimals = 15;

// Numbers that differ only in the last bits of a double are equal: 0.1 + 0.2 = 0.3.
int CompareNumbers(double a, double b) {
  // The scale is at least 1, so near zero the tolerance is an absolute 1e-12. Elsewhere it is
  // relative: 0.1 + 0.2 and 0.3 differ by about 5.6e-17 and compare equal, and so do 1e6 and 1e6 +
  // 1e-7, whose tolerance is 1e-6.
  double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
  if (std::fabs(a - b) <= scale * 1e-12) return 0;
  return a < b ? -1 : 1;
}

class Evaluation {
 public:
  // Holds references to the program and the machine for one Run; it owns neither.
  Evaluation(const Program& program, Machine& machine) : program_(program), m_(machine) {}

  // `index` must be a valid node index; kField reads the current record through the machine's
  // context.
  Value Eval(int32_t index) {
    const Node& node = program_.nodes[index];
    switch (node.op) {
      case Op::kConstant:
        return program_.constants[node.index];
      case Op::kField:
        return m_.context.FieldValue(node.index);
      case Op::kNegate: {
        Value v = Eval(node.left);
        if (m_.failed()) return v;
        if (v.type != ValueType::kNumeric) return m_.Fail("wrong type for unary minus");
        // An exact decimal is negated digit for digit; otherwise the double is negated. Width and
        // decimals are kept.
        if (v.exact) return Value::Numeric(v.exact->Negated(), v.width, v.decimals);
        return Value::Numeric(-v.number, v.width, v.decimals);
      }
      case Op::kNot: {
        Value v = Eval(node.left);
        if (m_.failed()) return v;
        if (v.type != ValueType::kLogical) return m_.Fail("wrong type for .NOT.");
        return Value::Logical(!v.logical);
      }
      case Op::kAnd:
      case Op::kOr:
        return Logical(node);
      case Op::kIif:
        return Iif(node);
      case Op::kCall:
        return Call(node);
      default: {
        // For every other operator, both operands are evaluated, left then right, before the
        // operator applies.
        Value left = Eval(node.left);
        if (m_.failed()) return left;
        Value right = Eval(node.right);
        if (m_.failed()) return right;
        return Binary(node.op, left, right);
      }
    }
  }

 private:
  // .AND. and .OR. stop as soon as the left side decides.
  Value Logical(const Node& node) {
    Value left = Eval(node.left);
    if (m_.failed()) return left;
    if (left.type != ValueType::kLogical) return m_.Fail("wrong type for .AND./.OR.");
    // .AND. with a false left side, or .OR. with a true one, returns that side. The right side is
    // never evaluated, so an error in it is not raised.
    if (node.op == Op::kAnd ? !left.logical : left.logical) return left;
    Value right = Eval(node.right);
    if (m_.failed()) return right;
    if (right.type != ValueType::kLogical) return m_.Fail("wrong type for .AND./.OR.");
    return right;
  }

  Value Iif(const Node& node) {
    // The arguments are condition, then-branch and else-branch, in that order. Only the chosen
    // branch is evaluated, and nothing requires the branches to share a type.
    const int32_t* args = &program_.args[node.first_arg];
    Value condition = Eval(args[0]);
    if (m_.failed()) return condition;
    if (condition.type != ValueType::kLogical) return m_.Fail("IIF() condition is not logical");
    return Eval(condition.logical ? args[1] : args[2]);
  }

  Value Call(const Node& node) {
    const FunctionInfo& function = FunctionById(node.index);
    // Room for three arguments, so arg_count must not exceed 3. Each argument is type-checked
    // before the next is evaluated.
    std::array<Value, 3> values;
    for (int i = 0; i < node.arg_count; ++i) {
      values[i] = Eval(program_.args[node.first_arg + i]);
      if (m_.failed()) return values[i];
      if (!Accepts(function.arg_types[i], values[i].type_letter())) {
        return m_.Fail("wrong argument type for " + std::string(function.name) + "()");
      }
    }
    return function.call(m_, std::span<Value>(values.data(), node.arg_count));
  }

  // The left operand is consumed: a text result is built in its place.
  Value Binary(Op op, Value& l, const Value& r) {
    switch (op) {
      case Op::kAdd:
        return Add(l, r);
      case Op::kSubtract:
        return Subtract(l, r);
      case Op::kMultiply:
      case Op::kDivide:
      case Op::kModulo:
      case Op::kPower:
        return Arithmetic(op, l, r);
      case Op::kContains:
        if (!l.is_text() || !r.is_text()) return m_.Fail("wrong type for $");
        // True when the left text occurs within the right one. An empty left text gives false.
        return Value::Logical(!l.text.empty() && r.text.find(l.text) != std::string::npos);
      default:
        return Comparison(op, l, r);
    }
  }

  Value Add(Value& l, const Value& r) {
    if (l.type == ValueType::kNumeric && r.type == ValueType::kNumeric) {
      // The width is left at 0, and the decimals are the larger of the two, so 1.5 + 2.25 carries
      // 2.
      return Value::Numeric(l.number + r.number, 0, std::max(l.decimals, r.decimals));
    }
    if (l.is_text() && r.is_text()) {
      // Checked before concatenating, so an oversized text is never built. The result is always
      // Character, whatever text type the left side had.
      if (l.text.size() + r.text.size() > kMaxTextLength) return m_.Fail("text longer than 65535 characters");
      l.text += r.text;
      l.type = ValueType::kCharacter;
      return std::move(l);
    }
    if (l.type == ValueType::kDate && r.type == ValueType::kNumeric) return AddDays(l.date, r.number);
    if (l.type == ValueType::kNumeric && r.type == ValueType::kDate) return AddDays(r.date, l.number);
    return m_.Fail("wrong type for +");
  }

  // Text minus text moves the trailing blanks of the left text to the end.
  Value Subtract(const Value& l, const Value& r) {
    if (l.type == ValueType::kNumeric && r.type == ValueType::kNumeric) {
      return Value::Numeric(l.number - r.number, 0, std::max(l.decimals, r.decimals));
    }
    if (l.is_text() && r.is_text()) {
      if (l.text.size() + r.text.size() > kMaxTextLength) return m_.Fail("text longer than 65535 characters");
      std::string_view kept = TrimRight(l.text);
      std::string out(kept);
      out += r.text;
      // Example: "AB  " - "CD" gives "ABCD  ", the two trailing blanks moved to the end.
      out.append(l.text.size() - kept.size(), ' ');
      return Value::Character(std::move(out));
    }
    if (l.type == ValueType::kDate && r.type == ValueType::kNumeric) return AddDays(l.date, -r.number);
    if (l.type == ValueType::kDate && r.type == ValueType::kDate) {
      // Date minus date gives the number of days between them.
      return Value::Numeric(static_cast<double>(l.date.day_number() - r.date.day_number()));
    }
    return m_.Fail("wrong type for -");
  }

  // The empty date stays empty; a date beyond the calendar becomes empty.
  Value AddDays(Date date, double days) {
    if (date.empty()) return Value::OfDate(date);
    // Clamping the shift keeps day_number() + shift far from integer overflow.
    int64_t shift = std::clamp<int64_t>(ClampToInt(days), -100000000, 100000000);
    return Value::OfDate(Date::FromDayNumber(date.day_number() + shift));
  }

  // Division by zero gives 0, not an error, so that a key or condition has a
  // value on every record.
  Value Arithmetic(Op op, const Value& l, const Value& r) {
    if (l.type != ValueType::kNumeric || r.type != ValueType::kNumeric)
      return m_.Fail("wrong type for arithmetic");
    double a = l.number, b = r.number;
    // Division and fractional powers get at least 2 decimals, so 10 / 4 shows as 2.50.
    int fraction = std::max({2, l.decimals, r.decimals});
    switch (op) {
      case Op::kMultiply:
        // Decimals add up, to at most 15: 1.5 * 2.25 carries 3.
        return Value::Numeric(a * b, 0, std::min(kMaxDecimals, l.decimals + r.decimals));
      case Op::kDivide:
        return Value::Numeric(b == 0 ? 0 : a / b, 0, b == 0 ? 0 : fraction);
      case Op::kModulo:
        // fmod takes the sign of the dividend: -7 % 3 gives -1.
        return Value::Numeric(b == 0 ? 0 : std::fmod(a, b), 0, std::max(l.decimals, r.decimals));
      default: {
        double p = std::pow(a, b);
        // An integral power keeps the left side's decimals, so 2 ^ 3 = 8 carries 0, while 2 ^ 0.5
        // gets at least 2.
        return Value::Numeric(p, 0, p == std::trunc(p) ? l.decimals : fraction);
      }
    }
  }

  Value Comparison(Op op, const Value& l, const Value& r) {
    int cmp = 0;
    if (l.is_text() && r.is_text()) {
      // Only == (kExactEqual) compares the full lengths; every other operator uses the prefix rule
      // of CompareTexts.
      cmp = CompareTexts(l.text, r.text, op == Op::kExactEqual);
    } else if (l.type != r.type) {
      return m_.Fail("comparison of values of two types");
    } else if (l.type == ValueType::kNumeric) {
      // Exact digits compare exactly; computed numbers within rounding.
      cmp = l.exact && r.exact ? Decimal::Compare(*l.exact, *r.exact) : CompareNumbers(l.number, r.number);
    } else if (l.type == ValueType::kDate) {
      cmp = l.date < r.date ? -1 : l.date > r.date ? 1 : 0;
    } else if (l.type == ValueType::kLogical) {
      // false sorts before true.
      cmp = static_cast<int>(l.logical) - static_cast<int>(r.logical);
    } else {
      return m_.Fail("comparison of undefined values");
    }
    switch (op) {
      case Op::kEqual:
      case Op::kExactEqual:
        return Value::Logical(cmp == 0);
      case Op::kNotEqual:
        return Value::Logical(cmp != 0);
      case Op::kLess:
        return Value::Logical(cmp < 0);
      case Op::kLessEqual:
        return Value::Logical(cmp <= 0);
      case Op::kGreater:
        return Value::Logical(cmp > 0);
      case Op::kGreaterEqual:
        return Value::Logical(cmp >= 0);
      default:
        return m_.Fail("unknown operator");
    }
  }

  const Program& program_;
  Machine& m_;
};

}  // namespace

int CompareTexts(std::string_view left, std::string_view right, bool exact) {
  size_t common = std::min(left.size(), right.size());
  // The common == 0 check keeps memcmp from being called on empty views.
  int cmp = common == 0 ? 0 : std::memcmp(left.data(), right.data(), common);
  if (cmp != 0) return cmp < 0 ? -1 : 1;
  if (left.size() == right.size()) return 0;
  if (left.size() < right.size()) return -1;
  // Examples: "ABC" against "AB" gives 0, or 1 when exact; "AB" against "ABC" gives -1 either way.
  // Any left text equals "" when not exact.
  return exact ? 1 : 0;  // the right text is a prefix of the left one
}

Value Run(const Program& program, Machine& machine) {
  // A negative root means the program has no nodes; each call uses a fresh Evaluation.
  if (program.root < 0) return machine.Fail("empty program");
  return Evaluation(program, machine).Eval(program.root);
}

}  // namespace quillon::expr
