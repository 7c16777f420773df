// What the filter form offers and what a value of the values list sets:
// the condition for a field's stored bytes; and the values list's tally.
#include <gtest/gtest.h>

#include "find/column_values.h"
#include "find/filter_condition.h"

namespace quillon {
namespace {

// Each case gives the condition text built from a field's stored bytes: a character value drops
// its trailing blanks but keeps leading ones, and is quoted with double quotes, single quotes when
// it holds a double quote, or brackets when it holds both; all-blank bytes give EMPTY(name); a
// date is compared through DTOS whichever match is chosen; the logical bytes T and y give the bare
// name, while F and ? give .NOT. name; a memo field gives an empty condition.
TEST(FilterConditionTest, EachTypeComparesAsItsValues) {
  const struct {
    std::string name;
    char type;
    std::string bytes;
    ValueMatch match;
    std::string expected;
  } cases[] = {
      {"CITY", 'C', "Zurich    ", ValueMatch::kStartsWith, "CITY = \"Zurich\""},
      {"CITY", 'C', "Zurich    ", ValueMatch::kExactly, "TRIM(CITY) == \"Zurich\""},
      {"CITY", 'C', " lead     ", ValueMatch::kExactly, "TRIM(CITY) == \" lead\""},
      {"CITY", 'C', "say \"hi\"  ", ValueMatch::kExactly, "TRIM(CITY) == 'say \"hi\"'"},
      {"CITY", 'C', "\"it's\"    ", ValueMatch::kStartsWith, "CITY = [\"it's\"]"},
      {"CITY", 'C', "          ", ValueMatch::kStartsWith, "EMPTY(CITY)"},
      {"AMOUNT", 'N', "  -12.50", ValueMatch::kExactly, "AMOUNT = -12.50"},
      {"AMOUNT", 'N', "        ", ValueMatch::kExactly, "EMPTY(AMOUNT)"},
      {"DUE", 'D', "20240131", ValueMatch::kStartsWith, "DTOS(DUE) == \"20240131\""},
      {"DUE", 'D', "        ", ValueMatch::kExactly, "EMPTY(DUE)"},
      {"PAID", 'L', "T", ValueMatch::kExactly, "PAID"},
      {"PAID", 'L', "y", ValueMatch::kExactly, "PAID"},
      {"PAID", 'L', "F", ValueMatch::kExactly, ".NOT. PAID"},
      {"PAID", 'L', "?", ValueMatch::kExactly, ".NOT. PAID"},
      {"NOTES", 'M', "         1", ValueMatch::kExactly, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConditionFor(c.name, FieldTypeOfLetter(c.type), c.bytes, c.match), c.expected) << c.bytes;
}

// Counts here are b 3, a 2, c 1 and d 1, so the tie between c and d is settled by byte order, c
// before d.
TEST(ValueTallyTest, MostFrequentFirstThenInByteOrder) {
  ValueTally tally;
  for (const char* value : {"b", "a", "c", "b", "a", "b", "d"}) tally.Add(value);
  const std::vector<std::pair<std::string, uint64_t>> expected = {{"b", 3}, {"a", 2}, {"c", 1}, {"d", 1}};
  EXPECT_EQ(tally.MostFrequent(), expected);
  EXPECT_EQ(tally.others(), 0u);
}

// With a limit of 2, a and b take the two places and keep counting to 2 each; every later
// occurrence of a new value (c, d, then c again) adds to others, giving 3.
TEST(ValueTallyTest, ValuesPastTheLimitAreCountedAsOthers) {
  ValueTally tally(2);
  for (const char* value : {"a", "b", "c", "a", "d", "b", "c"}) tally.Add(value);
  const std::vector<std::pair<std::string, uint64_t>> expected = {{"a", 2}, {"b", 2}};
  EXPECT_EQ(tally.MostFrequent(), expected);
  EXPECT_EQ(tally.others(), 3u);
}

}  // namespace
}  // namespace quillon
