// Numbers keep every digit from the file to the screen and from the typed
// text back to the file, at every width and number of decimals a numeric
// field can have; stored text that is no value is shown as it is.
#include <gtest/gtest.h>

#include <filesystem>

#include "info/record_view.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/expr/key_text.h"
#include "platform/engine/ntx/create_index.h"
#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::Station;

// The file without its last-update date (bytes 1 to 3), which every write
// sets to today.
std::string WithoutUpdateDate(std::string bytes) {
  if (bytes.size() > 4) bytes.replace(1, 3, "...");
  return bytes;
}

struct NumberCase {
  int width, decimals;
  std::string typed;   // as the user types it
  std::string stored;  // the field's bytes
};

std::string RightAligned(const std::string& text, int width) {
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// For each width 1..20 and each number of decimals the width allows (up to
// 18), the widest positive number and a negative one, all places used.
std::vector<NumberCase> EveryFieldShape() {
  const std::string whole = "98765432109876543210", fraction = "123456789012345678";
  std::vector<NumberCase> cases;
  for (int width = 1; width <= 20; ++width) {
    for (int decimals = 0; decimals <= std::min(18, width - 2) || decimals == 0; ++decimals) {
      const int whole_places = decimals > 0 ? width - decimals - 1 : width;
      const std::string tail = decimals > 0 ? "." + fraction.substr(0, static_cast<size_t>(decimals)) : "";
      const std::string positive = whole.substr(0, static_cast<size_t>(whole_places)) + tail;
      cases.push_back({width, decimals, positive, positive});
      if (whole_places >= 2) {
        const std::string negative = "-" + whole.substr(0, static_cast<size_t>(whole_places - 1)) + tail;
        cases.push_back({width, decimals, negative, negative});
      }
      if (decimals == 0 && width < 2) break;
    }
  }
  // The numbers of the report, and short ones that the field pads.
  cases.push_back({16, 0, "9999999999999997", "9999999999999997"});
  cases.push_back({19, 4, "12345678901234.5678", "12345678901234.5678"});
  cases.push_back({19, 4, "99999999999999.9999", "99999999999999.9999"});
  cases.push_back({20, 0, "12345678901234567890", "12345678901234567890"});
  cases.push_back({20, 18, "0.307856815564430900", "0.307856815564430900"});
  cases.push_back({19, 17, "1.7886172706304900", "1.78861727063049000"});
  cases.push_back({12, 3, "15020.6", "15020.600"});
  cases.push_back({20, 2, "-1", "-1.00"});
  return cases;
}

class ExactNumbersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/t.dbf";
  }
  std::string dir_, path_;
};

TEST_F(ExactNumbersTest, EveryWidthAndDecimalsReadShownAndRetypedDigitForDigit) {
  const std::vector<NumberCase> cases = EveryFieldShape();
  ASSERT_GT(cases.size(), 300u);
  for (const NumberCase& c : cases) {
    const std::string stored = RightAligned(c.stored, c.width);
    const std::string label =
        "N(" + std::to_string(c.width) + "," + std::to_string(c.decimals) + ") " + c.typed;
    testing::WriteTestTable(path_, {{"N", 'N', c.width, c.decimals}}, {{{stored}}});
    const std::string original = testing::ReadFile(path_);
    {
      auto table = Table::Open(path_);
      ASSERT_TRUE(table.ok()) << label;
      const Value value = (*table)->FieldGet(1);
      EXPECT_EQ(NumberText(value), stored) << label;
      Result<std::string> encoded = EncodeFieldValue((*table)->Structure()[0], value);
      ASSERT_TRUE(encoded.ok()) << label;
      EXPECT_EQ(*encoded, stored) << label;
    }
    // Shown in the grid as stored, then typed over with the same number.
    Station s(path_);
    EXPECT_FALSE(s.Run("")) << label;
    EXPECT_EQ(s.Slice(4, 1, c.width), stored) << label;
    EXPECT_FALSE(s.Run("<Enter>" + c.typed + "<Enter>")) << label;
    EXPECT_EQ(s.Slice(4, 1, c.width), stored) << label;
    EXPECT_EQ(WithoutUpdateDate(testing::ReadFile(path_)), WithoutUpdateDate(original)) << label;
  }
}

TEST_F(ExactNumbersTest, TypedNumbersAreStoredAsTyped) {
  struct Case {
    int width, decimals;
    std::string before, typed, stored;
  } cases[] = {
      {16, 0, "1", "9999999999999997", "9999999999999997"},
      {19, 4, "0.0000", "12345678901234.5678", "12345678901234.5678"},
      {20, 0, "0", "12345678901234567890", "12345678901234567890"},
      {20, 18, "0.000000000000000000", "0.123456789012345678", "0.123456789012345678"},
      {10, 2, "1.00", "2.345", "      2.35"},  // more places than the field's: rounded half up
  };
  for (const Case& c : cases) {
    testing::WriteTestTable(path_, {{"N", 'N', c.width, c.decimals}}, {{{RightAligned(c.before, c.width)}}});
    Station s(path_);
    EXPECT_FALSE(s.Run("<Enter>" + c.typed + "<Enter>")) << c.typed;
    const std::string bytes = testing::ReadFile(path_);
    EXPECT_EQ(bytes.substr(32 + 32 + 1 + 1, static_cast<size_t>(c.width)), RightAligned(c.stored, c.width))
        << c.typed;
  }
}

