/*
 * Turns expression text into a flat Program by recursive descent, with one method per grammar
 * level from ParseOr down to ParsePrimary. Each method returns a node index, or -1 once an error
 * has been recorded. token_ holds one token of lookahead, and Peek copies the lexer to see a
 * second one after a name. AddNode appends every node after its children and tracks the depth of
 * each. Operator nodes take their type from OperatorType and are refused when it gives 0. The
 * first hard error goes to status_ and the first unknown name to unknown_, and Run reports status_
 * ahead of unknown_.
 */
#include "platform/engine/expr/parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/engine/expr/functions.h"
#include "platform/engine/expr/lexer.h"
#include "platform/engine/expr/machine.h"
#include "platform/engine/expr/text_util.h"

namespace quillon::expr {
namespace {

// A memo types as character, so 'M' operands combine exactly as 'C' ones do.
char Concrete(char type) { return type == 'M' ? 'C' : type; }

// The type letter a field gives an expression: a type this engine does
// not read is its raw text. (A type added later whose values are numbers,
// dates or logicals gives the letter of those here.)
char ExpressionType(FieldType type) {
  const FieldType kind = ValueKindOf(type);
  // ValueKindOf folds storage types into value kinds, so a kCurrency field gives 'N' and a
  // kDateTime field gives 'C'.
  return kind == FieldType::kUnknown ? 'C' : KnownTypeLetter(kind);
}

// Result type when both operand types are known.
char KnownOperatorType(Op op, char l, char r) {
  // A result of 0 means the operator is refused for these types. Unary operators ignore r, which
  // their callers pass as 'N'.
  switch (op) {
    case Op::kNegate:
      return l == 'N' ? 'N' : 0;
    case Op::kNot:
      return l == 'L' ? 'L' : 0;
    case Op::kAdd:
      if (l == r && (l == 'N' || l == 'C')) return l;
      // Date plus number works in either order and gives a date.
      if ((l == 'D' && r == 'N') || (l == 'N' && r == 'D')) return 'D';
      return 0;
    case Op::kSubtract:
      if (l == r && (l == 'N' || l == 'C')) return l;
      if (l == 'D' && r == 'N') return 'D';
      // Date minus number gives a date and date minus date gives 'N', but number minus date is
      // refused.
      if (l == 'D' && r == 'D') return 'N';
      return 0;
    case Op::kMultiply:
    case Op::kDivide:
    case Op::kModulo:
    case Op::kPower:
      return l == 'N' && r == 'N' ? 'N' : 0;
    case Op::kEqual:
    case Op::kExactEqual:
    case Op::kNotEqual:
    case Op::kLess:
    case Op::kLessEqual:
    case Op::kGreater:
    case Op::kGreaterEqual:
      // Every comparison needs both sides of the same type, logicals included, and gives 'L'.
      return l == r ? 'L' : 0;
    case Op::kContains:
      return l == 'C' && r == 'C' ? 'L' : 0;
    case Op::kAnd:
    case Op::kOr:
      return l == 'L' && r == 'L' ? 'L' : 0;
    default:
      return 0;
  }
}

class Parser {
 public:
  // Reads the first token at once, so every rule starts with its first token already in token_.
  Parser(std::string_view text, const RecordContext& context) : lexer_(text), context_(context) { Advance(); }

  Result<Program> Run() {
    // Empty or all-blank text is refused before any rule runs.
    if (token_.kind == Tok::kEnd) return Status::InvalidArgument("empty expression");
    int32_t root = ParseOr();
    // Tokens left after a sound parse, as in "1 2", are a syntax error at the column of "2".
    if (root >= 0 && token_.kind != Tok::kEnd) SyntaxError();
    if (!status_.ok()) return status_;
    // An unknown name is reported only for text that is otherwise sound.
    if (!unknown_.ok()) return unknown_;
    program_.root = root;
    return std::move(program_);
  }

