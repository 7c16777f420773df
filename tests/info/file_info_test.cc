// The file facts window: the name as shown, every fact at its place, the
// frame and divider, and a screen, colour and cursor exactly as before once
// a key closes it.
#include "info/file_info.h"

#include <gtest/gtest.h>

#include "support/headless_session.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::HeadlessSession;
using testing::Station;

// ShownFileName keeps only what follows the last backslash or colon, wherever either stands, and
// leaves forward slashes alone; a name ending in a backslash therefore shows as empty.
TEST(ShownFileNameTest, DropsDriveAndBackslashDirectoriesOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\DATA\\SALES.DBF", "SALES.DBF"}, {"D:SALES.DBF", "SALES.DBF"},
      {"..\\SALES.DBF", "SALES.DBF"},       {"data/sales.dbf", "data/sales.dbf"},
      {"sales.dbf", "sales.dbf"},           {"C:\\A:B\\x.dbf", "x.dbf"},
      {"A:\\dir:x.dbf", "x.dbf"},           {"dir\\", ""},
  };
  // Streaming the given name tags each failed expectation with its case.
  for (const auto& [given, shown] : cases) EXPECT_EQ(ShownFileName(given), shown) << given;
}

// Before each test the fixture writes a three-record table into the scratch folder, so every test
// reads the same facts from its window.
class FileInfoTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    // Record size 19 is the deletion byte plus the 10-byte NAME and the 8-byte AMOUNT; the
    // header's 97 bytes are 32 plus 32 for each of the two fields plus one terminator.
    testing::WriteTestTable("t.dbf", {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}},
                            {{{"SMITH", "   12.50"}}, {{"ADAMS", "   -3.00"}}, {{"JONES", "  100.00"}}});
  }
};

// The whole program runs with only F1 queued. Run is expected to end without an exit status, with
// the window still on the screen to read.
TEST_F(FileInfoTest, ShowsEveryFactAtItsPlace) {
  HeadlessSession s;
  s.screen().Type("<F1>");
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  // Glyphs are turned back into UTF-8 so that frame characters compare as whole multibyte strings
  // rather than as single bytes.
  auto slice = [&](int row, int col, int length) {
    std::string out;
    for (int c = col; c < col + length; ++c) AppendUtf8(out, s.screen().screen().at(row, c).glyph);
    return out;
  };
  auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  // The frame spans columns 17 to 62: 1 + 13 + 15 title characters + 16 + 1 = 46 cells.
  EXPECT_EQ(slice(2, 17, 46), "╔" + repeat("═", 13) + "dBASE File Info" + repeat("═", 16) + "╗");
  EXPECT_EQ(slice(3, 17, 46), "║" + std::string(44, ' ') + "║");
  // The name sits in the 44 interior cells from column 18: 4 + 24 + 16 blanks = 44.
  EXPECT_EQ(slice(4, 18, 44),
            "    "
            "     Name of File: t.dbf" +
                std::string(16, ' '));
  EXPECT_EQ(slice(5, 22, 28), "     Type of File: dBase III");
  EXPECT_EQ(slice(6, 22, 30), "     Last Updated: 31-01-2024 ");
  EXPECT_EQ(slice(8, 22, 28), "      Header Size: 97 bytes ");
  EXPECT_EQ(slice(9, 22, 28), "      Record Size: 19 bytes ");
  EXPECT_EQ(slice(11, 22, 21), " Number of Fields: 2 ");
  EXPECT_EQ(slice(12, 22, 21), "Number of Records: 3 ");
  EXPECT_EQ(slice(13, 17, 46), "╟" + repeat("─", 44) + "╢");
  EXPECT_EQ(slice(14, 17, 46),
            "║" + std::string(9, ' ') + "Quillon ♦ Version 0.99 " + std::string(12, ' ') + "║");
  // Only the presence of the credit rows is pinned here; their text may change without failing
  // this test.
  for (int row : {16, 18}) {
    const std::string credits = slice(row, 18, 43);
    EXPECT_NE(credits.find_first_not_of(' '), std::string::npos) << row;
  }
  EXPECT_EQ(slice(20, 17, 46), "╚" + repeat("═", 44) + "╝");
  // ASSERT stops at the first wrong cell rather than reporting each of the 19 × 46 = 874 cells.
  for (int row = 2; row <= 20; ++row) {
    for (int col = 17; col <= 62; ++col)
      ASSERT_EQ(s.ColourAt(row, col), testing::kBlackOnWhite) << row << col;
  }
  // Outside the window the main screen stands unchanged.
  EXPECT_EQ(s.ColourAt(10, 16), testing::kFrameColour);
}

