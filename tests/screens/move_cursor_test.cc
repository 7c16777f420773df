// The movement table: each key code applies its browser move; any other
// code leaves the browser alone.
#include "screens/move_cursor.h"

#include <gtest/gtest.h>

#include "platform/console/headless_backend.h"
#include "platform/engine/field_block.h"
#include "screens/table_browse.h"
#include "support/test_paths.h"
#include "support/test_table.h"

namespace quillon {
namespace {

namespace kc = key_code;

// The table has 60 records with four character fields, each 30 wide. That is too wide for all the
// columns to fit at once, which the End and panning checks depend on.
class MoveCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = testing::ScratchDir() + "/m.dbf";
    std::vector<testing::TestRecord> records;
    // Record i's NAME is "R" followed by i, so record numbers run from 1 to 60.
    for (int i = 1; i <= 60; ++i) records.push_back({{"R" + std::to_string(i), "A", "B", "C"}});
    testing::WriteTestTable(path, {{"NAME", 'C', 30}, {"F2", 'C', 30}, {"F3", 'C', 30}, {"F4", 'C', 30}},
                            records);
    auto opened = Table::Open(path);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    table_ = std::move(*opened);
    console_ = std::make_unique<Console>(std::make_unique<HeadlessBackend>());
    ASSERT_TRUE(console_->TakeOver().ok());
    browser_ = TBrowseDB(*console_, *table_, 2, 1, 22, 77);
    // One browser column per field; field positions start at 1.
    for (int i = 1; i <= table_->FieldCount(); ++i) {
      browser_->addColumn(
          TBColumnNew(table_->FieldName(i), MakeFieldBlock(*table_, table_->FieldName(i), {})));
    }
    // The first display is settled before any key, so the first move starts from record 1, column
    // 1.
    browser_->forceStable();
  }

  // Where a fresh browser ends after a series of key codes: record and column.
  std::pair<uint32_t, int> After(const std::vector<int>& keys) {
    // The fixture is not reset between calls, so the moves build up within a test. For example,
    // Down, Down gives 3, and a later Up gives 2. Each key must be accepted, and the browser is
    // stabilised after each one so the next key starts from a settled position.
    for (int key : keys) {
      EXPECT_TRUE(TBMoveCursor(key, *browser_)) << key;
      browser_->forceStable();
    }
    // The record comes from the table, because the browser's moves go through the table's record
    // pointer.
    return {table_->RecNo(), browser_->colPos()};
  }

  std::unique_ptr<Table> table_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<TBrowse> browser_;
};

TEST_F(MoveCursorTest, VerticalMoves) {
  EXPECT_EQ(After({kc::kDown, kc::kDown}).first, 3u);
  EXPECT_EQ(After({kc::kUp}).first, 2u);
  EXPECT_EQ(After({kc::kCtrlPgDn}).first, 60u);
  EXPECT_EQ(After({kc::kCtrlPgUp}).first, 1u);
  // Only "past record 1" is checked, because the page length depends on how many rows the browser
  // shows.
  uint32_t page = After({kc::kPgDn}).first;
  EXPECT_GT(page, 1u);
  EXPECT_EQ(After({kc::kPgUp}).first, 1u);
}

TEST_F(MoveCursorTest, HorizontalMovesAndPans) {
  // Step by step: Right gives 2, Left gives 1, Ctrl+End gives 4 (the last of the four fields),
  // Ctrl+Home gives 1, End gives 2, and Home gives 1.
  EXPECT_EQ(After({kc::kRight}).second, 2);
  EXPECT_EQ(After({kc::kLeft}).second, 1);
  EXPECT_EQ(After({kc::kCtrlEnd}).second, 4);
  EXPECT_EQ(After({kc::kCtrlHome}).second, 1);
  EXPECT_EQ(After({kc::kEnd}).second, 2);  // the last column on the screen
  EXPECT_EQ(After({kc::kHome}).second, 1);
  EXPECT_GT(After({kc::kCtrlRight}).second, 1);
  // After panning right, the heading row starts with F2 at column 1.
  EXPECT_EQ(console_->grid().RowText(2).find("F2"), 1u);  // the view starts at column 2
  After({kc::kCtrlLeft});
  EXPECT_EQ(console_->grid().RowText(2).find("NAME"), 1u);  // the first column is back in view
}

TEST_F(MoveCursorTest, OtherCodesLeaveTheBrowserAlone) {
  // Moves to record 2, column 2 first, so that any code that moved the browser would show as a
  // change from a place away from both ends.
  After({kc::kDown, kc::kRight});
  const CellGrid screen = console_->grid();
  // Includes keys that are handled elsewhere, zero, a printable code and an out-of-range code.
  // Each one must be refused and must change no cell of the screen.
  for (int code : {kc::kEsc, kc::kEnter, 0, 65, kc::kF1, kc::kF2, kc::kF10, kc::kBackspace, 1000}) {
    EXPECT_FALSE(TBMoveCursor(code, *browser_)) << code;
    browser_->forceStable();
    EXPECT_EQ(table_->RecNo(), 2u);
    EXPECT_EQ(browser_->colPos(), 2);
    EXPECT_EQ(console_->grid(), screen);
  }
}

}  // namespace
}  // namespace quillon
