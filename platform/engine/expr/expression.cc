/*
 * Compiles expression text once into a shared, unchanging program, then runs it on any number of
 * records. Compile uses BlockBody to remove an optional "{||...}" wrapper, parses the body against
 * the record context, and puts the program, body text and settings in one Shared block that all
 * copies of the Evaluator point to. Each Evaluate or TryEvaluate call builds its own Machine, so
 * an error on one record never carries over to the next. TypeOf compiles and then evaluates once
 * to report a type letter or an error code.
 */
#include "platform/engine/expr/expression.h"

#include "platform/engine/expr/evaluator.h"
#include "platform/engine/expr/machine.h"
#include "platform/engine/expr/parser.h"
#include "platform/engine/expr/program.h"

namespace quillon {

// It is held through a pointer to const, so every copy of an Evaluator reads the same program and
// nothing changes it after construction.
struct Evaluator::Shared {
  expr::Program program;
  std::string text;
  ExprSettings settings;
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The body of a code block "{|| body }", or the text itself when it is not
// a block. Nothing when it looks like a block but is not one (parameters,
// no closing brace).
std::optional<std::string_view> BlockBody(std::string_view text) {
  // "{|| NAME }" gives " NAME " with its inner blanks kept, "{|x| x}" fails at the second bar
  // check, and plain "NAME" is returned as given, untrimmed.
  std::string_view t = Trim(text);
  if (t.empty() || t.front() != '{') return text;
  t.remove_prefix(1);
  t = Trim(t);
  if (t.empty() || t.front() != '|') return std::nullopt;
  t.remove_prefix(1);
  t = Trim(t);
  if (t.empty() || t.front() != '|') return std::nullopt;  // a block with parameters
  t.remove_prefix(1);
  if (t.empty() || t.back() != '}') return std::nullopt;
  t.remove_suffix(1);
  return t;
}

}  // namespace

Evaluator Evaluator::Constant(Value value) {
  auto shared = std::make_shared<Shared>();
  expr::Node node;
  node.op = expr::Op::kConstant;
  node.type = value.type_letter();
  // Only logical constants get a text (".T." or ".F."); any other constant keeps an empty text.
  shared->text = value.type == ValueType::kLogical ? (value.logical ? ".T." : ".F.") : "";
  shared->program.constants.push_back(std::move(value));
  shared->program.nodes.push_back(node);
  shared->program.root = 0;
  return Evaluator(std::move(shared));
}

Result<Value> Evaluator::TryEvaluate(RecordContext& context) const {
  expr::Machine machine{context, shared_->settings, {}};
  Value value = expr::Run(shared_->program, machine);
  if (machine.failed()) return Status::InvalidArgument(machine.error);
  return value;
}

Value Evaluator::Evaluate(RecordContext& context) const {
  expr::Machine machine{context, shared_->settings, {}};
  Value value = expr::Run(shared_->program, machine);
  return machine.failed() ? Value::Undefined() : value;
}

const std::string& Evaluator::text() const { return shared_->text; }

// This is the type the parser stored on the root node; Constant sets it from the value's own type
// letter.
char Evaluator::static_type() const { return shared_->program.nodes[shared_->program.root].type; }

bool Evaluator::IsConstantTrue() const {
  const expr::Program& p = shared_->program;
  const expr::Node& root = p.nodes[p.root];
  if (root.op != expr::Op::kConstant) return false;
  const Value& v = p.constants[root.index];
  return v.type == ValueType::kLogical && v.logical;
}

Result<Evaluator> Compile(RecordContext& context, std::string_view block_text, const ExprSettings& settings) {
  std::optional<std::string_view> body = BlockBody(block_text);
  if (!body) return Status::InvalidArgument("not an expression block: " + std::string(Trim(block_text)));
  Result<expr::Program> program = expr::Parse(*body, context);
  if (!program.ok()) return program.status();
  auto shared = std::make_shared<Evaluator::Shared>();
  shared->program = std::move(*program);
  shared->text = std::string(*body);
  shared->settings = settings;
  return Evaluator(std::move(shared));
}

std::string TypeOf(RecordContext& context, std::string_view text, const ExprSettings& settings) {
  Result<Evaluator> compiled = Compile(context, text, settings);
  // An unknown name (kNotFound) gives "U"; every other compile error, such as a syntax error,
  // gives "UE".
  if (!compiled.ok()) return compiled.status().code() == Status::Code::kNotFound ? "U" : "UE";
  Result<Value> value = compiled->TryEvaluate(context);
  if (!value.ok()) return "UE";
  return std::string(1, value->type_letter());
}

}  // namespace quillon
