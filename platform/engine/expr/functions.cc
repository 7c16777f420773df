/*
 * Implements the built-in functions of the expression language, plus the table that ties each name
 * to its argument count, accepted types, result type and implementation. FindFunction looks names
 * up in that table, Accepts checks an argument type against an entry, and FunctionId and
 * FunctionById convert between an entry and its index. Every implementation receives the Machine,
 * which supplies the record context and settings. It builds texts through Machine::Text so the
 * length cap applies, and reports run-time errors with Machine::Fail.
 */
#include "platform/engine/expr/functions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/base/picture.h"
#include "platform/engine/expr/program.h"
#include "platform/engine/expr/text_util.h"

namespace quillon::expr {
namespace {

// Arguments are the callee's own: a function may take their text instead of copying it.
using Args = std::span<Value>;

// This is indexed by month - 1, so month 1 is January.
constexpr std::string_view kMonthNames[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
// This is indexed by day_of_week - 1, so day 1 is Sunday.
constexpr std::string_view kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// A missing argument position gives the fallback. A present one goes through ClampToInt, so a huge
// or NaN number cannot overflow the conversion.
int64_t IntArg(Args args, size_t i, int64_t fallback) {
  return i < args.size() ? ClampToInt(args[i].number) : fallback;
}

Value Number(double number, int decimals = 0) { return Value::Numeric(number, 0, decimals); }

// ---- Texts ---------------------------------------------------------------

Value Upper(Machine& m, Args a) {
  std::string out = std::move(a[0].text);
  // ASCII letters only: the case pairs of the upper half differ from one
  // code page to another.
  for (char& c : out) c = AsciiUpper(c);
  return m.Text(std::move(out));
}

Value Lower(Machine& m, Args a) {
  std::string out = std::move(a[0].text);
  for (char& c : out) c = AsciiLower(c);
  return m.Text(std::move(out));
}

Value RTrim(Machine& m, Args a) { return m.Text(std::string(TrimRight(a[0].text))); }
Value LTrim(Machine& m, Args a) { return m.Text(std::string(TrimLeft(a[0].text))); }
Value AllTrim(Machine& m, Args a) { return m.Text(std::string(TrimLeft(TrimRight(a[0].text)))); }

// SUBSTR(text, start[, count]): start counts from 1; a negative start
// counts from the end.
Value Substr(Machine& m, Args a) {
  std::string_view text = a[0].text;
  int64_t size = static_cast<int64_t>(text.size());
  int64_t start = IntArg(a, 1, 1);
  // A start of 0 is read as 1, and a negative start counts back from the end, stopping at 0. For
  // example, SUBSTR("abcdef", -2) gives from = max(0, 6 - 2) = 4; the count defaults to size and
  // is clamped to 6 - 4 = 2, which gives "ef".
  int64_t from = start > 0 ? start - 1 : start < 0 ? std::max<int64_t>(0, size + start) : 0;
  // A start past the end gives an empty text, and this return also keeps size - from positive for
  // the clamp below.
  if (from >= size) return m.Text("");
  int64_t count = std::clamp<int64_t>(IntArg(a, 2, size), 0, size - from);
  return m.Text(std::string(text.substr(from, count)));
}

Value Left(Machine& m, Args a) {
  // A negative count gives an empty text, and a count past the end gives the whole text.
  int64_t count = std::clamp<int64_t>(IntArg(a, 1, 0), 0, static_cast<int64_t>(a[0].text.size()));
  return m.Text(a[0].text.substr(0, count));
}

Value Right(Machine& m, Args a) {
  int64_t size = static_cast<int64_t>(a[0].text.size());
  int64_t count = std::clamp<int64_t>(IntArg(a, 1, 0), 0, size);
  // Because count is clamped to 0..size, size - count is always a valid position, so RIGHT("abc",
  // 5) gives "abc".
  return m.Text(a[0].text.substr(size - count));
}

Value Len(Machine&, Args a) { return Number(static_cast<double>(a[0].text.size())); }

Value At(Machine&, Args a) {
  // An empty search text is never found and gives 0.
  if (a[0].text.empty()) return Number(0);
  size_t found = a[1].text.find(a[0].text);
  // Positions count from 1, so AT("c", "abc") gives 3.
  return Number(found == std::string::npos ? 0 : static_cast<double>(found + 1));
}

Value Space(Machine& m, Args a) {
  int64_t count = std::max<int64_t>(0, IntArg(a, 0, 0));
  // The check runs before any allocation, so SPACE(1E9) fails instead of building a huge string.
  if (count > static_cast<int64_t>(kMaxTextLength)) return m.Fail("SPACE(): text too long");
  return m.Text(std::string(count, ' '));
}

Value Replicate(Machine& m, Args a) {
  int64_t count = std::max<int64_t>(0, IntArg(a, 1, 0));
  const std::string& unit = a[0].text;
  // The count is compared with the limit divided by the unit length, so unit.size() * count is
  // never computed when it could overflow. An empty unit gives an empty text for any count.
  if (!unit.empty() && count > static_cast<int64_t>(kMaxTextLength / unit.size()))
    return m.Fail("REPLICATE(): text too long");
  std::string out;
  if (!unit.empty()) {
    out.reserve(unit.size() * count);
    for (int64_t i = 0; i < count; ++i) out += unit;
  }
  return m.Text(std::move(out));
}

// The text a PAD function pads: numbers without their leading blanks,
// dates in the date format, logicals T or F.
std::string PadSource(Machine& m, const Value& value) {
  switch (value.type) {
    case ValueType::kNumeric:
      return std::string(TrimLeft(NumberText(value)));
    case ValueType::kDate:
      return value.date.Format(m.settings.date_format);
    case ValueType::kLogical:
      return value.logical ? "T" : "F";
    default:
      return value.text;
  }
}

enum class PadSide { kLeft, kRight, kCentre };

Value Pad(Machine& m, Args a, PadSide side) {
  int64_t width = std::max<int64_t>(0, IntArg(a, 1, 0));
  if (width > static_cast<int64_t>(kMaxTextLength)) return m.Fail("PAD(): text too long");
  // The fill is the first byte of the third argument; a missing or empty third argument pads with
  // blanks.
  char fill = a.size() > 2 && !a[2].text.empty() ? a[2].text[0] : ' ';
  std::string text = PadSource(m, a[0]);
  // A source at least as long as the width is cut to that width from its start, and this holds for
  // PADL too.
  if (static_cast<int64_t>(text.size()) >= width) return m.Text(text.substr(0, width));
  size_t spare = width - text.size();
  // Centring puts the odd spare byte after the text: PADC("ab", 5) has spare 3 and before 1,
  // giving " ab  ".
  size_t before = side == PadSide::kLeft ? spare : side == PadSide::kRight ? 0 : spare / 2;
  return m.Text(std::string(before, fill) + text + std::string(spare - before, fill));
}

Value PadL(Machine& m, Args a) { return Pad(m, a, PadSide::kLeft); }
Value PadR(Machine& m, Args a) { return Pad(m, a, PadSide::kRight); }
Value PadC(Machine& m, Args a) { return Pad(m, a, PadSide::kCentre); }

Value Chr(Machine& m, Args a) {
  // C++ % keeps the sign, so a negative remainder is shifted up into 0..255: CHR(-1) gives byte
  // 255, and CHR(321) gives byte 65.
  int64_t code = IntArg(a, 0, 0) % 256;
  if (code < 0) code += 256;
  return m.Text(std::string(1, static_cast<char>(code)));
}

Value Asc(Machine&, Args a) {
  // The byte is read as unsigned, so bytes above 127 give 128 to 255; an empty text gives 0.
  return Number(a[0].text.empty() ? 0 : static_cast<unsigned char>(a[0].text[0]));
}

// ---- Numbers and their texts -----------------------------------------------

// STR(n[, width[, decimals]]): without a width the number's own width and
// decimals; with a width and no decimals, none.
std::string StrText(Args a) {
  if (a.size() == 1) return NumberText(a[0]);
  int64_t width = std::clamp<int64_t>(IntArg(a, 1, 10), 0, 255);
  // A width of 0 falls back to 10; a negative width reaches this line as 0 after the clamp.
  if (width == 0) width = 10;
  int64_t decimals = std::clamp<int64_t>(IntArg(a, 2, 0), 0, 30);
  return NumberText(a[0], static_cast<int>(width), static_cast<int>(decimals));
}

Value Str(Machine& m, Args a) { return m.Text(StrText(a)); }

Value StrZero(Machine& m, Args a) {
  std::string text = StrText(a);
  // A number too wide for its width comes back as asterisks, and these are returned unchanged.
  if (text.find('*') != std::string::npos) return m.Text(std::move(text));
  bool negative = false;
  // Blanks and the minus sign become zeros, and then a minus goes in the first position:
  // STRZERO(-5, 4) turns "  -5" into "0005", then "-005".
  for (char& c : text) {
    if (c == ' ') c = '0';
    if (c == '-') {
      negative = true;
      c = '0';
    }
  }
  if (negative) text[0] = '-';
  return m.Text(std::move(text));
}

// VAL(text): the number at the start of the text (after blanks), 0 when
// there is none; its decimals are the digits written after the point.
Value Val(Machine&, Args a) {
  std::string_view text = TrimLeft(a[0].text);
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits_start = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      ++decimals;
    }
  }
  // No digits after the optional sign, as in "-" or "x1", gives 0. ".5" still passes, because the
  // fraction digits move i past digits_start.
  if (i == digits_start) return Number(0);
  std::string number(text.substr(0, i));
  // Only the scanned prefix reaches strtod, so trailing text is ignored, and the decimals are
  // capped at 15. For example, VAL(" -12.50x") scans "-12.50" and gives -12.5 with 2 decimals.
  return Number(std::strtod(number.c_str(), nullptr), std::min(decimals, 15));
}

Value Abs(Machine&, Args a) {
  // The result keeps the argument's width and decimals, and the exact form is used when the value
  // has one.
  if (a[0].exact) return Value::Numeric(a[0].exact->Abs(), a[0].width, a[0].decimals);
  return Value::Numeric(std::fabs(a[0].number), a[0].width, a[0].decimals);
}

// This truncates toward zero, so INT(-2.7) gives -2.
Value Int(Machine&, Args a) { return Number(std::trunc(a[0].number)); }

// ROUND(n, decimals): halves away from zero. The tiny nudge makes 2.675
// (stored as 2.67499...) round the way it is written.
Value Round(Machine&, Args a) {
  // Negative decimals round to tens, hundreds and so on: ROUND(1250, -2) scales to 12.5, rounds to
  // 13, and gives 1300 with 0 decimals.
  int64_t decimals = std::clamp<int64_t>(IntArg(a, 1, 0), -20, 20);
  double scale = std::pow(10.0, static_cast<double>(decimals));
  // The magnitude is rounded and the sign restored afterwards, so halves go away from zero:
  // ROUND(-2.5, 0) gives -3.
  double scaled = std::fabs(a[0].number) * scale;
  double rounded = std::floor(scaled + 0.5 + scaled * 1e-13) / scale;
  return Number(std::copysign(rounded, a[0].number), static_cast<int>(std::max<int64_t>(0, decimals)));
}

// MAX and MIN take two values of one type: numbers, dates or texts.
int Compare(const Value& a, const Value& b) {
  switch (a.type) {
    case ValueType::kNumeric:
      return CompareNumbers(a, b);
    case ValueType::kDate:
      return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
    default:
      // Texts compare byte by byte through std::string::compare.
      return a.text.compare(b.text);
  }
}

// Character and memo count as one kind; all other types must match exactly.
bool SameKind(const Value& a, const Value& b) { return a.type == b.type || (a.is_text() && b.is_text()); }

Value Max(Machine& m, Args a) {
  if (!SameKind(a[0], a[1])) return m.Fail("MAX(): values of two types");
  // On a tie, MAX gives the first argument, and the chosen argument is moved out rather than
  // copied.
  return std::move(Compare(a[0], a[1]) >= 0 ? a[0] : a[1]);
}

Value Min(Machine& m, Args a) {
  if (!SameKind(a[0], a[1])) return m.Fail("MIN(): values of two types");
  return std::move(Compare(a[0], a[1]) <= 0 ? a[0] : a[1]);
}

// "@!" changes ASCII letters only, as UPPER() does.
Value TransformPicture(Machine& m, Args a) {
  return m.Text(FormatValue(a[0], a[1].text, PictureContext{m.settings.date_format, std::nullopt}));
}

// ---- Dates -------------------------------------------------------------------

Value Dtos(Machine& m, Args a) { return m.Text(a[0].date.Dtos()); }
Value Dtoc(Machine& m, Args a) { return m.Text(a[0].date.Format(m.settings.date_format)); }

// CTOD(text): an invalid date gives the empty date.
Value Ctod(Machine& m, Args a) {
  // Two-digit years are placed using the epoch from the settings.
  return Value::OfDate(Date::Parse(a[0].text, m.settings.date_format, m.settings.epoch).value_or(Date()));
}

Value Year(Machine&, Args a) { return Number(a[0].date.year()); }
Value Month(Machine&, Args a) { return Number(a[0].date.month()); }
Value Day(Machine&, Args a) { return Number(a[0].date.day()); }
Value Dow(Machine&, Args a) { return Number(a[0].date.day_of_week()); }

Value CMonth(Machine& m, Args a) {
  int month = a[0].date.month();
  // A month of 0 gives an empty name instead of indexing before the start of the table.
  return m.Text(month == 0 ? "" : std::string(kMonthNames[month - 1]));
}

Value CDow(Machine& m, Args a) {
  int day = a[0].date.day_of_week();
  return m.Text(day == 0 ? "" : std::string(kDayNames[day - 1]));
}

Value Today(Machine&, Args) { return Value::OfDate(Date::Today()); }

// ---- Logic and the record ------------------------------------------------------

Value Empty(Machine&, Args a) {
  // Undefined counts as empty. A text counts as empty when it holds only blanks, tabs, CR or LF,
  // and this includes the empty text.
  const Value& v = a[0];
  switch (v.type) {
    case ValueType::kNumeric:
      return Value::Logical(v.number == 0);
    case ValueType::kDate:
      return Value::Logical(v.date.empty());
    case ValueType::kLogical:
      return Value::Logical(!v.logical);
    case ValueType::kUndefined:
      return Value::Logical(true);
    default:
      return Value::Logical(std::all_of(v.text.begin(), v.text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
      }));
  }
}

