// Enter on the main screen: editing each field type in place, the keys that
// leave the entry, the memo window, an index whose key the edit changes.
#include "records/cell_edit.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/ntx/create_index.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::Station;

const std::vector<testing::FieldDefinition> kFields = {
    {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"PAID", 'L', 1}, {"DUE", 'D', 8}, {"NOTES", 'M', 10}};

class CellEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/t.dbf";
    WriteSample();
  }

  void WriteSample() {
    testing::WriteTestTable(path_, kFields,
                            {{{"SMITH", "   12.50", "T", "20240131", "Paid by cheque\r\nsecond line"}},
                             {{"ADAMS", "   -3.00", "F", "        ", ""}},
                             {{"JONES", "  100.00", "T", "20231224", ""}}});
  }

  // Field `field` of record `recno` as the file holds it now.
  Value FileValue(uint32_t recno, int field) {
    auto table = Table::Open(path_);
    EXPECT_TRUE(table.ok());
    EXPECT_OK((*table)->GoTo(recno));
    return (*table)->FieldGet(field);
  }

  std::string dir_;
  std::string path_;
};

TEST_F(CellEditTest, PictureFollowsTheValueType) {
  EXPECT_EQ(EntryPicture(ValueType::kCharacter), "");
  EXPECT_EQ(EntryPicture(ValueType::kNumeric), "@9");
  EXPECT_EQ(EntryPicture(ValueType::kDate), "@D");
  EXPECT_EQ(EntryPicture(ValueType::kLogical), "Y");
}

TEST_F(CellEditTest, EachFieldTypeIsWrittenToTheFile) {
  struct Case {
    std::string keys;
    int field;
    Value expected;
  };
  const Case cases[] = {
      {"<Enter>BROWN<Enter>", 1, Value::Character("BROWN     ")},
      {"<Right><Enter>42<Enter>", 2, Value::Numeric(42, 8, 2)},
      {"<Right><Right><Enter>N<Enter>", 3, Value::Logical(false)},
      {"<Right><Right><Right><Enter>01022025<Enter>", 4, Value::OfDate(*Date::FromYmd(2025, 2, 1))},
  };
  for (const Case& c : cases) {
    WriteSample();
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys));
    Value value = FileValue(1, c.field);
    EXPECT_EQ(value.type, c.expected.type) << c.keys;
    EXPECT_EQ(value.text, c.expected.text) << c.keys;
    EXPECT_EQ(value.number, c.expected.number) << c.keys;
    EXPECT_EQ(value.date, c.expected.date) << c.keys;
    EXPECT_EQ(value.logical, c.expected.logical) << c.keys;
    // Enter stays on the record; the row shows the new value; no lock is left.
    EXPECT_EQ(s.Status(), "          Record:      1/     3") << c.keys;
    EXPECT_EQ(s.screen().cursor().shape, 0);
    auto other = Table::Open(path_);
    EXPECT_TRUE((*other)->LockRecord(1).ok()) << c.keys;
  }
}

// A grid whose columns show other fields than their numbers say: Enter
// edits the field the current column shows, or opens its memo.
TEST_F(CellEditTest, EnterActsOnTheFieldTheColumnShows) {
  const std::vector<int> shown = {3, 1, 5};  // PAID, NAME, NOTES
  struct Case {
    std::string keys;
    int field;
    Value expected;
  };
  const Case cases[] = {
      {"<Enter>N<Enter>", 3, Value::Logical(false)},
      {"<Right><Enter>BROWN<Enter>", 1, Value::Character("BROWN     ")},
  };
  for (const Case& c : cases) {
    WriteSample();
    Station s(path_);
    s.Start();
    s.session().ReplaceBrowser(MainBrowser(s.console(), s.table(), nullptr, shown));
    EXPECT_FALSE(s.Run(c.keys));
    EXPECT_EQ(FileValue(1, c.field), c.expected) << c.keys;
    EXPECT_EQ(FileValue(1, 2), Value::Numeric(12.5, 8, 2)) << c.keys;  // AMOUNT, shown nowhere
  }
  Station s(path_);
  s.Start();
  s.session().ReplaceBrowser(MainBrowser(s.console(), s.table(), nullptr, shown));
  EXPECT_FALSE(s.Run("<Right><Right><Enter>"));
  EXPECT_TRUE(s.ScreenHas("Paid by cheque"));
}

