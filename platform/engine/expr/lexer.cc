/*
 * Splits expression text into tokens, one per call. Next skips blanks and then dispatches on the
 * first byte: digits and dots go to LexNumber or LexDot, letters or underscore to LexName, and
 * quotes or '[' to LexString. Operators are matched here, taking the two-byte form when the next
 * byte completes it. Each token keeps its byte offset and a view into the original text, so that
 * text must outlive the tokens.
 */
#include "platform/engine/expr/lexer.h"

#include <cctype>

#include "platform/engine/expr/text_util.h"

namespace quillon::expr {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

}  // namespace

Token Lexer::Next() {
  while (pos_ < text_.size() &&
         (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r' || text_[pos_] == '\n')) {
    ++pos_;
  }
  size_t start = pos_;
  if (pos_ >= text_.size()) return {Tok::kEnd, start, {}};
  char c = text_[pos_];
  // A '\0' here stands for "no next byte", so a final one-byte operator never reads past the text.
  char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
  // The lambda advances past the operator and returns its bytes as the token text.
  auto op = [&](Tok kind, size_t length) {
    pos_ += length;
    return Token{kind, start, text_.substr(start, length)};
  };
  if (IsDigit(c)) return LexNumber(start);
  if (c == '.') return LexDot(start);
  if (IsNameStart(c)) return LexName(start);
  switch (c) {
    case '"':
      return LexString(start, '"');
    case '\'':
      return LexString(start, '\'');
    case '[':
      return LexString(start, ']');
    case '(':
      return op(Tok::kLParen, 1);
    case ')':
      return op(Tok::kRParen, 1);
    case ',':
      return op(Tok::kComma, 1);
    case '+':
      return op(Tok::kPlus, 1);
    case '-':
      // "->" is an arrow only when written without blanks; "- >" lexes as a minus followed by a
      // greater-than.
      return next == '>' ? op(Tok::kArrow, 2) : op(Tok::kMinus, 1);
    case '*':
      return next == '*' ? op(Tok::kPower, 2) : op(Tok::kStar, 1);
    case '/':
      return op(Tok::kSlash, 1);
    case '%':
      return op(Tok::kPercent, 1);
    case '^':
      return op(Tok::kPower, 1);
    case '$':
      return op(Tok::kDollar, 1);
    case '#':
      return op(Tok::kNotEqual, 1);
    case '=':
      return next == '=' ? op(Tok::kExactEqual, 2) : op(Tok::kEqual, 1);
    case '!':
      return next == '=' ? op(Tok::kNotEqual, 2) : op(Tok::kNot, 1);
    case '<':
      if (next == '=') return op(Tok::kLessEqual, 2);
      if (next == '>') return op(Tok::kNotEqual, 2);
      return op(Tok::kLess, 1);
    case '>':
      return next == '=' ? op(Tok::kGreaterEqual, 2) : op(Tok::kGreater, 1);
    default:
      break;
  }
  // pos_ is not advanced here, so a further call returns the same error again.
  return {Tok::kError, start, "unexpected character"};
}

// A dot starts a logical literal (.T.), a logical operator (.AND.) or a
// number (.5).
Token Lexer::LexDot(size_t start) {
  if (start + 1 < text_.size() && IsDigit(text_[start + 1])) return LexNumber(start);
  size_t end = start + 1;
  while (end < text_.size() && std::isalpha(static_cast<unsigned char>(text_[end]))) ++end;
  // The letters must be closed by a dot: ".T." and ".and." work, but ".T" or ".X." gives an error
  // without moving pos_.
  if (end < text_.size() && text_[end] == '.') {
    std::string_view word = text_.substr(start + 1, end - start - 1);
    Tok kind = Tok::kError;
    if (EqualsNoCase(word, "T") || EqualsNoCase(word, "Y")) kind = Tok::kTrue;
    if (EqualsNoCase(word, "F") || EqualsNoCase(word, "N")) kind = Tok::kFalse;
    if (EqualsNoCase(word, "AND")) kind = Tok::kAnd;
    if (EqualsNoCase(word, "OR")) kind = Tok::kOr;
    if (EqualsNoCase(word, "NOT")) kind = Tok::kNot;
    if (kind != Tok::kError) {
      pos_ = end + 1;
      return {kind, start, text_.substr(start, pos_ - start)};
    }
  }
  return {Tok::kError, start, "unexpected \".\""};
}

// Digits with an optional fraction: 12, 12.5, .5. "12." followed by a
// letter leaves the dot to an operator such as .AND.
Token Lexer::LexNumber(size_t start) {
  size_t end = start;
  while (end < text_.size() && IsDigit(text_[end])) ++end;
  // A fraction needs a digit after the dot, so "12.AND." lexes as 12 followed by .AND., and in
  // "12." the dot is left for the next token.
  if (end < text_.size() && text_[end] == '.' && end + 1 < text_.size() && IsDigit(text_[end + 1])) {
    ++end;
    while (end < text_.size() && IsDigit(text_[end])) ++end;
  }
  pos_ = end;
  return {Tok::kNumber, start, text_.substr(start, end - start)};
}

Token Lexer::LexString(size_t start, char close) {
  // There are no escapes: the text ends at the first closing delimiter, so the other quote kind
  // may appear inside, as in "it's".
  size_t end = text_.find(close, start + 1);
  if (end == std::string_view::npos) {
    // An unclosed text consumes the rest of the input, so the next call gives kEnd.
    pos_ = text_.size();
    return {Tok::kError, start, "text without its closing quote"};
  }
  pos_ = end + 1;
  return {Tok::kString, start, text_.substr(start + 1, end - start - 1)};
}

Token Lexer::LexName(size_t start) {
  size_t end = start;
  while (end < text_.size() && IsNameChar(text_[end])) ++end;
  pos_ = end;
  return {Tok::kName, start, text_.substr(start, end - start)};
}

}  // namespace quillon::expr