Value Deleted(Machine& m, Args) { return Value::Logical(m.context.Deleted()); }
Value RecNo(Machine& m, Args) { return Number(m.context.RecNo()); }
// LASTREC and RECCOUNT share this implementation.
Value RecCount(Machine& m, Args) { return Number(m.context.RecCount()); }

// Sorted by name (FindFunction relies on it for abbreviations).
constexpr FunctionInfo kFunctions[] = {
    {"ABS", 1, 1, {"N"}, 'N', Abs},
    {"ALLTRIM", 1, 1, {"C"}, 'C', AllTrim},
    {"ASC", 1, 1, {"C"}, 'N', Asc},
    {"AT", 2, 2, {"C", "C"}, 'N', At},
    {"CDOW", 1, 1, {"D"}, 'C', CDow},
    {"CHR", 1, 1, {"N"}, 'C', Chr},
    {"CMONTH", 1, 1, {"D"}, 'C', CMonth},
    {"CTOD", 1, 1, {"C"}, 'D', Ctod},
    {"DATE", 0, 0, {}, 'D', Today},
    {"DAY", 1, 1, {"D"}, 'N', Day},
    {"DELETED", 0, 0, {}, 'L', Deleted},
    {"DOW", 1, 1, {"D"}, 'N', Dow},
    {"DTOC", 1, 1, {"D"}, 'C', Dtoc},
    {"DTOS", 1, 1, {"D"}, 'C', Dtos},
    {"EMPTY", 1, 1, {"*"}, 'L', Empty},
    {"IF", 3, 3, {"L", "*", "*"}, kTypeOfBranches, nullptr},
    {"IIF", 3, 3, {"L", "*", "*"}, kTypeOfBranches, nullptr},
    {"INT", 1, 1, {"N"}, 'N', Int},
    {"LASTREC", 0, 0, {}, 'N', RecCount},
    {"LEFT", 2, 2, {"C", "N"}, 'C', Left},
    {"LEN", 1, 1, {"C"}, 'N', Len},
    {"LOWER", 1, 1, {"C"}, 'C', Lower},
    {"LTRIM", 1, 1, {"C"}, 'C', LTrim},
    {"MAX", 2, 2, {"CND", "CND"}, kTypeOfFirstArg, Max},
    {"MIN", 2, 2, {"CND", "CND"}, kTypeOfFirstArg, Min},
    {"MONTH", 1, 1, {"D"}, 'N', Month},
    {"PADC", 2, 3, {"CNDL", "N", "C"}, 'C', PadC},
    {"PADL", 2, 3, {"CNDL", "N", "C"}, 'C', PadL},
    {"PADR", 2, 3, {"CNDL", "N", "C"}, 'C', PadR},
    {"RECCOUNT", 0, 0, {}, 'N', RecCount},
    {"RECNO", 0, 0, {}, 'N', RecNo},
    {"REPLICATE", 2, 2, {"C", "N"}, 'C', Replicate},
    {"RIGHT", 2, 2, {"C", "N"}, 'C', Right},
    {"ROUND", 2, 2, {"N", "N"}, 'N', Round},
    {"RTRIM", 1, 1, {"C"}, 'C', RTrim},
    {"SPACE", 1, 1, {"N"}, 'C', Space},
    {"STR", 1, 3, {"N", "N", "N"}, 'C', Str},
    {"STRZERO", 1, 3, {"N", "N", "N"}, 'C', StrZero},
    {"SUBSTR", 2, 3, {"C", "N", "N"}, 'C', Substr},
    {"TRANSFORM", 2, 2, {"*", "C"}, 'C', TransformPicture},
    {"TRIM", 1, 1, {"C"}, 'C', RTrim},
    {"UPPER", 1, 1, {"C"}, 'C', Upper},
    {"VAL", 1, 1, {"C"}, 'N', Val},
    {"YEAR", 1, 1, {"D"}, 'N', Year},
};