TEST_F(CellEditTest, TheLeavingKeyDecidesTheWriteAndTheNextMove) {
  struct Case {
    std::string keys;
    uint32_t edited;
    bool written;
    uint32_t current_after;
  };
  // An Esc typed just before Enter or a move key arrives with it as one
  // Alt-modified key (<A-...>): the edit is cancelled; the move still happens.
  const Case cases[] = {
      {"<Enter>BROWN<Enter>", 1, true, 1},        {"<Enter>BROWN<Down>", 1, true, 2},
      {"<Down><Enter>BROWN<Up>", 2, true, 1},     {"<Enter>BROWN<PgDn>", 1, true, 3},
      {"<C-PgDn><Enter>BROWN<PgUp>", 3, true, 1}, {"<Enter>BROWN<Esc>", 1, false, 1},
      {"<Enter>BROWN<A-Enter>", 1, false, 1},     {"<Enter>BROWN<A-Down>", 1, false, 2},
      {"<Down><Enter>BROWN<A-Up>", 2, false, 1},  {"<Enter>BROWN<A-PgDn>", 1, false, 3},
  };
  for (const Case& c : cases) {
    WriteSample();
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys)) << c.keys;  // Esc in the entry does not quit
    EXPECT_EQ(FileValue(c.edited, 1).text == "BROWN     ", c.written) << c.keys;
    EXPECT_EQ(s.table().RecNo(), c.current_after) << c.keys;
    EXPECT_EQ(s.Row(4).substr(1, 5), c.edited == 1 && c.written ? "BROWN" : "SMITH") << c.keys;
  }
}

TEST_F(CellEditTest, EntryRunsInPlaceWithItsColoursAndTheInsertCursor) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<Right><Enter>7"));
  EXPECT_EQ(s.screen().cursor().shape, 2);
  EXPECT_EQ(s.screen().cursor().row, 4);
  EXPECT_EQ(s.screen().ColourAt(4, 14), (Colour{14, 1}));  // "GR+/B" while edited
}

TEST_F(CellEditTest, MemoWindowShowsTheMemoAndRestoresTheScreen) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<C-End><Enter>"));
  const CellGrid& w = s.screen().screen();
  // Frame "╒═╕│╛═╘│", the title "  NOTES  " centred in the top line.
  EXPECT_EQ(s.Slice(10, 10, 3), "╒══");
  EXPECT_EQ(s.Slice(10, 69, 1), "╕");
  EXPECT_EQ(s.Slice(22, 10, 1), "╘");
  EXPECT_EQ(s.Slice(22, 69, 1), "╛");
  EXPECT_EQ(s.Slice(15, 10, 1), "│");
  EXPECT_EQ(s.Slice(10, 35, 9), "  NOTES  ");
  EXPECT_EQ(w.at(10, 35).colour, (Colour{15, 1}));  // "W+/B"
  EXPECT_EQ(w.at(10, 11).colour, (Colour{1, 7}));   // "B/W"
  // The text area, CR LF breaking the lines.
  EXPECT_EQ(s.Slice(11, 11, 15), "Paid by cheque ");
  EXPECT_EQ(s.Slice(12, 11, 12), "second line ");
  EXPECT_EQ(w.at(11, 11).colour, (Colour{1, 7}));

  // Esc closes it, and the grid is exactly as before, with no redraw.
  Station before(path_);
  EXPECT_FALSE(before.Run("<C-End>"));
  Station closed(path_);
  EXPECT_FALSE(closed.Run("<C-End><Enter><Esc>"));
  EXPECT_EQ(closed.screen().screen(), before.screen().screen());
  EXPECT_EQ(FileValue(1, 5).text, "Paid by cheque\r\nsecond line");
}