 private:
  void Advance() { token_ = lexer_.Next(); }
  // Works on a copy, so the real lexer position and token_ stay unchanged.
  Token Peek() const {
    Lexer copy = lexer_;
    return copy.Next();
  }

  // Keeps only the first error. It returns -1 so that a rule can end with "return Fail(...)".
  int32_t Fail(Status status) {
    if (status_.ok()) status_ = std::move(status);
    return -1;
  }
  int32_t SyntaxError() {
    // Columns are reported from 1, while token positions count from 0. An error token carries its
    // own message as its text.
    std::string what = token_.kind == Tok::kEnd     ? "unexpected end of expression"
                       : token_.kind == Tok::kError ? std::string(token_.text)
                                                    : "syntax error";
    return Fail(Status::InvalidArgument(what + " at column " + std::to_string(token_.pos + 1)));
  }
  // Remembers the first unknown name and stands in for it with a node of
  // unknown type, so that parsing goes on to find syntax errors.
  int32_t Unknown(Status status) {
    if (unknown_.ok()) unknown_ = std::move(status);
    Node node;
    node.op = Op::kConstant;
    // Of any type, so the operators around an unknown name raise no type error of their own.
    node.type = kAnyType;
    node.index = static_cast<int32_t>(program_.constants.size());
    program_.constants.push_back(Value::Undefined());
    return AddNode(node, {});
  }
  int32_t TypeError(size_t pos) {
    return Fail(Status::InvalidArgument("operands of the wrong type at column " + std::to_string(pos + 1)));
  }

  int32_t AddNode(Node node, std::initializer_list<int32_t> children) {
    return AddNode(node, std::span<const int32_t>(children.begin(), children.size()));
  }
  int32_t AddNode(Node node, std::span<const int32_t> children) {
    int depth = 1;
    // A node is one deeper than its deepest child: a constant has depth 1 and "1+2" has depth 2.
    // depths_ runs parallel to program_.nodes.
    for (int32_t child : children) depth = std::max(depth, depths_[child] + 1);
    // Refuses without appending, so node indices stay in step with depths_.
    if (depth > kMaxDepth) return Fail(Status::InvalidArgument("expression nested too deeply"));
    program_.nodes.push_back(node);
    depths_.push_back(depth);
    return static_cast<int32_t>(program_.nodes.size() - 1);
  }

  int32_t Operator(Op op, int32_t left, int32_t right, size_t pos) {
    // A failed operand has already recorded its error, so -1 is passed on without adding another.
    if (left < 0 || right < 0) return -1;
    Node node;
    node.op = op;
    node.left = left;
    node.right = right;
    node.type = OperatorType(op, program_.nodes[left].type, program_.nodes[right].type);
    if (node.type == 0) return TypeError(pos);
    return AddNode(node, {left, right});
  }

  int32_t Unary(Op op, int32_t operand, size_t pos) {
    if (operand < 0) return -1;
    Node node;
    node.op = op;
    node.left = operand;
    // The 'N' stands in for the right type, which unary operators ignore.
    node.type = OperatorType(op, program_.nodes[operand].type, 'N');
    if (node.type == 0) return TypeError(pos);
    return AddNode(node, {operand});
  }

  // Guards the recursion of the rules that call themselves or ParseOr.
  struct Nesting {
    // Counts the guarded rules now active. TooDeep is checked after the count goes up.
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    int& depth_;
  };
  bool TooDeep() {
    if (nesting_ <= kMaxDepth) return false;
    Fail(Status::InvalidArgument("expression nested too deeply"));
    return true;
  }

  // or := and { .OR. and }
  int32_t ParseOr() {
    // Only ParseOr, ParseNot and ParseUnary carry the guard, because they are the rules that
    // recurse into themselves or back into ParseOr through parentheses and call arguments.
    Nesting guard(nesting_);
    if (TooDeep()) return -1;
    int32_t left = ParseAnd();
    while (left >= 0 && token_.kind == Tok::kOr) {
      size_t pos = token_.pos;
      Advance();
      left = Operator(Op::kOr, left, ParseAnd(), pos);
    }
    return left;
  }

