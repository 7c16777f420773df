// Value: what a field, an expression or a field entry holds. One small
// aggregate for the five dBase types plus "undefined", shared by the table
// engine, the expression evaluator and the console's pictures and entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/date.h"
#include "platform/base/decimal.h"

namespace quillon {

// What stands in the place of a memo that cannot be read, wherever memo
// texts are shown or listed, so that it is never taken for an empty memo.
inline constexpr std::string_view kUnreadableMemoText = "<Unreadable memo>";

enum class ValueType : char {
  kUndefined = 'U',
  kCharacter = 'C',
  kNumeric = 'N',
  kDate = 'D',
  kLogical = 'L',
  kMemo = 'M',
};

struct Value {
  ValueType type = ValueType::kUndefined;
  // Character and memo values: the bytes, in the table's code page, at full
  // width for a character field (trailing blanks kept).
  std::string text;
  // Numeric values. width 0 means "no width of its own" (a computed number);
  // a value read from a numeric field keeps the field's width and decimals.
  double number = 0;
  int width = 0;
  int decimals = 0;
  // The number exactly, for a value that was read, typed or written as
  // digits (a field, an entry, a literal); `number` is then its nearest
  // double, for arithmetic. Nothing for a computed number.
  std::optional<Decimal> exact;
  Date date;
  bool logical = false;
  // The stored bytes of a field, where they are shown in place of the
  // value's own text so that a user sees what the file holds: text that is
  // no value of its type (a number "*****", a date "20231399"), the typed
  // part then holding what it reads as (zero, the empty date); and a number
  // whose text at the field's decimals would not fit the field
  // ("-1234567.8" in a field of width 10 with 2 decimals). Empty otherwise.
  // A memo that cannot be read has an empty text and kUnreadableMemoText here.
  std::string stored_text;

  static Value Undefined() { return Value{}; }
  static Value Character(std::string bytes);
  static Value Memo(std::string bytes);
  static Value UnreadableMemo();
  static Value Numeric(double number, int width = 0, int decimals = 0);
  static Value Numeric(const Decimal& number, int width, int decimals);
  static Value OfDate(Date date);
  static Value Logical(bool logical);

  bool is_text() const { return type == ValueType::kCharacter || type == ValueType::kMemo; }
  char type_letter() const { return static_cast<char>(type); }

  friend bool operator==(const Value& a, const Value& b);
};

// The standard text of a number: right-aligned in `width` characters with
// exactly `decimals` digits after a "." (none when decimals is 0); a number
// that does not fit is that many asterisks. width 0 picks the default
// width of 10 (plus decimals and point when decimals > 0).
std::string NumberText(double number, int width, int decimals);

// The standard text of a numeric value: NumberText at its own width and
// decimals.
std::string NumberText(const Value& value);

// The text of a numeric value at another width and decimals (STR()).
std::string NumberText(const Value& value, int width, int decimals);

// Whether NumberText of a numeric value holds its digits, not asterisks.
bool NumberTextFits(const Value& value);

// The text a numeric value shows where no picture shapes it: its stored
// text when it has one, else NumberText.
std::string ShownNumberText(const Value& value);

// Numeric order of two numeric values: exact when both are, else on their
// doubles. -1, 0 or 1.
int CompareNumbers(const Value& a, const Value& b);

}  // namespace quillon
