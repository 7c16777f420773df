// The expression language: literals, names, operators and functions
// evaluated over an in-memory record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/picture.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/expr/key_text.h"
#include "platform/engine/expr/machine.h"
#include "platform/engine/expr/parser.h"
#include "platform/engine/expr/program.h"
#include "support/expr_memory_record.h"

namespace quillon {
namespace {

using testing::MemoryRecord;

// "C:text", "N:12.5", "D:20240131", "L:T", or the failure.
std::string Show(const Value& v) {
  // Builds the text each case expects: a type letter, a colon, then the value. A numeric value is
  // written into this local buffer first.
  char number[64];
  switch (v.type) {
    case ValueType::kCharacter:
      return "C:" + v.text;
    case ValueType::kMemo:
      return "M:" + v.text;
    case ValueType::kNumeric:
      // %.10g keeps at most ten significant digits and drops trailing zeros, so a 12.50 field
      // shows as N:12.5 and a whole 1980 shows as N:1980.
      std::snprintf(number, sizeof number, "N:%.10g", v.number);
      return number;
    case ValueType::kDate:
      // Dates show through Dtos as eight digits in year, month, day order. The empty date from a
      // failed CTOD shows as eight blanks, as the date cases expect.
      return "D:" + v.date.Dtos();
    case ValueType::kLogical:
      return v.logical ? "L:T" : "L:F";
    // Any other type shows as U, including the undefined value that Evaluate returns when a run
    // fails.
    default:
      return "U";
  }
}

// Compiles and then runs the expression on the record's current position. Either failure becomes a
// string with its own prefix plus the engine's message, so one text comparison can check a
// success, a compile error or a run error.
std::string EvalOn(MemoryRecord& record, const std::string& text) {
  Result<Evaluator> e = Compile(record, text);
  if (!e.ok()) return "compile error: " + e.status().message();
  // TryEvaluate reports a failed run as a status. Evaluate instead returns an undefined value, as
  // RunTimeErrorGivesUndefinedAndAReason shows.
  Result<Value> v = e->TryEvaluate(record);
  if (!v.ok()) return "run error: " + v.status().message();
  return Show(*v);
}

// One expression and the exact string EvalOn must give for it, whether a shown value or an error.
struct Case {
  const char* text;
  const char* expected;
};

// Every INSTANTIATE below feeds its Case list through the single EvaluatesOnFirstRecord body.
class ExprCases : public ::testing::TestWithParam<Case> {};

// Each case gets a fresh People record on record 1, so no case sees another case's position. The
// expression text is streamed on failure to say which case broke.
TEST_P(ExprCases, EvaluatesOnFirstRecord) {
  MemoryRecord people = MemoryRecord::People();
  EXPECT_EQ(EvalOn(people, GetParam().text), GetParam().expected) << GetParam().text;
}

// Text literals take three kinds of delimiter, so each can hold the others: single quotes around a
// double quote, brackets around an apostrophe. Logicals accept T, F, Y and N in either case. A
// parameterless {|| } block yields its body's value, and blanks around an expression are ignored.
INSTANTIATE_TEST_SUITE_P(Literals, ExprCases,
                         ::testing::Values(Case{"12", "N:12"}, Case{"1.5", "N:1.5"}, Case{".5", "N:0.5"},
                                           Case{"\"ab\"", "C:ab"}, Case{"'a\"b'", "C:a\"b"},
                                           Case{"[it's]", "C:it's"}, Case{".T.", "L:T"}, Case{".f.", "L:F"},
                                           Case{".y.", "L:T"}, Case{".N.", "L:F"}, Case{"  12  ", "N:12"},
                                           Case{"{|| 7 }", "N:7"}, Case{"{||\"x\"}", "C:x"}));

// Field names ignore case and may carry the table's alias or FIELD-> before them. A memo field
// gives type M. A field name used as an alias is refused at compile time as an unknown alias.
INSTANTIATE_TEST_SUITE_P(Names, ExprCases,
                         ::testing::Values(Case{"NAME", "C:SMITH     "}, Case{"name", "C:SMITH     "},
                                           Case{"Amount", "N:12.5"}, Case{"PEOPLE->NAME", "C:SMITH     "},
                                           Case{"people->born", "D:19800115"}, Case{"FIELD->PAID", "L:T"},
                                           Case{"notes", "M:Paid by cheque"},
                                           Case{"NAME->NAME", "compile error: unknown alias NAME"}));

// Power is right-associative, so 2^3^2 is 2^9 = 64. Unary minus applies before power, so -2^2
// gives 4. Subtraction runs left to right, and 1/0 gives 0 rather than an error. For text, + joins
// both sides as they are, while - moves the left side's trailing blanks to the end: "ab  "-"cd"
// gives "abcd  ". A number added to a date shifts it by days on either side, and two dates
// subtract to a day count (1 March minus 28 February 2024 is 2).
INSTANTIATE_TEST_SUITE_P(Arithmetic, ExprCases,
                         ::testing::Values(Case{"2+3*4", "N:14"}, Case{"(2+3)*4", "N:20"},
                                           Case{"2**3", "N:8"}, Case{"2^3^2", "N:64"}, Case{"-2^2", "N:4"},
                                           Case{"10%3", "N:1"}, Case{"7/2", "N:3.5"}, Case{"1/0", "N:0"},
                                           Case{"- -3", "N:3"}, Case{"+3", "N:3"}, Case{"AMOUNT*2", "N:25"},
                                           Case{"10-2-3", "N:5"}, Case{"\"ab \"+\"cd\"", "C:ab cd"},
                                           Case{"\"ab  \"-\"cd\"", "C:abcd  "},
                                           Case{"NAME-\"!\"", "C:SMITH!     "}, Case{"BORN+1", "D:19800116"},
                                           Case{"1+BORN", "D:19800116"}, Case{"BORN-15", "D:19791231"},
                                           Case{"CTOD(\"01-03-2024\")-CTOD(\"28-02-2024\")", "N:2"}));

// Text = compares only as many characters as the right side holds, so "ABC"="AB" and anything=""
// are true but "AB"="ABC" is not. == needs the whole texts equal. !=, <> and # give the opposite
// of =. > and >= follow the same prefix rule, so "ABC">"AB" is false. $ tests containment, and
// empty text is never contained. 0.1+0.2=0.3 holds despite binary rounding.
INSTANTIATE_TEST_SUITE_P(Comparisons, ExprCases,
                         ::testing::Values(Case{"\"ABC\"=\"AB\"", "L:T"}, Case{"\"AB\"=\"ABC\"", "L:F"},
                                           Case{"\"ABC\"==\"AB\"", "L:F"}, Case{"\"ABC\"=\"\"", "L:T"},
                                           Case{"\"ABC\"!=\"AB\"", "L:F"}, Case{"\"ABC\"<>\"ABD\"", "L:T"},
                                           Case{"\"a\"#\"b\"", "L:T"}, Case{"\"ABC\">\"AB\"", "L:F"},
                                           Case{"\"ABC\">=\"AB\"", "L:T"}, Case{"\"AB\"<\"ABC\"", "L:T"},
                                           Case{"\"B\">\"A\"", "L:T"}, Case{"\"\xe9\">\"z\"", "L:T"},
                                           Case{"NAME=\"SMI\"", "L:T"}, Case{"NAME==\"SMITH\"", "L:F"},
                                           Case{"1<2", "L:T"}, Case{"2<=2", "L:T"}, Case{"3>=4", "L:F"},
                                           Case{".F.<.T.", "L:T"}, Case{"0.1+0.2=0.3", "L:T"},
                                           Case{"BORN<CTOD(\"01-01-1990\")", "L:T"},
                                           Case{"\"B\"$\"ABC\"", "L:T"}, Case{"\"X\"$\"ABC\"", "L:F"},
                                           Case{"\"\"$\"ABC\"", "L:F"}, Case{"\"cheque\"$NOTES", "L:T"}));

// .AND. binds tighter than .OR., so .T. .OR. .F. .AND. .F. is .T. .OR. (.F. .AND. .F.). ! is a
// synonym for .NOT., may repeat, and the keywords are case-insensitive.
INSTANTIATE_TEST_SUITE_P(Logic, ExprCases,
                         ::testing::Values(Case{".T. .AND. .F.", "L:F"}, Case{".F. .or. .T.", "L:T"},
                                           Case{".NOT. .T.", "L:F"}, Case{"!.T.", "L:F"},
                                           Case{"!(1=2)", "L:T"}, Case{"! ! .T.", "L:T"},
                                           Case{".T. .OR. .F. .AND. .F.", "L:T"},
                                           Case{".NOT. 1=2 .AND. 2=2", "L:T"},
                                           Case{"PAID .AND. AMOUNT > 10", "L:T"}));

// SUBSTR counts a negative start from the end and treats start 0 as 1. A start past the end or a
// negative length gives empty text. CHR wraps its code, so 321 gives what 65 gives. LEN of a field
// counts its padding. In pictures, ! uppercases, X copies and other characters are inserted.
// Numbers too wide become stars. @Z blanks zero, @( brackets negatives and @B left-aligns. An
// empty picture uses the value's default form.
INSTANTIATE_TEST_SUITE_P(
    TextFunctions, ExprCases,
    ::testing::Values(
        Case{"UPPER(\"abc\xe9\")", "C:ABC\xe9"}, Case{"lower(NAME)", "C:smith     "},
        Case{"TRIM(NAME)", "C:SMITH"}, Case{"RTRIM(\"a  \")", "C:a"}, Case{"LTRIM(\"  a \")", "C:a "},
        Case{"ALLTRIM(\"  a  \")", "C:a"}, Case{"SUBSTR(\"ABCDEF\",2,3)", "C:BCD"},
        Case{"SUBSTR(\"ABCDEF\",-2)", "C:EF"}, Case{"SUBSTR(\"ABC\",5)", "C:"},
        Case{"SUBSTR(\"ABC\",2,-1)", "C:"}, Case{"SUBSTR(\"ABC\",0,2)", "C:AB"},
        Case{"LEFT(\"ABC\",2)", "C:AB"}, Case{"LEFT(\"ABC\",9)", "C:ABC"}, Case{"RIGHT(\"ABC\",2)", "C:BC"},
        Case{"RIGHT(\"ABC\",-1)", "C:"}, Case{"LEN(NAME)", "N:10"}, Case{"LEN(NOTES)", "N:14"},
        Case{"AT(\"C\",\"ABCC\")", "N:3"}, Case{"AT(\"X\",\"ABC\")", "N:0"}, Case{"SPACE(3)", "C:   "},
        Case{"SPACE(-3)", "C:"}, Case{"REPLICATE(\"ab\",3)", "C:ababab"}, Case{"PADL(\"ab\",4)", "C:  ab"},
        Case{"PADR(\"ab\",4,\"*\")", "C:ab**"}, Case{"PADC(\"ab\",5)", "C: ab  "},
        Case{"PADL(\"abcdef\",3)", "C:abc"}, Case{"PADL(12,5)", "C:   12"},
        Case{"PADR(BORN,12)", "C:15-01-1980  "}, Case{"CHR(65)", "C:A"}, Case{"CHR(321)", "C:A"},
        Case{"ASC(\"A\")", "N:65"}, Case{"ASC(\"\")", "N:0"}, Case{"TRANSFORM(\"abc\",\"@!\")", "C:ABC"},
        Case{"TRANSFORM(\"abcd\",\"!X-X\")", "C:Ab-c"}, Case{"TRANSFORM(1234.5,\"9,999.99\")", "C:1,234.50"},
        Case{"TRANSFORM(5,\"9,999\")", "C:    5"}, Case{"TRANSFORM(-5,\"999\")", "C: -5"},
        Case{"TRANSFORM(12345,\"999\")", "C:***"}, Case{"TRANSFORM(-123,\"999\")", "C:***"},
        Case{"TRANSFORM(AMOUNT,\"\")", "C:   12.50"}, Case{"TRANSFORM(0,\"@Z 999\")", "C:   "},
        Case{"TRANSFORM(-5,\"@( 999\")", "C:(5)"}, Case{"TRANSFORM(7,\"@B 999\")", "C:7  "},
        Case{"TRANSFORM(3.5,\"**9.99\")", "C:**3.50"}, Case{"TRANSFORM(BORN,\"@D\")", "C:15-01-1980"},
        Case{"TRANSFORM(.T.,\"Y\")", "C:Y"}, Case{"TRANSFORM(.F.,\"\")", "C:F"}));

// STR of a bare whole number is ten wide. Given only a width, STR rounds to a whole number
// (3.14159 gives 3). Overflow gives stars, and -0.001 at two places prints without a minus.
// STRZERO puts the sign before its zeros. INT truncates toward zero. ROUND takes .5 away from
// zero, reads negative places as tens, and gets 2.675 to 2.68 despite its binary form. MAX and MIN
// also compare texts and dates, and a real date beats an empty one.
INSTANTIATE_TEST_SUITE_P(
    NumberFunctions, ExprCases,
    ::testing::Values(Case{"STR(12.5,6,2)", "C: 12.50"}, Case{"STR(3.14159,5)", "C:    3"},
                      Case{"STR(AMOUNT)", "C:   12.50"}, Case{"STR(7)", "C:         7"},
                      Case{"STR(123456,3)", "C:***"}, Case{"STR(-0.001,5,2)", "C: 0.00"},
                      Case{"VAL(\"12.50\")", "N:12.5"}, Case{"VAL(\"  -7x\")", "N:-7"},
                      Case{"VAL(\"abc\")", "N:0"}, Case{"STR(VAL(\"1.50\"))", "C:         1.50"},
                      Case{"STRZERO(5,4)", "C:0005"}, Case{"STRZERO(-5,4)", "C:-005"},
                      Case{"STRZERO(1.5,6,2)", "C:001.50"}, Case{"ABS(-3)", "N:3"}, Case{"INT(-3.7)", "N:-3"},
                      Case{"INT(3.7)", "N:3"}, Case{"ROUND(2.675,2)", "N:2.68"},
                      Case{"ROUND(-2.5,0)", "N:-3"}, Case{"ROUND(1234,-2)", "N:1200"},
                      Case{"MAX(1,2)", "N:2"}, Case{"MIN(\"b\",\"a\")", "C:a"},
                      Case{"MAX(BORN,CTOD(\"\"))", "D:19800115"}, Case{"STR(YEAR(BORN),4)", "C:1980"}));

// Under the default day-month-year format, CTOD turns an impossible date such as 31 February, or
// empty text, into the empty date. DOW counts Sunday as 1, so Wednesday 31 January 2024 gives 4.
// IIF branches may differ in type. EMPTY is true for blanks, zero, the empty date and .F.. People
// holds three records, and record 1 is not deleted.
INSTANTIATE_TEST_SUITE_P(
    DateAndRecordFunctions, ExprCases,
    ::testing::Values(Case{"DTOS(BORN)", "C:19800115"}, Case{"DTOC(BORN)", "C:15-01-1980"},
                      Case{"CTOD(\"31-01-2024\")", "D:20240131"}, Case{"CTOD(\"31-02-2024\")", "D:        "},
                      Case{"CTOD(\"\")", "D:        "}, Case{"YEAR(BORN)", "N:1980"},
                      Case{"MONTH(BORN)", "N:1"}, Case{"DAY(BORN)", "N:15"},
                      Case{"DOW(CTOD(\"31-01-2024\"))", "N:4"}, Case{"CMONTH(BORN)", "C:January"},
                      Case{"CDOW(CTOD(\"31-01-2024\"))", "C:Wednesday"}, Case{"YEAR(DATE())>2000", "L:T"},
                      Case{"IIF(PAID,\"yes\",\"no\")", "C:yes"}, Case{"IIF(.F.,1,2)", "N:2"},
                      Case{"IIF(.T.,1,UPPER(\"x\"))", "N:1"}, Case{"EMPTY(\"  \")", "L:T"},
                      Case{"EMPTY(NAME)", "L:F"}, Case{"EMPTY(0)", "L:T"}, Case{"EMPTY(CTOD(\"\"))", "L:T"},
                      Case{"EMPTY(.F.)", "L:T"}, Case{"DELETED()", "L:F"}, Case{"RECNO()", "N:1"},
                      Case{"RECCOUNT()", "N:3"}, Case{"LASTREC()", "N:3"}));

// A function name may be cut to its first four letters or any longer prefix (SUBS, UPPE, RECC,
// TRANSF). Three letters such as UPP are unknown, and so is anything that runs past the full name,
// such as UPPERCASE.
INSTANTIATE_TEST_SUITE_P(
    Abbreviations, ExprCases,
    ::testing::Values(Case{"SUBS(\"ABC\",2)", "C:BC"}, Case{"allt(\" a \")", "C:a"},
                      Case{"UPPE(\"a\")", "C:A"}, Case{"REPL(\"x\",2)", "C:xx"}, Case{"TRAN(1,\"9\")", "C:1"},
                      Case{"RECC()", "N:3"}, Case{"DELE()", "L:F"}, Case{"STRZ(1,2)", "C:01"},
                      Case{"TRANSF(1,\"9\")", "C:1"},
                      Case{"UPP(\"a\")", "compile error: unknown function UPP"},
                      Case{"UPPERCASE(\"a\")", "compile error: unknown function UPPERCASE"}));

// Fields are read each time the evaluator runs, not when it is compiled, so one compiled key
// follows GoTo across records.
TEST(Expr, EvaluatesTheCurrentRecordEachTime) {
  MemoryRecord people = MemoryRecord::People();
  Result<Evaluator> key = Compile(people, "{|| UPPER(NAME) + STR(AMOUNT, 8, 2)}");
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(Show(key->Evaluate(people)), "C:SMITH        12.50");
  people.GoTo(2);
  EXPECT_EQ(Show(key->Evaluate(people)), "C:ADAMS        -3.00");
  people.GoTo(3);
  EXPECT_EQ(Show(key->Evaluate(people)), "C:JONES         0.00");
  // Record 2 is the deleted one, as the L:T below shows.
  Result<Evaluator> deleted = Compile(people, "DELETED() .AND. RECNO() = 2");
  people.GoTo(2);
  EXPECT_EQ(Show(deleted->Evaluate(people)), "L:T");
  // text() gives the block's body without {|| and }, keeping the leading blank.
  EXPECT_EQ(key->text(), " UPPER(NAME) + STR(AMOUNT, 8, 2)");
}

// A field's digits reach STR(), TRANSFORM(), comparisons with literals and
// MAX() exactly; arithmetic may round as binary numbers do.
TEST(Expr, FieldNumbersAreReadComparedAndShownExactly) {
  // 9999999999999997 is odd and above 2^53, so a double cannot hold it. The cases show that field
  // reads, STR, TRANSFORM, comparisons with literals, MAX and ABS keep every digit. SHARE keeps
  // all eighteen decimals the same way.
  const Value big = Value::Numeric(*Decimal::Parse("9999999999999997"), 20, 0);
  const Value share = Value::Numeric(*Decimal::Parse("0.307856815564430900"), 20, 18);
  // A one-record table whose two numeric fields are twenty wide, one with no decimals and one with
  // eighteen. GoTo(1) positions it before the cases run.
  MemoryRecord table({{"BIG", 'N', 20, 0}, {"SHARE", 'N', 20, 18}}, {{big, share}});
  table.GoTo(1);
  const Case cases[] = {
      {"STR(BIG, 20)", "C:    9999999999999997"},
      {"STR(SHARE, 20, 18)", "C:0.307856815564430900"},
      {"TRANSFORM(BIG, \"@9\")", "C:    9999999999999997"},
      {"BIG = 9999999999999997", "L:T"},
      {"BIG = 9999999999999996", "L:F"},
      {"BIG > 9999999999999996", "L:T"},
      {"SHARE = 0.3078568155644309", "L:T"},
      {"SHARE < 0.307856815564430901", "L:T"},
      {"-BIG < -9999999999999996", "L:T"},
      {"STR(MAX(BIG, 9999999999999996), 20)", "C:    9999999999999997"},
      {"STR(ABS(-BIG), 20)", "C:    9999999999999997"},
  };
  // ASSERT stops at the first case that does not compile, since evaluating a failed Result would
  // be meaningless.
  for (const Case& c : cases) {
    Result<Evaluator> e = Compile(table, c.text);
    ASSERT_TRUE(e.ok()) << c.text;
    EXPECT_EQ(Show(e->Evaluate(table)), c.expected) << c.text;
  }
}

// reads() counts field reads on the record. An unchanged count after evaluation shows that NAME
// was never read once the left side was .F..
TEST(Expr, ShortCircuitSkipsTheRightSide) {
  MemoryRecord people = MemoryRecord::People();
  Result<Evaluator> e = Compile(people, ".F. .AND. NAME = \"X\"");
  ASSERT_TRUE(e.ok());
  int before = people.reads();
  EXPECT_EQ(Show(e->Evaluate(people)), "L:F");
  EXPECT_EQ(people.reads(), before);
}

// The date format comes in at compile time through ExprSettings. With two-digit years, DTOC prints
// 80, and CTOD reads 49 as 2049 but 50 as 1950, as the expected text shows.
TEST(Expr, DateFormatIsASetting) {
  MemoryRecord people = MemoryRecord::People();
  ExprSettings two_digit;
  two_digit.date_format = "dd-mm-yy";
  Result<Evaluator> e =
      Compile(people, "DTOC(BORN) + \"|\" + DTOS(CTOD(\"05-06-49\")) + DTOS(CTOD(\"05-06-50\"))", two_digit);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(Show(e->Evaluate(people)), "C:15-01-80|2049060519500605");
}

// static_type is '?' because the result type is unknown until the expression runs. On record 1,
// PAID is true and 1+1 gives 2. On record 2, PAID is false and "x"+1 fails, so Evaluate gives
// undefined and TryEvaluate a status whose message mentions the + operator.
TEST(Expr, RunTimeErrorGivesUndefinedAndAReason) {
  MemoryRecord people = MemoryRecord::People();
  // The IIF branch types differ, so only running tells.
  Result<Evaluator> e = Compile(people, "IIF(PAID, 1, \"x\") + 1");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e->static_type(), '?');
  EXPECT_EQ(Show(e->Evaluate(people)), "N:2");
  people.GoTo(2);
  EXPECT_EQ(e->Evaluate(people).type, ValueType::kUndefined);
  EXPECT_FALSE(e->TryEvaluate(people).ok());
  EXPECT_NE(e->TryEvaluate(people).status().message().find('+'), std::string::npos);
}

// Record 4 is one past People's three records, the end position. Reading there gives each field's
// blank value, not an error.
TEST(Expr, EndPositionSeesBlankFields) {
  MemoryRecord people = MemoryRecord::People();
  people.GoTo(4);
  EXPECT_EQ(EvalOn(people, "EMPTY(NAME) .AND. EMPTY(AMOUNT) .AND. EMPTY(BORN)"), "L:T");
}

// Text results are capped at 65535 characters. One more, whether from a single call or a
// concatenation of two 40000-character texts, is a run error. rfind(…, 0) == 0 checks only the
// message prefix. A huge SUBSTR length is clipped to what remains: 2 characters of "abc" from
// position 2.
TEST(Expr, TextsCannotGrowWithoutBound) {
  MemoryRecord people = MemoryRecord::People();
  EXPECT_EQ(EvalOn(people, "LEN(SPACE(65535))"), "N:65535");
  EXPECT_EQ(EvalOn(people, "SPACE(65536)").rfind("run error", 0), 0u);
  EXPECT_EQ(EvalOn(people, "REPLICATE(\"ab\", 1000000000)").rfind("run error", 0), 0u);
  EXPECT_EQ(EvalOn(people, "PADL(\"a\", 1000000000)").rfind("run error", 0), 0u);
  EXPECT_EQ(EvalOn(people, "SPACE(40000)+SPACE(40000)").rfind("run error", 0), 0u);
  EXPECT_EQ(EvalOn(people, "LEN(SUBSTR(\"abc\", 2, 99999999999999999999))"), "N:2");
}

// IsConstantTrue holds only for a constant logical true. Compiling the literal .T. counts as
// constant. A field reference does not, even though PAID is true on record 1.
TEST(Expr, ConstantEvaluator) {
  MemoryRecord people = MemoryRecord::People();
  Evaluator always = Evaluator::Constant(Value::Logical(true));
  EXPECT_TRUE(always.IsConstantTrue());
  EXPECT_EQ(Show(always.Evaluate(people)), "L:T");
  EXPECT_FALSE(Evaluator::Constant(Value::Logical(false)).IsConstantTrue());
  EXPECT_TRUE(Compile(people, ".T.")->IsConstantTrue());
  EXPECT_FALSE(Compile(people, "PAID")->IsConstantTrue());
}

// An expression and the type letter TypeOf must give for it, which may be U or UE.
struct TypeCase {
  const char* text;
  const char* type;
};

class TypeOfCases : public ::testing::TestWithParam<TypeCase> {};

// The cases show that TypeOf evaluates on the current record (record 1). IIF(PAID, 1, "x") + 1
// gives N there, while the .NOT. PAID form fails at run time and gives UE.
TEST_P(TypeOfCases, AnswersTheTypeLetter) {
  MemoryRecord people = MemoryRecord::People();
  EXPECT_EQ(TypeOf(people, GetParam().text), GetParam().type) << GetParam().text;
}

// U marks unknown names, functions or aliases, and it wins over a later type clash (UPPER(NOSUCH)
// + NAME). UE marks syntax errors, known type mismatches, run failures, empty text, macros (&),
// assignment (:=), blocks with parameters, and over-long results such as SPACE(70000). A syntax
// error gives UE even beside an unknown name (NOSUCH + ().
INSTANTIATE_TEST_SUITE_P(
    All, TypeOfCases,
    ::testing::Values(
        TypeCase{"NAME", "C"}, TypeCase{"AMOUNT", "N"}, TypeCase{"BORN", "D"}, TypeCase{"PAID", "L"},
        TypeCase{"NOTES", "M"}, TypeCase{"UPPER(NOTES)", "C"}, TypeCase{"STR(AMOUNT,8,2)+NAME", "C"},
        TypeCase{"{|| NAME }", "C"}, TypeCase{"AMOUNT > 0 .AND. PAID", "L"}, TypeCase{"nosuch", "U"},
        TypeCase{"NOSUCH + 1", "U"}, TypeCase{"NOSUCH +", "UE"}, TypeCase{"FOO(1,", "UE"},
        TypeCase{"UPPER(NOSUCH) + NAME", "U"}, TypeCase{"NOSUCH + (", "UE"}, TypeCase{"FOO(1)", "U"},
        TypeCase{"OTHER->NAME", "U"}, TypeCase{"NAME +", "UE"}, TypeCase{"NAME + 1", "UE"},
        TypeCase{"UPPER(AMOUNT)", "UE"}, TypeCase{"SUBSTR(NAME)", "UE"}, TypeCase{"", "UE"},
        TypeCase{"   ", "UE"}, TypeCase{"\"open", "UE"}, TypeCase{"NAME)", "UE"}, TypeCase{"(NAME", "UE"},
        TypeCase{"&NAME", "UE"}, TypeCase{"NAME := 1", "UE"}, TypeCase{"NAME = 1", "UE"},
        TypeCase{"1 .AND. .T.", "UE"}, TypeCase{"{|x| x}", "UE"}, TypeCase{"{|| NAME", "UE"},
        TypeCase{"IIF(PAID, 1, \"x\") + 1", "N"}, TypeCase{"IIF(.NOT. PAID, 1, \"x\") + 1", "UE"},
        TypeCase{"SPACE(70000)", "UE"}, TypeCase{"1.", "UE"}, TypeCase{"..", "UE"}, TypeCase{".X.", "UE"},
        TypeCase{"AMOUNT.AND.", "UE"}, TypeCase{"1 2", "UE"}, TypeCase{"MAX(1, \"a\")", "UE"}));

// Nesting is refused with UE rather than exhausting the stack. This holds for 100000 parentheses,
// a 100000-term + chain, 100000 unary minuses or 5000 nested calls, while fifty levels still give
// C.
TEST(Expr, DeepNestingIsRefusedNotFatal) {
  MemoryRecord people = MemoryRecord::People();
  std::string nested = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(TypeOf(people, nested), "UE");
  std::string chain = "1" + std::string();
  for (int i = 0; i < 100000; ++i) chain += "+1";
  EXPECT_EQ(TypeOf(people, chain), "UE");
  std::string negations(100000, '-');
  EXPECT_EQ(TypeOf(people, negations + "1"), "UE");
  std::string calls;
  for (int i = 0; i < 5000; ++i) calls += "UPPER(";
  calls += "NAME" + std::string(5000, ')');
  EXPECT_EQ(TypeOf(people, calls), "UE");
  // Reasonable depth is fine.
  std::string fine = std::string(50, '(') + "NAME" + std::string(50, ')');
  EXPECT_EQ(TypeOf(people, fine), "C");
}

// Syntax errors are kInvalidArgument with a 1-based column: in "NAME + * 2" the * stands at column
// 8. Unknown names are kNotFound and name the unknown word.
TEST(Expr, ErrorsSayWhere) {
  MemoryRecord people = MemoryRecord::People();
  Result<Evaluator> e = Compile(people, "NAME + * 2");
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.status().code(), Status::Code::kInvalidArgument);
  EXPECT_NE(e.status().message().find("column 8"), std::string::npos) << e.status().message();
  Result<Evaluator> unknown = Compile(people, "NAME + SURNAME");
  EXPECT_EQ(unknown.status().code(), Status::Code::kNotFound);
  EXPECT_NE(unknown.status().message().find("SURNAME"), std::string::npos);
}

