// The movement table, key in, move out: keys typed on the console move a
// grid of 60 rows and four wide columns as their names say, whether the
// event wait reads them (the main grid) or the key wait (the structure
// list, where the control keys of the same codes move too); other keys
// leave the grid alone.
#include "platform/console/move_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/headless_console.h"

namespace quillon {
namespace {

using testing::HeadlessConsole;

// Where the grid stands: its 1-based row in the data and its column.
struct Place {
  long row;
  int column;
  bool operator==(const Place&) const = default;
};

class Grid {
 public:
  Grid() : browser_(MakeBrowser(h_.console(), 2, 1, 22, 77)) {
    browser_->to_first_row = [this] { row_ = 0; };
    browser_->to_last_row = [this] { row_ = kRows - 1; };
    browser_->skip_rows = [this](long n) {
      const long target = std::clamp(row_ + n, 0L, kRows - 1);
      const long moved = target - row_;
      row_ = target;
      return moved;
    };
    for (const char* heading : {"NAME", "F2", "F3", "F4"}) {
      browser_->AddColumn(MakeBrowserColumn(heading, [this](const std::optional<Value>&) {
        return Value::Character(("R" + std::to_string(row_ + 1) + std::string(30, ' ')).substr(0, 30));
      }));
    }
    browser_->ForceStable();
  }

  // Types `keys` and moves the grid with each as the event wait reads it;
  // false when one of them was no move.
  bool MoveByEvents(std::string_view keys) {
    h_.Type(keys);
    bool all_moved = true;
    while (h_.screen().pending_input() > 0) {
      all_moved = MoveBrowserCursor(h_.console().WaitEvent().key, *browser_) && all_moved;
      browser_->ForceStable();
    }
    return all_moved;
  }
  // The same with the key wait.
  bool MoveByKeyWait(std::string_view keys) {
    h_.Type(keys);
    bool all_moved = true;
    while (h_.screen().pending_input() > 0) {
      all_moved = MoveBrowserCursor(h_.console().WaitKey(), *browser_) && all_moved;
      browser_->ForceStable();
    }
    return all_moved;
  }
  Place place() const { return {row_ + 1, browser_->ColumnPos()}; }
  std::string HeadingRow() const { return h_.Row(2); }

 private:
  static constexpr long kRows = 60;
  HeadlessConsole h_;
  long row_ = 0;
  std::unique_ptr<Browser> browser_;
};

TEST(MoveCursor, EachKeyMakesItsMove) {
  struct Case {
    const char* keys;
    Place after;
  };
  const Case cases[] = {
      {"<Down><Down>", {3, 1}},     {"<Down><Down><Up>", {2, 1}},
      {"<PgDn>", {21, 1}},  // a page of 20 rows on
      {"<PgDn><PgUp>", {1, 1}},     {"<C-PgDn>", {60, 1}},
      {"<C-PgDn><C-PgUp>", {1, 1}}, {"<Right>", {1, 2}},
      {"<Right><Left>", {1, 1}},    {"<End>", {1, 2}},  // the last column on the screen
      {"<End><Home>", {1, 1}},      {"<C-End>", {1, 4}},
      {"<C-End><C-Home>", {1, 1}},
  };
  for (const Case& c : cases) {
    Grid by_event;
    EXPECT_TRUE(by_event.MoveByEvents(c.keys)) << c.keys;
    EXPECT_EQ(by_event.place(), c.after) << c.keys;
    Grid by_key_wait;
    EXPECT_TRUE(by_key_wait.MoveByKeyWait(c.keys)) << c.keys;
    EXPECT_EQ(by_key_wait.place(), c.after) << c.keys;
  }
}

TEST(MoveCursor, PanningShiftsTheColumnsInView) {
  Grid grid;
  EXPECT_TRUE(grid.MoveByEvents("<C-Right>"));
  EXPECT_EQ(grid.HeadingRow().find("F2"), 1u);
  EXPECT_EQ(grid.place().column, 2);  // the current column stays in view
  EXPECT_TRUE(grid.MoveByEvents("<C-Left>"));
  EXPECT_EQ(grid.HeadingRow().find("NAME"), 1u);
}

// The key wait reads a control key by its code: Ctrl+X is Down, Ctrl+C
// PgDn, Shift+Up Up. The event wait tells them apart and moves only on the
// keys themselves.
TEST(MoveCursor, ControlKeysMoveOnlyWhereTheKeyWaitReadsThem) {
  Grid by_key_wait;
  EXPECT_TRUE(by_key_wait.MoveByKeyWait("<C-x><C-x><S-Up><C-d>"));
  EXPECT_EQ(by_key_wait.place(), (Place{2, 2}));
  Grid by_event;
  EXPECT_FALSE(by_event.MoveByEvents("<C-x><C-x><S-Up><C-d>"));
  EXPECT_EQ(by_event.place(), (Place{1, 1}));
}

TEST(MoveCursor, OtherKeysLeaveTheGridAlone) {
  for (const char* key : {"<Esc>", "<Enter>", "<Tab>", "<BS>", "<Del>", "<F1>", "<F2>", "<F10>", "<A-F1>",
                          "<S-Down>", "<A-Left>", "x"}) {
    Grid grid;
    ASSERT_TRUE(grid.MoveByEvents("<Down><Right>"));
    EXPECT_FALSE(grid.MoveByEvents(key)) << key;
    EXPECT_EQ(grid.place(), (Place{2, 2})) << key;
  }
}

}  // namespace
}  // namespace quillon
