// The field structure list: its row texts, the window, the scroll bar's
// thumb row for each highlighted field, the tone at either end, the results
// of Esc and Enter, and the caller's colour put back.
#include "info/field_structure.h"

#include <gtest/gtest.h>

#include "support/headless_session.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::FieldDefinition;
using testing::Station;

TEST(FieldStructureRowTest, LaysOutNameTypeSizeAndDecimals) {
  const std::vector<std::pair<FieldInfo, std::string>> cases = {
      {{"AMOUNT", FieldType::kNumeric, 12, 2}, "AMOUNT        N       12           2"},
      {{"BORN", FieldType::kDate, 8, 0}, "BORN          D        8           0"},
      {{"LONGESTNAM", FieldType::kCharacter, 254, 0}, "LONGESTNAM    C      254           0"},
      {{"NOTES", FieldType::kMemo, 10, 0}, "NOTES         M       10           0"},
      {{"OK", FieldType::kLogical, 1, 0}, "OK            L        1           0"},
      // A type the program does not read shows the letter the file stores.
      {{"PICTURE", FieldType::kUnknown, 10, 0, 0, 'G'}, "PICTURE       G       10           0"},
      {{"ODD", FieldType::kUnknown, 4, 0, 0, 'x'}, "ODD           x        4           0"},
  };
  for (const auto& [field, row] : cases) {
    EXPECT_EQ(FieldStructureRow(field), row) << field.name;
    EXPECT_EQ(FieldStructureRow(field).size(), 36u) << field.name;
  }
  // Columns counted from 1: the length ends in column 24, the decimals in 36.
  const std::string amount = FieldStructureRow({"AMOUNT", FieldType::kNumeric, 12, 2});
  EXPECT_EQ(amount.substr(14, 1), "N");
  EXPECT_EQ(amount.substr(20, 4), "  12");
  EXPECT_EQ(amount.substr(33, 3), "  2");
}

std::vector<FieldDefinition> Fields(int count) {
  std::vector<FieldDefinition> fields;
  for (int i = 1; i <= count; ++i) fields.push_back({"F" + std::to_string(i), 'C', i});
  return fields;
}

class FieldStructureTest : public testing::InScratchFolder {
 protected:
  // The structure list of a table with `count` fields after `keys`; the
  // result when a key closed it.
  std::optional<std::optional<int>> Run(int count, const std::string& keys) {
    testing::WriteTestTable("t.dbf", Fields(count), {});
    c_ = std::make_unique<Station>("t.dbf");
    std::optional<int> chosen;
    if (!c_->Run(keys, [&] { chosen = ShowFieldStructure(c_->console(), c_->table()); })) return std::nullopt;
    return chosen;
  }
  // The row of column 60 that shows the thumb; -1 when not exactly one does.
  int ThumbRow() const {
    const Colour thumb = c_->console().StandardOf("N/W*"), track = c_->console().StandardOf("W+/W*");
    int found = -1;
    for (int row = 10; row <= 14; ++row) {
      if (c_->Slice(row, 60, 1) != "█") return -1;
      const Colour colour = c_->ColourAt(row, 60);
      if (colour == thumb) {
        if (found >= 0) return -1;
        found = row;
      } else if (colour != track) {
        return -1;
      }
    }
    return found;
  }
  // The screen row whose list text is highlighted; -1 when none.
  int HighlightRow() const {
    const Colour highlight = c_->console().EnhancedOf("N/W,b/W*");
    for (int row = 10; row <= 14; ++row) {
      if (c_->ColourAt(row, 40) == highlight) return row;
    }
    return -1;
  }
  std::unique_ptr<Station> c_;
};

TEST_F(FieldStructureTest, DrawsTheWindowTheListAndTheBar) {
  ASSERT_EQ(Run(3, ""), std::nullopt);
  auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  EXPECT_EQ(c_->Slice(7, 18, 45), "╔" + repeat("═", 43) + "╗");
  EXPECT_EQ(c_->Slice(8, 18, 45), "║  Field        Type   Size       Decimals  ║");
  EXPECT_EQ(c_->Slice(9, 18, 45), "║ ┌" + repeat("─", 39) + "┐ ║");
  EXPECT_EQ(c_->Slice(15, 18, 45), "║ └" + repeat("─", 39) + "┘ ║");
  EXPECT_EQ(c_->Slice(16, 18, 45), "║  ESC - Exit                 ↑↓ PgUp,PgDn  ║");
  EXPECT_EQ(c_->Slice(17, 18, 45), "╚" + repeat("═", 43) + "╝");
  // The 37-character rows stand in the 39 columns of the list; whatever
  // the browser's placement, each row shows its field and nothing else.
  const std::vector<std::string> expected = {FieldStructureRow({"F1", FieldType::kCharacter, 1, 0}),
                                             FieldStructureRow({"F2", FieldType::kCharacter, 2, 0}),
                                             FieldStructureRow({"F3", FieldType::kCharacter, 3, 0})};
  for (int i = 0; i < 3; ++i) {
    const std::string row = c_->Slice(10 + i, 21, 39);
    EXPECT_NE(row.find(expected[i]), std::string::npos) << row;
  }
  EXPECT_EQ(c_->Slice(13, 21, 39), std::string(39, ' '));
  EXPECT_EQ(c_->Slice(14, 21, 39), std::string(39, ' '));
  EXPECT_EQ(c_->Slice(9, 60, 1), "┐");
  EXPECT_EQ(ThumbRow(), 10);
  EXPECT_EQ(HighlightRow(), 10);
  EXPECT_EQ(c_->ColourAt(8, 21), c_->console().StandardOf("N/W"));
  EXPECT_EQ(c_->ColourAt(11, 40), c_->console().StandardOf("N/W"));
}

