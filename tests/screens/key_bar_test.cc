// The key bar's two label sets and the status fields, on their own.
#include "screens/key_bar.h"

#include <gtest/gtest.h>

#include "platform/console/headless_backend.h"
#include "screens/status_fields.h"
#include "support/expect_ok.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

// Builds a Console over a headless back end of `rows` by `cols` cells and takes over the screen. A
// failed TakeOver is recorded but the test goes on. With the default 25 rows, row 24 is the bottom
// row that the key bar tests read.
std::unique_ptr<Console> NewConsole(int rows = 25, int cols = 80) {
  auto console = std::make_unique<Console>(std::make_unique<HeadlessBackend>(rows, cols));
  EXPECT_TRUE(console->TakeOver().ok());
  return console;
}

// All 80 columns of the bottom row: nine 8-column slots after a 7-column first slot, with "10Quit"
// padded to the row's end, so the whole row is compared and not just the labels.
const std::string kMainBar =
    "1Info  2Fields 3Index  4Browse 5Go To  6Html   7Search 8Delete 9Print  10Quit   ";
// This set uses the same slots, but slots 6 and 7 are blank and slot 4 is shorter. Going back and
// forth between the sets shows whether any characters from the other set are left behind.
const std::string kRecordViewBar =
    "1Info  2Fields 3Index  4Table  5Go To  6       7       8Delete 9Print  10Quit   ";

// The bar is drawn once, and then only the labels are redrawn over it three times. Each check
// compares the whole of row 24 against the expected set.
TEST(KeyBarTest, SwitchingLabelSetsLeavesACleanBar) {
  auto console = NewConsole();
  DrawKeyBar(*console);
  DrawMainKeyLabels(*console);
  EXPECT_EQ(console->grid().RowText(24), kMainBar);
  DrawRecordViewKeyLabels(*console);
  EXPECT_EQ(console->grid().RowText(24), kRecordViewBar);
  DrawMainKeyLabels(*console);
  EXPECT_EQ(console->grid().RowText(24), kMainBar);
}

TEST(KeyBarTest, EachBarAppearsInOneStep) {
  // The raw pointer is taken before the Console takes ownership, so present_count can still be
  // read afterwards.
  auto owned = std::make_unique<HeadlessBackend>();
  HeadlessBackend* backend = owned.get();
  Console console(std::move(owned));
  ASSERT_TRUE(console.TakeOver().ok());
  const int before = backend->present_count();
  DrawKeyBar(console);
  DrawMainKeyLabels(console);
  // DrawKeyBar and DrawMainKeyLabels each present exactly once, so each bar shows up on the screen
  // in a single step.
  EXPECT_EQ(backend->present_count(), before + 2);
}

TEST(StatusFieldsTest, StatusFieldsWriteOnlyTheirColumns) {
  const std::string path = testing::ScratchDir() + "/s.dbf";
  // Two records, with the second one marked deleted (the `true`).
  testing::WriteTestTable(path, {{"NAME", 'C', 10}}, {{{"A"}}, {{"B"}, true}});
  auto opened = Table::Open(path);
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  auto table = std::move(*opened);
  auto console = NewConsole();
  console->Write(0, 0, std::string(80, 'x'));
  EXPECT_OK(table->GoTo(2));
  ShowStatusFields(*console, *table);
  // 49 'x's, then "<Deleted>" in columns 49–57, column 58 still 'x', and the 21-character counter
  // in columns 59–79.
  EXPECT_EQ(console->grid().RowText(0), std::string(49, 'x') + "<Deleted>xRecord:      2/     2");
  EXPECT_EQ(console->grid().at(0, 58).colour, (Colour{7, 0}));  // column 58 is not written
  EXPECT_EQ(console->grid().at(0, 49).colour, (Colour{0, 3}));
  EXPECT_OK(table->GoTo(1));
  ShowStatusFields(*console, *table);
  // On a record that is not deleted, the deleted field is cleared to nine spaces rather than left
  // holding "<Deleted>".
  EXPECT_EQ(console->grid().RowText(0).substr(49), "         xRecord:      1/     2");
}

TEST(StatusFieldsTest, RecordCounterShowsLargeNumbersInFull) {
  struct Case {
    uint32_t recno, count;
    std::string columns_59_to_79;
  };
  // In the expected texts, a pair of numbers up to 999999 gets "Record:" and two 6-wide numbers. A
  // larger pair drops the label and sits right-aligned in the 21 columns: for 12/1000000, that is
  // 11 spaces and then "12/1000000".
  for (const Case& c : std::vector<Case>{
           {1, 0, "Record:      1/     0"},
           {999999, 999999, "Record: 999999/999999"},
           {12, 1000000, "           12/1000000"},
           {1000000, 1000000, "      1000000/1000000"},
           {1000001, 999999, "       1000001/999999"},
           {4294967295u, 4294967295u, "4294967295/4294967295"},
       }) {
    auto console = NewConsole();
    console->Write(0, 0, std::string(80, 'x'));
    // The wide form first, then the narrow one: each covers the other.
    RecordCounter(*console, 4000000000u, 4000000000u);
    RecordCounter(*console, c.recno, c.count);
    EXPECT_EQ(console->grid().RowText(0), std::string(59, 'x') + c.columns_59_to_79)
        << c.recno << "/" << c.count;
    // Every counter column, including the padding spaces, must carry the counter's colour.
    for (int col = 59; col <= 79; ++col) EXPECT_EQ(console->grid().at(0, col).colour, (Colour{0, 3})) << col;
  }
}

}  // namespace
}  // namespace quillon