  // and := not { .AND. not }
  int32_t ParseAnd() {
    int32_t left = ParseNot();
    while (left >= 0 && token_.kind == Tok::kAnd) {
      size_t pos = token_.pos;
      Advance();
      left = Operator(Op::kAnd, left, ParseNot(), pos);
    }
    return left;
  }

  // not := ( .NOT. | ! ) not | relation
  int32_t ParseNot() {
    if (token_.kind != Tok::kNot) return ParseRelation();
    Nesting guard(nesting_);
    if (TooDeep()) return -1;
    size_t pos = token_.pos;
    Advance();
    return Unary(Op::kNot, ParseNot(), pos);
  }

  // relation := sum { relop sum }
  int32_t ParseRelation() {
    int32_t left = ParseSum();
    // Relations chain left to right, so "a = b = c" compares the logical a = b with c and is
    // accepted only when c is logical.
    while (left >= 0) {
      Op op;
      switch (token_.kind) {
        case Tok::kEqual:
          op = Op::kEqual;
          break;
        case Tok::kExactEqual:
          op = Op::kExactEqual;
          break;
        case Tok::kNotEqual:
          op = Op::kNotEqual;
          break;
        case Tok::kLess:
          op = Op::kLess;
          break;
        case Tok::kLessEqual:
          op = Op::kLessEqual;
          break;
        case Tok::kGreater:
          op = Op::kGreater;
          break;
        case Tok::kGreaterEqual:
          op = Op::kGreaterEqual;
          break;
        case Tok::kDollar:
          op = Op::kContains;
          break;
        default:
          return left;
      }
      size_t pos = token_.pos;
      Advance();
      left = Operator(op, left, ParseSum(), pos);
    }
    return left;
  }

  // sum := product { ( + | - ) product }
  int32_t ParseSum() {
    int32_t left = ParseProduct();
    while (left >= 0 && (token_.kind == Tok::kPlus || token_.kind == Tok::kMinus)) {
      Op op = token_.kind == Tok::kPlus ? Op::kAdd : Op::kSubtract;
      size_t pos = token_.pos;
      Advance();
      left = Operator(op, left, ParseProduct(), pos);
    }
    return left;
  }

  // product := power { ( * | / | % ) power }
  int32_t ParseProduct() {
    int32_t left = ParsePower();
    while (left >= 0 &&
           (token_.kind == Tok::kStar || token_.kind == Tok::kSlash || token_.kind == Tok::kPercent)) {
      Op op = token_.kind == Tok::kStar    ? Op::kMultiply
              : token_.kind == Tok::kSlash ? Op::kDivide
                                           : Op::kModulo;
      size_t pos = token_.pos;
      Advance();
      left = Operator(op, left, ParsePower(), pos);
    }
    return left;
  }

  // power := unary { ( ** | ^ ) unary }      (left to right)
  int32_t ParsePower() {
    int32_t left = ParseUnary();
    // Left to right: 2^3^2 is (2^3)^2 = 64.
    while (left >= 0 && token_.kind == Tok::kPower) {
      size_t pos = token_.pos;
      Advance();
      left = Operator(Op::kPower, left, ParseUnary(), pos);
    }
    return left;
  }

  // unary := ( + | - ) unary | primary
  int32_t ParseUnary() {
    if (token_.kind != Tok::kPlus && token_.kind != Tok::kMinus) return ParsePrimary();
    Nesting guard(nesting_);
    if (TooDeep()) return -1;
    bool negate = token_.kind == Tok::kMinus;
    size_t pos = token_.pos;
    Advance();
    int32_t operand = ParseUnary();
    if (operand < 0) return -1;
    // Unary plus adds no node, but it still requires an operand that could be numeric, so +"x" is
    // a type error.
    if (!negate) {
      if (OperatorType(Op::kNegate, program_.nodes[operand].type, 'N') == 0) return TypeError(pos);
      return operand;
    }
    return Unary(Op::kNegate, operand, pos);
  }