// A name longer than ten characters matches the field named by its first ten, so CUSTOMERNAME
// finds CUSTOMERNA.
TEST(Expr, LongFieldNamesMeanTheirFirstTen) {
  MemoryRecord wide({{"CUSTOMERNA", 'C', 5, 0}}, {{Value::Character("ACME ")}});
  EXPECT_EQ(EvalOn(wide, "CUSTOMERNAME"), "C:ACME ");
}

// The field type letter T, for which the language has no value type, reads as character text, both
// alone and as a function argument.
TEST(Expr, ForeignFieldTypesReadAsText) {
  MemoryRecord odd({{"STAMP", 'T', 8, 0}}, {{Value::Character("12345678")}});
  EXPECT_EQ(TypeOf(odd, "STAMP"), "C");
  EXPECT_EQ(TypeOf(odd, "LEFT(STAMP, 2)"), "C");
}

// ---- NTX key text ---------------------------------------------------------------

TEST(NtxKeyText, EncodesEachType) {
  // NtxKeyText(value, width, decimals): numbers are zero-padded to the width at the given
  // decimals, too large ones fill with stars, and negatives use other characters. Text and memo
  // are cut or blank-padded to the width. Dates give eight digits or blanks, logicals T or F, and
  // undefined all blanks.
  EXPECT_EQ(NtxKeyText(Value::Numeric(12.5), 8, 2), "00012.50");
  EXPECT_EQ(NtxKeyText(Value::Numeric(0), 8, 2), "00000.00");
  EXPECT_EQ(NtxKeyText(Value::Numeric(-3), 8, 2), ",,,,).,,");
  EXPECT_EQ(NtxKeyText(Value::Numeric(-12.5), 8, 2), ",,,+*.',");
  EXPECT_EQ(NtxKeyText(Value::Numeric(123456789), 8, 2), "********");
  EXPECT_EQ(NtxKeyText(Value::Numeric(42), 5, 0), "00042");
  EXPECT_EQ(NtxKeyText(Value::Character("AB"), 4, 0), "AB  ");
  EXPECT_EQ(NtxKeyText(Value::Character("ABCDEF"), 4, 0), "ABCD");
  EXPECT_EQ(NtxKeyText(Value::Memo("AB"), 3, 0), "AB ");
  EXPECT_EQ(NtxKeyText(Value::OfDate(*Date::FromYmd(2024, 1, 31)), 8, 0), "20240131");
  EXPECT_EQ(NtxKeyText(Value::OfDate(Date()), 8, 0), "        ");
  EXPECT_EQ(NtxKeyText(Value::Logical(true), 1, 0), "T");
  EXPECT_EQ(NtxKeyText(Value::Logical(false), 1, 0), "F");
  EXPECT_EQ(NtxKeyText(Value::Undefined(), 3, 0), "   ");
}

// Over numbers from -250 to 250 in steps of 7/8, plus -0.004, which rounds to zero, the key texts
// must compare exactly as the values rounded to two decimals do, for both order and equality.
TEST(NtxKeyText, ByteOrderIsNumericOrder) {
  std::vector<double> numbers;
  for (int i = -2000; i <= 2000; i += 7) numbers.push_back(i / 8.0);
  numbers.push_back(-0.004);  // rounds to zero at two decimals
  for (size_t i = 1; i < numbers.size(); ++i) {
    // j steps by 13 to sample earlier numbers rather than every pair, keeping the double loop
    // short.
    for (size_t j = 0; j < i; j += 13) {
      std::string a = NtxKeyText(Value::Numeric(numbers[j]), 10, 2);
      std::string b = NtxKeyText(Value::Numeric(numbers[i]), 10, 2);
      double x = std::round(numbers[j] * 100), y = std::round(numbers[i] * 100);
      EXPECT_EQ(x < y, a < b) << numbers[j] << " " << numbers[i];
      EXPECT_EQ(x == y, a == b) << numbers[j] << " " << numbers[i];
    }
  }
}

}  // namespace
}  // namespace quillon