TEST_F(CellEditTest, EmptyMemoOpensAnEmptyWindow) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<Down><C-End><Enter>"));
  EXPECT_NE(s.Row(10).find("  NOTES  "), std::string::npos);
  for (int row = 11; row <= 21; ++row) {
    std::string inside;
    for (int col = 11; col <= 68; ++col) AppendUtf8(inside, s.screen().screen().at(row, col).glyph);
    EXPECT_EQ(inside, std::string(58, ' ')) << row;
  }
}

TEST_F(CellEditTest, CharacterFieldHoldingTheMemoMarkerIsShownReadOnly) {
  testing::WriteTestTable(path_, {{"TAG", 'C', 6}, {"NAME", 'C', 10}}, {{{"<Memo>", "SMITH"}}});
  Station s(path_);
  EXPECT_FALSE(s.Run("<Enter>"));
  EXPECT_NE(s.Row(10).find("  TAG  "), std::string::npos);
  EXPECT_EQ(s.Slice(11, 11, 7), "<Memo> ");
  Station typed(path_);
  EXPECT_FALSE(typed.Run("<Enter>X<Esc>"));
  EXPECT_EQ(FileValue(1, 1).text, "<Memo>");
}

TEST_F(CellEditTest, WithAnIndexTheHighlightFollowsTheEditedRecord) {
  Station s(path_);
  IndexBuildRequest request;
  request.file_name = "names";
  request.key_text = "NAME";
  auto key = Compile(s.table(), "NAME");
  ASSERT_TRUE(key.ok());
  request.key = *key;
  ASSERT_TRUE(CreateIndex(s.table(), request).ok());
  // Key order: ADAMS (2), JONES (3), SMITH (1); ADAMS becomes ZED, the last.
  EXPECT_FALSE(s.Run("<Enter>ZED  <Enter>"));
  EXPECT_EQ(s.Row(4).substr(1, 5), "JONES");
  EXPECT_EQ(s.Row(5).substr(1, 5), "SMITH");
  EXPECT_EQ(s.Row(6).substr(1, 5), "ZED  ");
  EXPECT_EQ(s.screen().ColourAt(6, 1), (Colour{0, 7}));  // highlighted
  EXPECT_EQ(s.Status(), "          Record:      2/     3");
  // An independent reader walks the index in the new order.
  EXPECT_EQ(testing::CommandOutput(testing::ToolsDir() + "/ntx-walk " + dir_ + "/names.ntx"),
            "3\tJONES     \n1\tSMITH     \n2\tZED       \n");
  // An edit that keeps the key redraws the row only and stays.
  EXPECT_FALSE(s.Run("<Right><Enter>5<Enter>"));
  EXPECT_EQ(s.Status(), "          Record:      2/     3");
  EXPECT_EQ(FileValue(2, 2).number, 5);
}

TEST_F(CellEditTest, TypedCharactersAreStoredInTheTablesCodePage) {
  // Code page 437 holds "é" (0x82) but not "€", which the entry refuses
  // with an alert; Enter closes it and typing goes on.
  testing::WriteTestTable(path_, {{"NAME", 'C', 6}}, {{{"abcdef"}}});
  Station dos(path_);
  EXPECT_FALSE(dos.Run("<Enter>é€<Enter>x<Enter>"));
  EXPECT_EQ(FileValue(1, 1).text, "\x82xcdef");
  EXPECT_EQ(dos.Slice(4, 1, 6), "éxcdef");
  // Code page 1252 (named by a .cpg file) holds both.
  testing::WriteTestTable(path_, {{"NAME", 'C', 6}}, {{{"abcdef"}}});
  std::ofstream(dir_ + "/t.cpg") << "1252";
  Station windows(path_);
  EXPECT_FALSE(windows.Run("<Enter>é€x<Enter>"));
  EXPECT_EQ(FileValue(1, 1).text, "\xE9\x80xdef");
  EXPECT_EQ(windows.Slice(4, 1, 6), "é€xdef");
}

