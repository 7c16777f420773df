// Text lines planned from a record layout and written from plain record
// bytes: field order, merged runs, repairs in place, delimiters, and the
// room a line takes.
#include "platform/engine/line_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// The record layout of every case: the deletion mark, then these fields.
std::vector<FieldInfo> Layout() {
  std::vector<FieldInfo> fields = {{"NAME", FieldType::kCharacter, 5, 0, 0},
                                   {"AMOUNT", FieldType::kNumeric, 7, 2, 0},
                                   {"DUE", FieldType::kDate, 8, 0, 0},
                                   {"OK", FieldType::kLogical, 1, 0, 0},
                                   {"CODE", FieldType::kCharacter, 3, 0, 0}};
  int offset = 1;
  for (FieldInfo& f : fields) {
    f.offset = offset;
    offset += f.length;
  }
  return fields;
}

// The chosen fields of the layout, by position (0 = NAME).
std::vector<FieldInfo> Pick(const std::vector<int>& positions) {
  std::vector<FieldInfo> all = Layout(), chosen;
  for (int p : positions) chosen.push_back(all[static_cast<size_t>(p)]);
  return chosen;
}

// The line of one record, given as its fields' bytes.
std::string LineOf(const LinePlan& plan, const std::string& fields_bytes) {
  std::string record = " " + fields_bytes + std::string(LinePlan::kSlack, '~');
  std::string room(plan.room(), '#');
  char* end = plan.Write(room.data(), std::string_view(record).substr(0, record.size() - LinePlan::kSlack));
  size_t length = static_cast<size_t>(end - room.data());
  EXPECT_LE(length + LinePlan::kSlack, plan.room());
  return room.substr(0, length);
}

struct LineCase {
  const char* what;
  std::vector<int> fields;
  LineKind kind;
  char delimiter;
  std::string record;  // NAME(5) AMOUNT(7) DUE(8) OK(1) CODE(3)
  std::string line;
};

TEST(LinePlan, LinesFromStoredBytes) {
  const std::string sound = "Ann    12.5020240131TAB ";
  const std::string odd = "     1234.5 00000000?x  ";
  const LineCase cases[] = {
      {"SDF as stored", {0, 1, 2, 3, 4}, LineKind::kSdf, '"', sound, "Ann    12.5020240131TAB \r\n"},
      {"SDF repaired in place", {0, 1, 2, 3, 4}, LineKind::kSdf, '"', odd, "     1234.50        Fx  \r\n"},
      {"SDF in another order", {4, 3, 2, 1, 0}, LineKind::kSdf, '"', odd, "x  F        1234.50     \r\n"},
      {"SDF with a gap", {0, 2, 4}, LineKind::kSdf, '"', sound, "Ann  20240131AB \r\n"},
      {"delimited as stored",
       {0, 1, 2, 3, 4},
       LineKind::kDelimited,
       '"',
       sound,
       "\"Ann\",12.50,20240131,T,\"AB\"\r\n"},
      {"delimited re-made", {0, 1, 2, 3, 4}, LineKind::kDelimited, '"', odd, "\"\",1234.50,,F,\"x\"\r\n"},
      {"delimited by another character", {4, 0}, LineKind::kDelimited, '|', sound, "|AB|,|Ann|\r\n"},
      {"one field", {3}, LineKind::kDelimited, '"', "x       0.00        y   ", "T\r\n"},
      // A number goes out as the text its cell shows.
      {"SDF leading zeros", {1}, LineKind::kSdf, '"', "Ann  0012.5020240131TAB ", "  12.50\r\n"},
      {"delimited leading zeros", {1}, LineKind::kDelimited, '"', "Ann  0012.5020240131TAB ", "12.50\r\n"},
      {"SDF negative zero", {0, 1}, LineKind::kSdf, '"', "Ann    -0.0020240131TAB ", "Ann     0.00\r\n"},
      {"delimited negative zero", {1}, LineKind::kDelimited, '"', "Ann    -0.0020240131TAB ", "0.00\r\n"},
      {"SDF fewer decimals than declared",
       {0, 1},
       LineKind::kSdf,
       '"',
       "Ann  -1234.520240131TAB ",
       "Ann  -1234.5\r\n"},
      {"delimited fewer decimals than declared",
       {1},
       LineKind::kDelimited,
       '"',
       "Ann  -1234.520240131TAB ",
       "-1234.5\r\n"},
      {"delimited asterisks", {1}, LineKind::kDelimited, '"', "Ann  *******20240131TAB ", "*******\r\n"},
  };
  for (const LineCase& c : cases) {
    ASSERT_EQ(c.record.size(), 24u) << c.what;
    LinePlan plan(Pick(c.fields), c.kind, c.delimiter);
    EXPECT_EQ(LineOf(plan, c.record), c.line) << c.what;
  }
}