// Table names are stored in uppercase, so only the prefix is case-folded.
bool StartsWithNoCase(std::string_view full, std::string_view prefix) {
  if (prefix.size() > full.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpper(prefix[i]) != full[i]) return false;
  }
  return true;
}

}  // namespace

// An exact name wins at once, even when it also starts a longer name, as STR does STRZERO. A
// prefix counts only from four letters and only when exactly one name starts with it: "SUBS" finds
// SUBSTR, while "UPP" finds nothing.
const FunctionInfo* FindFunction(std::string_view name) {
  const FunctionInfo* abbreviated = nullptr;
  int matches = 0;
  for (const FunctionInfo& f : kFunctions) {
    if (!StartsWithNoCase(f.name, name)) continue;
    if (f.name.size() == name.size()) return &f;
    if (name.size() >= 4) {
      abbreviated = &f;
      ++matches;
    }
  }
  return matches == 1 ? abbreviated : nullptr;
}

// This gives the entry's index in kFunctions and is meaningful only for pointers into that table,
// such as FindFunction returns.
int FunctionId(const FunctionInfo* function) { return static_cast<int>(function - kFunctions); }

// There is no bounds check, so id must be a value FunctionId gave.
const FunctionInfo& FunctionById(int id) { return kFunctions[id]; }

int64_t ClampToInt(double number) {
  // NaN gives 0. The ±9e18 bounds lie inside the int64 range, so the cast below is always defined.
  if (std::isnan(number)) return 0;
  if (number >= 9.0e18) return static_cast<int64_t>(9.0e18);
  if (number <= -9.0e18) return static_cast<int64_t>(-9.0e18);
  return static_cast<int64_t>(number);
}

bool Accepts(std::string_view accepted, char actual) {
  // "*" accepts any type. An argument whose type is known only at run time passes here and is
  // checked when the expression runs.
  if (accepted == "*" || actual == kAnyType) return true;
  if (actual == 'M') actual = 'C';
  return accepted.find(actual) != std::string_view::npos;
}

}  // namespace quillon::expr