TEST_F(CellEditTest, NothingToEditOnTheEndPositionOfAnEmptyTable) {
  testing::WriteTestTable(path_, kFields, {});
  Station s(path_);
  EXPECT_FALSE(s.Run(""));
  const CellGrid before = s.screen().screen();
  EXPECT_FALSE(s.Run("<Enter>X<Enter>"));
  EXPECT_EQ(s.screen().screen(), before);
  EXPECT_EQ(s.table().RecCount(), 0u);
}

TEST_F(CellEditTest, AFieldThatCannotBeWrittenIsRefusedBeforeAnyTyping) {
  const std::string digits38 = "12345678901234567890123456789012345678";
  const std::string digits45 = "-" + digits38 + "1234567";
  testing::WriteTestTable(
      path_,
      {{"NAME", 'C', 5},
       {"RATE", 'F', 8, 2},
       {"STAMP", 'D', 10},
       {"CODE", 'X', 4},
       {"BIG", 'N', 40},
       {"HUGE", 'N', 60, 10}},
      {{{"SMITH", "    1.25", "2024-01-31", "abcd", "  " + digits38, std::string(60 - 46, ' ') + digits45}}});
  struct Case {
    std::string to_the_field;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{{"<Right>", "cannot be edited"},
                                         {"<Right><Right>", "unusable width"},
                                         {"<Right><Right><Right>", "cannot be edited"},
                                         {"<Right><Right><Right><Right>", "38 digits"},
                                         {"<Right><Right><Right><Right><Right>", "45 digits"}}) {
    const std::string before = testing::ReadFile(path_);
    Station s(path_);
    EXPECT_FALSE(s.Run(c.to_the_field + "<Enter>"));
    // The alert waits now, before a key reaches an entry.
    EXPECT_TRUE(s.ScreenHas("Can't write the table")) << c.to_the_field;
    EXPECT_TRUE(s.ScreenHas(c.reason)) << c.to_the_field;
    EXPECT_NE(s.screen().cursor().shape, 2) << c.to_the_field;
    // Closing it leaves the grid as it was and the file unchanged.
    Station closed(path_);
    EXPECT_FALSE(closed.Run(c.to_the_field + "<Enter><Esc>"));
    EXPECT_FALSE(closed.ScreenHas("Can't write the table")) << c.to_the_field;
    EXPECT_EQ(closed.screen().cursor().shape, 0) << c.to_the_field;
    Station only_moved(path_);
    EXPECT_FALSE(only_moved.Run(c.to_the_field));
    EXPECT_EQ(closed.Row(4), only_moved.Row(4)) << c.to_the_field;
    EXPECT_EQ(testing::ReadFile(path_), before) << c.to_the_field;
  }
}

TEST_F(CellEditTest, AFieldWiderThanTheGridIsEditedInsideTheFrame) {
  testing::WriteTestTable(path_, {{"ID", 'C', 4}, {"TEXT", 'C', 200}},
                          {{{"A1", std::string(199, 'x') + "y"}}, {{"A2", "short"}}});
  Station s(path_);
  const auto right_edge = [&s] {
    std::string column;
    for (int row = 0; row < s.screen().screen().rows(); ++row) column += s.Slice(row, 78, 2);
    return column;
  };
  EXPECT_FALSE(s.Run(""));
  const std::string before = right_edge();
  EXPECT_FALSE(s.Run("<Right><Enter><End>"));
  EXPECT_EQ(right_edge(), before) << "the entry stays left of the frame";
  EXPECT_EQ(s.screen().cursor().col, 77);
  EXPECT_EQ(s.Slice(s.screen().cursor().row, 76, 2), "xy");
  Station left(path_);
  EXPECT_FALSE(left.Run("<Right><Enter><End>z<Esc>"));
  std::string after;
  for (int row = 0; row < left.screen().screen().rows(); ++row) after += left.Slice(row, 78, 2);
  EXPECT_EQ(after, before) << "and the row is whole again after it";
}

}  // namespace
}  // namespace quillon