TEST(LinePlan, OneLineAfterAnotherKeepsNoTraceOfTheFirst) {
  LinePlan plan(Pick({0, 1, 2, 3, 4}), LineKind::kSdf, '"');
  EXPECT_EQ(LineOf(plan, "     1234.5 00000000?x  "), "     1234.50        Fx  \r\n");
  EXPECT_EQ(LineOf(plan, "Bo     -3.0019991231yZZZ"), "Bo     -3.0019991231TZZZ\r\n");
}

TEST(LinePlan, SdfFieldsSideBySideInTheRecordAreOneCopy) {
  struct StepCase {
    std::vector<int> fields;
    LineKind kind;
    size_t steps;
  };
  const StepCase cases[] = {
      {{0, 1, 2, 3, 4}, LineKind::kSdf, 1},        // the whole record
      {{1, 2}, LineKind::kSdf, 1},                 // adjacent, both repaired in place
      {{0, 2, 4}, LineKind::kSdf, 3},              // gaps between them
      {{4, 3, 2, 1, 0}, LineKind::kSdf, 5},        // the record's order reversed
      {{0, 1, 2, 3, 4}, LineKind::kDelimited, 5},  // every field separated
  };
  for (const StepCase& c : cases) {
    LinePlan plan(Pick(c.fields), c.kind, '"');
    EXPECT_EQ(plan.step_count(), c.steps) << c.fields.size() << " fields";
  }
}

// LineOf checks that each line and the slack fit the plan's room.
TEST(LinePlan, RoomHoldsTheLongestLine) {
  LinePlan delimited(Pick({0, 1, 2, 3, 4}), LineKind::kDelimited, '"');
  EXPECT_EQ(LineOf(delimited, "ABCDE-123.4520240131TXYZ"), "\"ABCDE\",-123.45,20240131,T,\"XYZ\"\r\n");
  // A number stored without room for its decimals keeps the width, as stored.
  EXPECT_EQ(LineOf(delimited, "ABCDE1234567YYYYMMDDTXYZ"), "\"ABCDE\",1234567,,T,\"XYZ\"\r\n");
  LinePlan sdf(Pick({0, 1, 2, 3, 4}), LineKind::kSdf, '"');
  EXPECT_EQ(sdf.room(), 24 + 2 + LinePlan::kSlack);
}

// Damaged descriptors and binary numbers at their widest: the text may be
// wider than the stored bytes, and the line still fits its room.
TEST(LinePlan, WideTextsFitTheRoom) {
  // Decimals as many as the width, or more: the number is cut to the width.
  std::vector<FieldInfo> numbers = {{"NONE", FieldType::kNumeric, 0, 36, 1},
                                    {"TWO", FieldType::kNumeric, 2, 9, 1}};
  const LinePlan cut(numbers, LineKind::kDelimited, '"');
  EXPECT_EQ(LineOf(cut, "7 "), ",7\r\n");
  // Doubles whose shortest text (24 characters) is wider than they are shown.
  std::vector<FieldInfo> doubles;
  for (int i = 0; i < 4; ++i) doubles.push_back({"D", FieldType::kDouble, 8, 0, 1 + 8 * i});
  const std::string lowest = "\xff\xff\xff\xff\xff\xff\xef\xff";  // -1.7976931348623157e308
  std::string record;
  for (int i = 0; i < 4; ++i) record += lowest;
  for (LineKind kind : {LineKind::kDelimited, LineKind::kSdf}) {
    const LinePlan plan(doubles, kind, '"');
    const std::string line = LineOf(plan, record);
    EXPECT_EQ(line.find("-1.7976931348623157e+308"), kind == LineKind::kSdf ? std::string::npos : 0u) << line;
  }
}

}  // namespace
}  // namespace quillon
