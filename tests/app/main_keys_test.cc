// The dispatch table: every key of the main screen has its entry, the key
// bar's slots stand for F1..F10 but the Html slot, and the HTML file name.
#include "app/main_keys.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace ec = event_code;

TEST(MainKeysTest, EveryKeyOfTheMainScreenHasAnEntry) {
  for (int code : {ec::kEsc, ec::kEnter, ec::kAltF1, ec::kAltF2})
    EXPECT_NE(FindMainKeyAction(code), nullptr) << code;
  for (int n = 1; n <= 12; ++n) EXPECT_NE(FindMainKeyAction(ec::kF1 + n - 1), nullptr) << "F" << n;
  // Navigation is the browser's own.
  for (int code : {ec::kUp, ec::kDown, ec::kPgDn, ec::kCtrlPgUp, ec::kLeft, int{'x'}, ec::kMouseLeftDown}) {
    EXPECT_EQ(FindMainKeyAction(code), nullptr) << code;
  }
}

TEST(MainKeysTest, RedrawAfterEachKey) {
  struct Case {
    int code;
    Redraw after;
  };
  for (const Case& c :
       {Case{ec::kF1, Redraw::kNothing}, Case{ec::kF1 + 1, Redraw::kInvalidate},
        Case{ec::kF1 + 2, Redraw::kInvalidateAndRefresh}, Case{ec::kF1 + 3, Redraw::kRefreshAll},
        Case{ec::kF1 + 4, Redraw::kRefreshAll}, Case{ec::kF1 + 6, Redraw::kRefreshAll},
        Case{ec::kF1 + 7, Redraw::kRefreshAll}, Case{ec::kF1 + 8, Redraw::kRefreshAll},
        Case{ec::kF1 + 10, Redraw::kRefreshAll}, Case{ec::kF1 + 11, Redraw::kRefreshAll},
        Case{ec::kAltF1, Redraw::kNothing}, Case{ec::kAltF2, Redraw::kRefreshAll}}) {
    EXPECT_EQ(FindMainKeyAction(c.code)->after, c.after) << c.code;
  }
}

TEST(MainKeysTest, KeyBarSlotsStandForTheirFunctionKeys) {
  for (int slot = 0; slot <= 9; ++slot) {
    EXPECT_EQ(KeyBarSlotEventCode(slot), slot == 5 ? 0 : ec::kF1 + slot) << slot;
  }
  EXPECT_EQ(KeyBarSlotEventCode(-1), 0);
  EXPECT_EQ(KeyBarSlotEventCode(10), 0);
}

TEST(MainKeysTest, HtmlFileNameCutsTheLastFourCharacters) {
  EXPECT_EQ(HtmlFileName("SALES.dbf"), "SALES.html");
  EXPECT_EQ(HtmlFileName("data/sales.dbf"), "data/sales.html");
  EXPECT_EQ(HtmlFileName("SALES.table"), "SALES.t.html");
  EXPECT_EQ(HtmlFileName("a.db"), ".html");
  EXPECT_EQ(HtmlFileName("ab"), ".html");
  EXPECT_EQ(HtmlFileName("caf\xC3\xA9.dbf"), "caf\xC3\xA9.html");
  EXPECT_EQ(HtmlFileName("x\xC3\xA9.db\xC3\xA9"), "x\xC3\xA9.html");
}

}  // namespace
}  // namespace quillon
