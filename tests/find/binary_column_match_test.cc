// The search (F7) on the binary types of later table versions: the text is
// sought in the value a cell shows, never in the stored bytes, which may
// hold the text's letters by chance (an integer 0x41424344 is "DCBA") or a
// picture's control bytes.
#include <gtest/gtest.h>

#include "find/column_match.h"

namespace quillon {
namespace {

TEST(BinaryColumnMatchTest, TheValueShownIsSearchedNotTheBytes) {
  struct Case {
    std::string what;
    FieldType type;
    char value_type;  // the type letter of the field's values
    std::string stored;
    std::string text;
    bool found;
  };
  const std::string date_time("`\x85%\x00\xa8\xfb\x87\x01", 8);  // 2020-05-06 07:08:09
  const std::vector<Case> cases = {
      {"integer, its digits", FieldType::kInteger, 'N', std::string("\x2a\0\0\0", 4), "42", true},
      {"integer, other digits", FieldType::kInteger, 'N', std::string("\x2a\0\0\0", 4), "43", false},
      {"integer whose bytes are letters", FieldType::kInteger, 'N', "DCBA", "DCBA", false},
      {"integer whose bytes are letters, its value", FieldType::kInteger, 'N', "DCBA", "1094861636", true},
      {"date-time, its text", FieldType::kDateTime, 'C', date_time, "05-06 07:08", true},
      {"date-time, other text", FieldType::kDateTime, 'C', date_time, "2021", false},
      {"picture, its bytes", FieldType::kBinary, 'C', "\x1b[2J", "[2J", false},
      {"picture, its marker", FieldType::kBinary, 'C', "\x1b[2J", "general", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldInfo field{"F", c.type, static_cast<int>(c.stored.size()), 0, 1};
    ColumnMatch match(field, c.value_type, c.text, CodePage{437}, "dd-mm-yyyy");
    EXPECT_EQ(match.Matches(" " + c.stored), c.found);
  }
}

}  // namespace
}  // namespace quillon
