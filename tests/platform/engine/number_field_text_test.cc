// The one text of a stored number: the value at the field's width and
// decimals, the stored bytes where they are no number or where the declared
// decimals leave no room, and which stored bytes already are that text.
#include "platform/engine/number_field_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/base/value.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

using namespace std::string_literals;

FieldInfo Number(int length, int decimals) {
  return FieldInfo{"N", FieldType::kNumeric, length, decimals, 1};
}

TEST(NumberFieldTextTest, TheValueAtTheFieldsWidthAndDecimals) {
  struct Case {
    std::string stored;
    int length, decimals;
    std::string text;
  };
  const Case cases[] = {
      {"   12.50", 8, 2, "   12.50"},
      {" 0012.50", 8, 2, "   12.50"},  // leading zeros are no part of the number's text
      {"   -0.00", 8, 2, "    0.00"},  // nor is the minus of a zero
      {"      -0", 8, 0, "       0"},
      {"12.5    ", 8, 2, "   12.50"},
      {"      12", 8, 2, "   12.00"},
      {"  1,50  ", 8, 2, "    1.50"},
      {"     .50", 8, 2, "    0.50"},
      {"  12.345", 8, 2, "   12.35"},
      {"        ", 8, 2, "    0.00"},  // blank reads as zero
      {"\0\0\0\0\0\0\0\0"s, 8, 2, "    0.00"},
      {"12345678901234567.89", 20, 2, "12345678901234567.89"},
      // No room for the declared decimals: as stored.
      {"-1234567.8", 10, 2, "-1234567.8"},
      {"0012345678", 10, 2, "0012345678"},
      {"      1234", 4, 2, "1234"},
      // No number: as stored.
      {"**********", 10, 2, "**********"},
      {"  12a", 5, 0, "  12a"},
      {"1 2", 3, 0, "1 2"},
  };
  for (const Case& c : cases) {
    const std::string stored = c.stored.substr(c.stored.size() - static_cast<size_t>(c.length));
    EXPECT_EQ(NumberFieldText(Number(c.length, c.decimals), stored), c.text) << '"' << stored << '"';
  }
}

TEST(NumberFieldTextTest, StoredBytesThatAlreadyAreTheText) {
  struct Case {
    std::string bytes;
    int decimals;
    bool standard;
  };
  const Case cases[] = {
      {"   12.50", 2, true},
      {"12.50", 2, true},
      {"   12.5 ", 2, false},
      {"  12.5", 2, false},
      {"   12", 0, true},
      {"  -12", 0, true},
      {"   -0", 0, false},
      {"  -0.01", 2, true},
      {"  -0.00", 2, false},
      {"     ", 0, false},
      {"   .50", 2, false},
      {"  1,50", 2, false},
      {"*****", 0, false},
      {"  1 2", 0, false},
      {"  12.", 0, false},
      {" 1.234", 2, false},
      {" 0012.50", 2, false},
      {"    0.50", 2, true},
      {"   00", 0, false},
      {"    0", 0, true},
      {"  -012", 0, false},
      {"-1", 0, true},
      {"  - 1", 0, false},
      {"  +1", 0, false},
      {"0.5", 1, true},
      {".5", 1, false},
      {"   12\0"s, 0, false},
      // Past the 64 bytes a number's marks cover: blanks only.
      {std::string(70, ' ') + "12.5", 1, true},
      {"1" + std::string(69, ' ') + "12.5", 1, false},
      // More decimals than a number's text holds.
      {std::string(40, '0').replace(0, 2, "0."), 38, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumberFieldText(c.bytes, c.decimals), c.standard) << '"' << c.bytes << '"';
    if (c.standard) {
      EXPECT_EQ(NumberTextStart(c.bytes, c.decimals), c.bytes.find_first_not_of(' ')) << c.bytes;
    }
  }
}

// Random stored bytes, odd and sound, in fields of many shapes: the bytes
// pass as their own text only when they are, and every number written at
// a field's width and decimals is found to be its text. The seed is
// printed; QUILLON_TEST_SEED replays it.
TEST(NumberFieldTextTest, BytesPassAsTheTextOnlyWhenTheyAreIt) {
  const uint32_t seed = testing::TestSeed();
  SCOPED_TRACE(testing::SeedTrace(seed));
  std::mt19937 random(seed);
  const std::string alphabet = "0000123456789   --..,*+\0x"s;
  for (int round = 0; round < 20000; ++round) {
    const int length = 1 + static_cast<int>(random() % 24);
    const int decimals = static_cast<int>(random() % 6);
    const FieldInfo field = Number(length, decimals);
    std::string bytes;
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    const std::string text = NumberFieldText(field, bytes);
    ASSERT_EQ(text.size(), static_cast<size_t>(length)) << '"' << bytes << '"';
    if (IsNumberFieldText(bytes, decimals)) {
      ASSERT_EQ(text, bytes) << decimals;
    }

    const std::string written = NumberText(
        Value::Numeric(static_cast<double>(static_cast<int32_t>(random())) / 1000, length, decimals));
    if (written.find('*') == std::string::npos) {
      ASSERT_TRUE(IsNumberFieldText(written, decimals)) << written;
    }
  }
}

}  // namespace
}  // namespace quillon
