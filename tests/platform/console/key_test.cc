/*
 * Tests for key notation and numeric key codes. ParseKeys turns notation into Keys and KeyNotation
 * renders a Key back. EventCodeOf and KeyCodeOf give two numeric codes for each key, and
 * KeyFromKeyCode maps a key code back to a Key.
 */
#include "platform/console/key.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Expects exactly one key. On failure it records the error and returns a default Key so that the
// calling test can go on.
Key K(std::string_view notation) {
  std::optional<std::vector<Key>> keys = ParseKeys(notation);
  EXPECT_TRUE(keys && keys->size() == 1) << notation;
  return keys && !keys->empty() ? keys->front() : Key{};
}

struct CodeCase {
  const char* notation;
  int event_code;
  int key_code;
};

// Each key's event code and key code are checked against fixed pairs.
TEST(KeyCodesTest, EventAndKeyCodesOfTheOverview) {
  const CodeCase cases[] = {
      {"<Enter>", 13, 13},     {"<Esc>", 65551, 27},     {"<PgUp>", 65553, 18},    {"<PgDn>", 65554, 3},
      {"<End>", 65555, 6},     {"<Home>", 65556, 1},     {"<Left>", 65557, 19},    {"<Up>", 65558, 5},
      {"<Right>", 65559, 4},   {"<Down>", 65560, 24},    {"<F1>", 65568, 28},      {"<F2>", 65569, -1},
      {"<F7>", 65574, -6},     {"<F10>", 65577, -9},     {"<F11>", 65578, -40},    {"<F12>", 65579, -41},
      {"<A-F1>", 327712, -30}, {"<A-F2>", 327713, -31},  {"<C-PgUp>", 589841, 31}, {"<C-PgDn>", 589842, 30},
      {"<C-End>", 589843, 23}, {"<C-Home>", 589844, 29}, {"<C-Left>", 589845, 26}, {"<C-Right>", 589847, 2},
      {"<BS>", 8, 8},          {"<Tab>", 9, 9},          {"<Ins>", 65561, 22},     {"<Del>", 65562, 7},
      {"<C-y>", 25, 25},       {"a", 'a', 'a'},          {"Z", 'Z', 'Z'},          {"<lt>", '<', '<'},
      {"é", 0xE9, 0xE9},
  };
  for (const CodeCase& c : cases) {
    Key key = K(c.notation);
    EXPECT_EQ(EventCodeOf(key), c.event_code) << c.notation;
    EXPECT_EQ(KeyCodeOf(key), c.key_code) << c.notation;
  }
  // Every keyboard event code lies below the first pointer code.
  for (const CodeCase& c : cases) EXPECT_LT(EventCodeOf(K(c.notation)), event_code::kMouseFirst);
}

// Each listed key code maps back to a Key whose key code is the same number; 0 and -1000 map to no
// key.
TEST(KeyCodesTest, PushedKeyCodesComeBackAsTheSameKeys) {
  for (int code :
       std::initializer_list<int>{13, 27, 5,  24, 19,  4,   1, 6, 18, 3, 31, 30,  26,  2,   29,  23,
                                  28, -1, -5, -9, -40, -41, 8, 9, 22, 7, 25, 'a', 'Q', ' ', '7', 0xFC}) {
    std::optional<Key> key = KeyFromKeyCode(code);
    ASSERT_TRUE(key) << code;
    EXPECT_EQ(KeyCodeOf(*key), code) << code;
  }
  EXPECT_FALSE(KeyFromKeyCode(0));
  EXPECT_FALSE(KeyFromKeyCode(-1000));
}

TEST(KeyNotationTest, ParsesSequences) {
  // F7, the five letters of "smith" and Enter make seven keys. The lower-case "<c-pgdn>" below
  // shows that names and modifiers are read in any case.
  std::optional<std::vector<Key>> keys = ParseKeys("<F7>smith<Enter>");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 7u);
  EXPECT_EQ((*keys)[0].name, KeyName::kF7);
  EXPECT_EQ((*keys)[1], (Key{KeyName::kChar, 's'}));
  EXPECT_EQ((*keys)[6].name, KeyName::kEnter);
  Key ctrl_pgdn = K("<c-pgdn>");
  EXPECT_TRUE(ctrl_pgdn.ctrl);
  EXPECT_EQ(ctrl_pgdn.name, KeyName::kPgDn);
}

// Any malformed part makes the whole sequence fail: an unclosed bracket, an unknown name, an empty
// name, a control byte, or a modifier with no key.
TEST(KeyNotationTest, RejectsMalformedNotation) {
  for (const char* bad : {"<F7", "<Nope>", "<C-Nope>", "<>", "a\x01", "<C->"}) {
    EXPECT_FALSE(ParseKeys(bad)) << bad;
  }
}

// Each notation here is already the form KeyNotation writes, such as "<lt>" for '<', so rendering
// a parsed key gives the same text back, and parsing that text gives the same key.
TEST(KeyNotationTest, RoundTrips) {
  for (const char* notation : {"<Enter>", "<Esc>", "<A-F1>", "<C-PgDn>", "<S-Tab>", "<C-y>", "<lt>", "x",
                               "<A-x>", "<C-A-Del>", "<F12>", "ü", "<C-S-Right>"}) {
    Key key = K(notation);
    EXPECT_EQ(KeyNotation(key), notation);
    EXPECT_EQ(K(KeyNotation(key)), key) << notation;
  }
}

}  // namespace
}  // namespace quillon
