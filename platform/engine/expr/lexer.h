// Lexer of the expression language: turns an expression text into tokens.
// Keywords and names are matched in any case; the lexer never fails, it
// hands out a kError token at the first byte it cannot read.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillon::expr {

enum class Tok {
  kEnd,
  kError,   // text: what was wrong
  kNumber,  // text: the digits as written
  kString,  // text: the bytes between the delimiters
  kName,    // text: the name as written
  kTrue,    // .T. .Y.
  kFalse,   // .F. .N.
  kAnd,     // .AND.
  kOr,      // .OR.
  kNot,     // .NOT. !
  kLParen,
  kRParen,
  kComma,
  kArrow,  // ->
  kPlus,
  kMinus,
  kStar,
  kSlash,
  kPercent,
  kPower,       // ** ^
  kEqual,       // =
  kExactEqual,  // ==
  kNotEqual,    // != <> #
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kDollar,  // $ (substring of)
};

struct Token {
  Tok kind = Tok::kEnd;
  size_t pos = 0;         // byte offset of the token in the text
  std::string_view text;  // see Tok
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}
  // The next token; kEnd (again and again) at the end of the text.
  Token Next();

 private:
  Token LexDot(size_t start);
  Token LexNumber(size_t start);
  Token LexString(size_t start, char close);
  Token LexName(size_t start);

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace quillon::expr