TEST_F(FieldStructureTest, TheThumbFollowsTheHighlightedField) {
  struct Case {
    int fields;
    std::string keys;
    int thumb_row;
  };
  const std::vector<Case> cases = {
      {3, "", 10},
      {3, "<Down>", 12},
      {3, "<Down><Down>", 14},
      {10, "", 10},
      {10, "<Down><Down>", 11},
      {10, "<Down><Down><Down><Down>", 12},
      {10, "<C-PgDn>", 14},
      {10, "<C-PgDn><C-PgUp>", 10},
      {10, "<PgDn>", 12},
      {1, "<Down>", 10},
      {1, "<PgDn><C-PgDn>", 10},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.fields, c.keys), std::nullopt) << c.fields << c.keys;
    EXPECT_EQ(ThumbRow(), c.thumb_row) << c.fields << c.keys;
  }
}

TEST_F(FieldStructureTest, RunningIntoEitherEndSoundsOneLowToneAndChangesNothing) {
  for (std::string keys : {"<Up>", "<Down><Down><Down>", "<PgUp>", "<C-PgDn><Down>"}) {
    ASSERT_EQ(Run(3, keys), std::nullopt) << keys;
    ASSERT_EQ(c_->screen().tones().size(), 1u) << keys;
    EXPECT_DOUBLE_EQ(c_->screen().tones()[0].hertz, 87.3) << keys;
    EXPECT_DOUBLE_EQ(c_->screen().tones()[0].ticks, 1) << keys;
  }
  ASSERT_EQ(Run(3, "<Down><Down><Down>"), std::nullopt);
  EXPECT_EQ(HighlightRow(), 12);
  EXPECT_EQ(ThumbRow(), 14);
  // Keys outside the movement table are ignored without a sound.
  ASSERT_EQ(Run(3, "<Down>x<F1><Left><Tab>"), std::nullopt);
  EXPECT_TRUE(c_->screen().tones().empty());
  EXPECT_EQ(HighlightRow(), 11);
}

TEST_F(FieldStructureTest, EscGivesNothingAndEnterTheHighlightedFieldNumber) {
  EXPECT_EQ(Run(10, "<Esc>"), std::make_optional(std::optional<int>()));
  EXPECT_EQ(Run(10, "<Enter>"), std::optional<std::optional<int>>(1));
  // The fourth field, reached from the bottom so that it stands elsewhere
  // in the window than on the way down.
  EXPECT_EQ(Run(10, "<C-PgDn><Up><Up><Up><Up><Up><Up><Enter>"), std::optional<std::optional<int>>(4));
  EXPECT_EQ(Run(10, "<Down><Down><Down><Enter>"), std::optional<std::optional<int>>(4));
  EXPECT_EQ(Run(3, "<Down><Down><Down><Down><Enter>"), std::optional<std::optional<int>>(3));
}

TEST_F(FieldStructureTest, TheCallersColourIsPutBack) {
  testing::WriteTestTable("t.dbf", Fields(3), {});
  Station c("t.dbf");
  c.console().SetColour("GR+/RB,W/B");
  const std::string colour = c.console().ColourText();
  for (std::string keys : {"<Esc>", "<Down><Enter>"}) {
    ASSERT_TRUE(c.Run(keys, [&] { ShowFieldStructure(c.console(), c.table()); })) << keys;
    EXPECT_EQ(c.console().ColourText(), colour) << keys;
  }
}

TEST_F(FieldStructureTest, TheMainScreenRedrawsItsGridAfterTheList) {
  testing::WriteTestTable("t.dbf", Fields(3), {{{"a", "bb", "ccc"}}});
  auto screen_after = [](const std::string& keys) {
    testing::HeadlessSession s;
    s.screen().Type(keys);
    EXPECT_EQ(s.Run({"t"}), std::nullopt) << keys;
    return s.screen().screen();
  };
  const CellGrid main = screen_after("");
  EXPECT_NE(screen_after("<F2>"), main);
  EXPECT_EQ(screen_after("<F2><Esc>"), main);
  EXPECT_EQ(screen_after("<F2><Down><Enter>"), main);
}

}  // namespace
}  // namespace quillon