// The window is called directly with no key queued, so Run reports false and the window stays open
// to inspect.
TEST_F(FileInfoTest, CreditsAreCentredInTheWindow) {
  Station c("t.dbf");
  ASSERT_FALSE(c.Run("", [&] { ShowFileInfo(c.console(), c.table(), "t.dbf"); }));
  for (int row : {16, 18}) {
    // Row 16 is read from column 18 and row 18 from column 19, both 42 wide. Centred means the
    // left margin equals the right or is one less: 21 characters in 42 leave margins of 10 and 11.
    const std::string line = c.Slice(row, row == 16 ? 18 : 19, 42);
    const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos) << row;
    EXPECT_LE(first, line.size() - 1 - last) << row;
    EXPECT_GE(first + 1, line.size() - 1 - last) << row;
  }
}

// The screen, colour, position and cursor are set to distinct values first, so restoring any
// default instead would show as a difference.
TEST_F(FileInfoTest, AnyKeyClosesWithScreenColourAndCursorAsBefore) {
  Station c("t.dbf");
  c.console().Write(3, 20, "under the window", "GR+/B");
  c.console().SetColour("W+/R,B/GR");
  c.console().SetPos(7, 33);
  c.console().SetCursor(2);
  c.console().Flush();
  const CellGrid before = c.screen().screen();
  const std::string colour = c.console().ColourText();
  // The same station is reused for each key, so each run also checks that the previous close left
  // nothing behind.
  for (std::string key : {"x", "<Esc>", "<F10>", "<Enter>"}) {
    ASSERT_TRUE(c.Run(key, [&] { ShowFileInfo(c.console(), c.table(), "t.dbf"); })) << key;
    c.console().Flush();
    EXPECT_EQ(c.screen().screen(), before) << key;
    EXPECT_EQ(c.console().ColourText(), colour) << key;
    EXPECT_EQ(c.console().row(), 7) << key;
    EXPECT_EQ(c.console().col(), 33) << key;
    EXPECT_EQ(c.console().cursor_shape(), 2) << key;
    EXPECT_EQ(c.screen().pending_input(), 0u) << key;
  }
}

// The closing key must be consumed by the window: F10 does not quit and Esc, F4 and Down do not
// act, so the screen matches a run with no keys at all.
TEST_F(FileInfoTest, TheClosingKeyDoesNothingOnTheMainScreen) {
  auto screen_after = [](const std::string& keys) {
    HeadlessSession s;
    s.screen().Type(keys);
    EXPECT_EQ(s.Run({"t"}), std::nullopt) << keys;
    return s.screen().screen();
  };
  const CellGrid main = screen_after("");
  for (std::string key : {"<F10>", "<Esc>", "<F4>", "<Down>"})
    EXPECT_EQ(screen_after("<F1>" + key), main) << key;
}

// Column 41 follows the 19-character label that starts at column 22; the 28-character name is
// expected in full, not cut.
TEST_F(FileInfoTest, AnEmptyTableAndALongNameAreShownAsTheyAre) {
  const std::string name = "a_table_with_a_long_name.dbf";
  testing::WriteTestTable(name, {{"NAME", 'C', 10}}, {});
  Station c(name);
  ASSERT_FALSE(c.Run("", [&] { ShowFileInfo(c.console(), c.table(), name); }));
  EXPECT_EQ(c.Slice(4, 41, static_cast<int>(name.size())), name);
  EXPECT_EQ(c.Slice(12, 22, 21), "Number of Records: 0 ");
  EXPECT_EQ(c.Slice(11, 22, 21), " Number of Fields: 1 ");
}

// The count of 5 shows the figures come from the file when the window is drawn, not from when this
// station opened it.
TEST_F(FileInfoTest, FiguresAreReadWhenTheWindowIsDrawn) {
  Station c("t.dbf");
  // Another station appends two records after this one opened the table.
  auto other = Table::Open("t.dbf");
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE((*other)->AppendBlank().ok());
  ASSERT_TRUE((*other)->AppendBlank().ok());
  (*other)->UnlockAll();
  ASSERT_FALSE(c.Run("", [&] { ShowFileInfo(c.console(), c.table(), "t.dbf"); }));
  EXPECT_EQ(c.Slice(12, 22, 21), "Number of Records: 5 ");
}

}  // namespace
}  // namespace quillon