// A real table with N(20,18) and N(19,17) fields: typing a stored value
// over itself leaves every byte as it was.
TEST_F(ExactNumbersTest, RetypingAFixturesLongFractionKeepsTheFile) {
  std::filesystem::copy_file(testing::FixturesDir() + "/shapelib/multipnt.dbf", path_);
  const std::string original = testing::ReadFile(path_);
  Station s(path_);
  std::string to_field;
  for (int i = 1; i < 20; ++i) to_field += "<Right>";  // MKTSHR58, the 20th field
  EXPECT_FALSE(s.Run(to_field + "<Enter>0.307856815564430900<Enter>"));
  EXPECT_TRUE(s.ScreenHas("0.307856815564430900"));
  EXPECT_EQ(WithoutUpdateDate(testing::ReadFile(path_)), WithoutUpdateDate(original));
  EXPECT_NE(original.find("0.307856815564430900"), std::string::npos);
  EXPECT_NE(RecordText(s.table(), "dd-mm-yyyy").find("MKTSHR58   = 0.307856815564430900\r\n"),
            std::string::npos);
}

TEST_F(ExactNumbersTest, NumericKeysAreTheTextOfEveryDigit) {
  const FieldInfo wide{"N", FieldType::kNumeric, 20, 0};
  const FieldInfo fraction{"F", FieldType::kNumeric, 20, 18};
  EXPECT_EQ(NtxKeyText(DecodeFieldValue(wide, "12345678901234567890"), 20, 0), "12345678901234567890");
  EXPECT_EQ(NtxKeyText(DecodeFieldValue(wide, "   -9999999999999997"), 20, 0), ",,,,###############%");
  EXPECT_EQ(NtxKeyText(DecodeFieldValue(fraction, "0.307856815564430900"), 20, 18), "0.307856815564430900");
  // Two numbers a double cannot tell apart compare apart.
  const Value a = DecodeFieldValue(wide, "    9999999999999997");
  const Value b = DecodeFieldValue(wide, "    9999999999999996");
  EXPECT_EQ(a.number, b.number);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(CompareNumbers(a, b), 1);
}

// An index over a 20-place number orders numbers a double cannot tell
// apart, and its keys hold every digit.
TEST_F(ExactNumbersTest, AnIndexOrdersAndKeysEveryDigit) {
  testing::WriteTestTable(path_, {{"N", 'N', 20, 0}},
                          {{{"    9999999999999997"}},
                           {{"    9999999999999996"}},
                           {{"   -9999999999999997"}},
                           {{"   -9999999999999998"}}});
  Station s(path_);
  IndexBuildRequest request;
  request.file_name = "numbers";
  request.key_text = "N";
  auto key = Compile(s.table(), "N");
  ASSERT_TRUE(key.ok());
  request.key = *key;
  ASSERT_TRUE(CreateIndex(s.table(), request).ok());
  EXPECT_EQ(testing::CommandOutput(testing::ToolsDir() + "/ntx-walk " + dir_ + "/numbers.ntx"),
            "4\t,,,,###############$\n3\t,,,,###############%\n2\t00009999999999999996\n"
            "1\t00009999999999999997\n");
}

// "*****", "1 2" and a 13th month are shown as the file holds them, in the
// grid and in the record view; an entry starts from what they read as.
TEST_F(ExactNumbersTest, UnreadableStoredValuesAreShownAsStored) {
  testing::WriteTestTable(path_, {{"AMOUNT", 'N', 6, 2}, {"QTY", 'N', 6, 0}, {"DUE", 'D', 8}},
                          {{{"******", "   1 2", "20231399"}}, {{"  1.50", "     7", "20240131"}}});
  Station s(path_);
  EXPECT_FALSE(s.Run(""));
  EXPECT_EQ(s.Slice(4, 1, 6), "******");
  EXPECT_EQ(s.Slice(4, 10, 6), "   1 2");
  EXPECT_EQ(s.Slice(4, 19, 10), "20231399  ");
  EXPECT_EQ(s.Slice(5, 1, 6), "  1.50");
  EXPECT_EQ(s.Slice(5, 19, 10), "31-01-2024");  // a readable date, whole, in the date format
  EXPECT_EQ(RecordText(s.table(), "dd-mm-yyyy"),
            "AMOUNT     = ******\r\nQTY        =    1 2\r\nDUE        = 20231399\r\n");
  // The entry opens on the value the text reads as.
  EXPECT_FALSE(s.Run("<Enter>"));
  EXPECT_EQ(s.Slice(4, 1, 6), "  0.00");
}

}  // namespace
}  // namespace quillon