  // primary := number | text | .T. | .F. | "(" or ")" | name "(" args ")"
  //          | name "->" name | name
  int32_t ParsePrimary() {
    Token token = token_;
    switch (token.kind) {
      case Tok::kNumber: {
        Advance();
        std::string digits(token.text);
        size_t point = digits.find('.');
        // Decimals are the digits after the point as written: "12.50" gives 2, capped at 15.
        int decimals = point == std::string::npos ? 0 : static_cast<int>(digits.size() - point - 1);
        // Held as written, so that a literal compares with a field's
        // digits exactly.
        if (std::optional<Decimal> exact = Decimal::Parse(digits)) {
          return Constant(Value::Numeric(*exact, 0, std::min(decimals, 15)));
        }
        // When Decimal::Parse gives nothing, the literal falls back to a double.
        return Constant(Value::Numeric(std::strtod(digits.c_str(), nullptr), 0, std::min(decimals, 15)));
      }
      case Tok::kString:
        Advance();
        return Constant(Value::Character(std::string(token.text)));
      case Tok::kTrue:
        Advance();
        return Constant(Value::Logical(true));
      case Tok::kFalse:
        Advance();
        return Constant(Value::Logical(false));
      // Parentheses add no node; the inner node is returned as it is.
      case Tok::kLParen: {
        Advance();
        int32_t inner = ParseOr();
        if (inner < 0) return -1;
        if (token_.kind != Tok::kRParen) return SyntaxError();
        Advance();
        return inner;
      }
      case Tok::kName: {
        // The token after the name decides the form. ParseCall and ParseAliased expect that token
        // to be current when they start.
        Tok after = Peek().kind;
        Advance();
        if (after == Tok::kLParen) return ParseCall(token);
        if (after == Tok::kArrow) return ParseAliased(token);
        return FieldNode(token.text);
      }
      default:
        return SyntaxError();
    }
  }

  int32_t Constant(Value value) {
    Node node;
    node.op = Op::kConstant;
    node.type = value.type_letter();
    node.index = static_cast<int32_t>(program_.constants.size());
    program_.constants.push_back(std::move(value));
    return AddNode(node, {});
  }

  // Field names longer than ten characters mean their first ten, as in the
  // table's own field names.
  int32_t FieldNode(std::string_view name) {
    // FieldPos gives 0 when nothing matches, since fields count from 1.
    int pos = context_.FieldPos(name);
    // For example, "CUSTOMER_NAME" is retried as "CUSTOMER_N".
    if (pos == 0 && name.size() > 10) pos = context_.FieldPos(name.substr(0, 10));
    if (pos == 0) return Unknown(Status::NotFound("unknown name " + std::string(name)));
    Node node;
    node.op = Op::kField;
    node.index = pos;
    node.type = ExpressionType(context_.TypeOfField(pos));
    return AddNode(node, {});
  }

  // ALIAS->NAME or FIELD->NAME; the arrow is the current token.
  int32_t ParseAliased(const Token& alias) {
    // Steps past the arrow.
    Advance();
    if (token_.kind != Tok::kName) return SyntaxError();
    Token name = token_;
    Advance();
    // The alias must be the context's alias, FIELD or _FIELD, in any case.
    if (!EqualsNoCase(alias.text, context_.Alias()) && !EqualsNoCase(alias.text, "FIELD") &&
        !EqualsNoCase(alias.text, "_FIELD")) {
      return Unknown(Status::NotFound("unknown alias " + std::string(alias.text)));
    }
    return FieldNode(name.text);
  }

