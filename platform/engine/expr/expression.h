// The expression language over the fields of the current record, as users
// write it in index keys and FOR/WHILE conditions:
//
//   literals    12  1.5  "text"  'text'  [text]  .T. .F. .Y. .N.
//   names       NAME  name  ALIAS->NAME  FIELD->NAME
//   operators   ( )  unary + -  ** ^  * / %  + -  = == != <> # < <= > >= $
//               .NOT. !  .AND.  .OR.        (highest to lowest)
//   functions   UPPER(...) etc., see functions.cc; any case; a name may be
//               shortened to four letters or more when that stays unambiguous.
//
// An expression is compiled once (names resolved against the table) and
// then evaluated on each record. Evaluation has no side effects: there is
// no assignment, no macro, no file or process access. Any input, however
// long or malformed, gives an answer and never a crash.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/engine/record_context.h"

namespace quillon {

struct ExprSettings {
  // Date format of DTOC, CTOD and the "@D" picture ("dd-mm-yyyy" or "dd-mm-yy").
  std::string date_format{kDefaultDateFormat};
  // Two-digit years read by CTOD fall in epoch .. epoch + 99.
  int epoch = kDefaultEpoch;
};

// A compiled expression. Cheap to copy (the program is shared and never
// changes), safe to evaluate from several places.
class Evaluator {
 public:
  // An evaluator of a constant value, e.g. Constant(Value::Logical(true))
  // for a FOR condition that every record meets.
  static Evaluator Constant(Value value);

  // The value on the current record of `context`; Undefined when the
  // expression fails on this record (a wrong argument type).
  Value Evaluate(RecordContext& context) const;
  // The same, with the reason of a failure.
  Result<Value> TryEvaluate(RecordContext& context) const;

  // The expression text as compiled (without the "{||" and "}").
  const std::string& text() const;
  // Type letter known without running: 'C' 'N' 'D' 'L' 'M', or '?'.
  char static_type() const;
  // True for an expression that is the constant .T. (so that a pass may skip it).
  bool IsConstantTrue() const;

 private:
  friend Result<Evaluator> Compile(RecordContext&, std::string_view, const ExprSettings&);
  struct Shared;
  explicit Evaluator(std::shared_ptr<const Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<const Shared> shared_;
};

// Compiles "{||" + text + "}" or a plain expression text. Errors:
// kNotFound for an unknown field, alias or function name, kInvalidArgument
// for a syntax error or operands of the wrong type; messages say what and
// where ("syntax error at column 7").
Result<Evaluator> Compile(RecordContext& context, std::string_view block_text,
                          const ExprSettings& settings = {});

// The type letter of an expression evaluated on the current record: "C",
// "N", "D", "L", "M"; "U" for an unknown name; "UE" for a syntax error or
// an expression that fails while running. Never throws.
std::string TypeOf(RecordContext& context, std::string_view text, const ExprSettings& settings = {});

}  // namespace quillon