  // The "(" is the current token.
  int32_t ParseCall(const Token& name) {
    // The function is looked up first but reported unknown only after the closing ")", so a syntax
    // error inside the arguments is found first.
    const FunctionInfo* function = FindFunction(name.text);
    Advance();
    std::vector<int32_t> args;
    if (token_.kind != Tok::kRParen) {
      while (true) {
        int32_t arg = ParseOr();
        if (arg < 0) return -1;
        args.push_back(arg);
        if (token_.kind != Tok::kComma) break;
        Advance();
      }
    }
    if (token_.kind != Tok::kRParen) return SyntaxError();
    Advance();
    if (function == nullptr) return Unknown(Status::NotFound("unknown function " + std::string(name.text)));
    int count = static_cast<int>(args.size());
    // The count is checked before the types, and against min_args and max_args both.
    if (count < function->min_args || count > function->max_args) {
      return Fail(Status::InvalidArgument("wrong number of arguments to " + std::string(function->name) +
                                          "() at column " + std::to_string(name.pos + 1)));
    }
    for (int i = 0; i < count; ++i) {
      // Each argument is checked against its own entry in arg_types.
      if (!Accepts(function->arg_types[i], program_.nodes[args[i]].type)) return TypeError(name.pos);
    }
    Node node;
    // A function whose result is the type of its branches becomes an kIif node, which evaluates
    // only the chosen branch.
    node.op = function->result == kTypeOfBranches ? Op::kIif : Op::kCall;
    node.index = FunctionId(function);
    // A call's arguments are stored together in program_.args, and first_arg is their offset
    // there.
    node.first_arg = static_cast<int32_t>(program_.args.size());
    node.arg_count = count;
    node.type = ResultType(*function, args);
    program_.args.insert(program_.args.end(), args.begin(), args.end());
    return AddNode(node, std::span<const int32_t>(args));
  }

  char ResultType(const FunctionInfo& function, const std::vector<int32_t>& args) const {
    // For kTypeOfFirstArg the result is the first argument's type, with a memo made character.
    if (function.result == kTypeOfFirstArg) return Concrete(program_.nodes[args[0]].type);
    if (function.result == kTypeOfBranches) {
      char a = Concrete(program_.nodes[args[1]].type);
      char b = Concrete(program_.nodes[args[2]].type);
      // IIF(c, 1, "x") gives '?', while IIF(c, memo, "x") gives 'C' because a memo counts as
      // character.
      return a == b ? a : kAnyType;
    }
    return function.result;
  }

  Lexer lexer_;
  const RecordContext& context_;
  Token token_;
  Program program_;
  // The depth of each node in program_.nodes, at the same index.
  std::vector<int> depths_;
  // How many guarded rules are active at the moment.
  int nesting_ = 0;
  Status status_;
  Status unknown_;
};

}  // namespace

char OperatorType(Op op, char left, char right) {
  left = Concrete(left);
  right = Concrete(right);
  // Known types take the direct table lookup; only kAnyType operands need the search below.
  if (left != kAnyType && right != kAnyType) return KnownOperatorType(op, left, right);
  // Try every type the unknown operand(s) might have at run time.
  static constexpr std::array<char, 4> kTypes = {'C', 'N', 'D', 'L'};
  char result = 0;
  for (char l : kTypes) {
    if (left != kAnyType && l != left) continue;
    for (char r : kTypes) {
      if (right != kAnyType && r != right) continue;
      char t = KnownOperatorType(op, l, r);
      if (t == 0) continue;
      // Different results for different possible types make the result unknown. '?' + 'N' can give
      // 'N' or 'D', so it gives '?'. '?' = 'N' works only as 'N' = 'N' and gives 'L'. No working
      // pair at all gives 0.
      if (result != 0 && result != t) return kAnyType;
      result = t;
    }
  }
  return result;
}

Result<Program> Parse(std::string_view text, const RecordContext& context) {
  // Uses a new Parser for each call, since a parser's state serves one text only.
  return Parser(text, context).Run();
}

}  // namespace quillon::expr
