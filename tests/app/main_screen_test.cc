// The main screen: the first screen cell by cell where it matters, the
// event loop's dispatch of keys and key-bar clicks, the tone at the ends,
// the status fields, the key help window, other screen sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "screens/key_bar.h"
#include "support/headless_session.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::FieldDefinition;
using testing::HeadlessSession;
using testing::kBlackOnCyan;
using testing::kBlackOnWhite;
using testing::kFrameColour;
using testing::kWhiteOnBlack;

const std::vector<FieldDefinition> kFields = {
    {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"PAID", 'L', 1}, {"DUE", 'D', 8}, {"NOTES", 'M', 10}};

// The code points of a row from a column on (the screen text is UTF-8).
std::u32string Glyphs(const HeadlessSession& s, int row) {
  std::u32string out;
  const CellGrid& grid = s.screen().screen();
  for (int col = 0; col < grid.cols(); ++col) out += grid.at(row, col).glyph;
  return out;
}

class MainScreenTest : public testing::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    WriteSample();
  }

  static void WriteSample() {
    testing::WriteTestTable("t.dbf", kFields,
                            {{{"SMITH", "   12.50", "T", "20240131", "Paid by cheque"}},
                             {{"ADAMS", "   -3.00", "F", "        ", ""}, true},
                             {{"JONES", "  100.00", "T", "20231224", "x"}}});
  }
  // The screen after typing `keys` (the run stops at the next wait).
  CellGrid ScreenAfter(const std::string& keys) {
    HeadlessSession session;
    session.screen().Type(keys);
    EXPECT_EQ(session.Run({"t"}), std::nullopt) << keys;
    return session.screen().screen();
  }
};

TEST_F(MainScreenTest, FirstScreenTopRowAndStatusFields) {
  HeadlessSession s;
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  EXPECT_EQ(s.Row(0), ".dbf View: t.dbf" + std::string(43, ' ') + "Record:      1/     3");
  for (int col = 0; col <= 79; ++col) EXPECT_EQ(s.ColourAt(0, col), kBlackOnCyan) << col;
  EXPECT_EQ(s.screen().cursor().shape, 0);
}

TEST_F(MainScreenTest, FirstScreenKeyBar) {
  HeadlessSession s;
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  EXPECT_EQ(s.Row(24), "1Info  2Fields 3Index  4Browse 5Go To  6Html   7Search 8Delete 9Print  10Quit   ");
  const std::vector<int> digit_columns = {0, 7, 15, 23, 31, 39, 47, 55, 63, 71, 72};
  for (int col = 0; col <= 78; ++col) {
    bool digit = std::find(digit_columns.begin(), digit_columns.end(), col) != digit_columns.end();
    EXPECT_EQ(s.ColourAt(24, col), digit ? kWhiteOnBlack : kBlackOnCyan) << col;
  }
  // Column 79 of the last row is never written.
  EXPECT_EQ(s.ColourAt(24, 79), kWhiteOnBlack);
  EXPECT_EQ(s.Slice(24, 79, 1), " ");
}

TEST_F(MainScreenTest, FirstScreenFrameHeadingsAndGrid) {
  HeadlessSession s;
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  struct FrameCell {
    int row, col;
    std::string glyph;
  };
  for (const FrameCell& f : std::vector<FrameCell>{{1, 0, "╔"},
                                                   {1, 78, "╗"},
                                                   {23, 0, "╚"},
                                                   {23, 78, "╝"},
                                                   {12, 0, "║"},
                                                   {12, 78, "║"},
                                                   {1, 40, "═"}}) {
    EXPECT_EQ(s.Slice(f.row, f.col, 1), f.glyph) << f.row << "," << f.col;
    EXPECT_EQ(s.ColourAt(f.row, f.col), kFrameColour) << f.row << "," << f.col;
  }
  // Column 79 of rows 1 to 23 stays as cleared.
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(s.Slice(row, 79, 1), " ");
    EXPECT_EQ(s.ColourAt(row, 79), kWhiteOnBlack) << row;
  }
  // Headings on row 2, the heading separator on row 3, "═" with "╤" under
  // each column separator "│".
  EXPECT_EQ(s.Slice(2, 1, 11), "NAME       ");
  EXPECT_EQ(s.Slice(3, 1, 13), "═══════════╤═");
  EXPECT_EQ(s.Slice(4, 1, 13), "SMITH      │ ");
  EXPECT_EQ(s.ColourAt(2, 1), kFrameColour);
  EXPECT_EQ(s.ColourAt(4, 1), kBlackOnWhite);  // the highlighted cell
  EXPECT_EQ(s.ColourAt(5, 1), kFrameColour);   // "BG+/B" cells
  // The memo column shows "<Memo>" on every row, whatever the memo holds.
  for (int row = 4; row <= 6; ++row) EXPECT_NE(s.Row(row).find("│ <Memo>"), std::string::npos) << row;
  EXPECT_EQ(s.Row(7).find("<Memo>"), std::string::npos);
}

TEST_F(MainScreenTest, StatusFieldsFollowTheRecordAndItsMark) {
  HeadlessSession s;
  s.screen().Type("<Down>");
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  EXPECT_EQ(s.Row(0).substr(49), "<Deleted> Record:      2/     3");
  HeadlessSession t;
  t.screen().Type("<Down><Down>");
  ASSERT_EQ(t.Run({"t"}), std::nullopt);
  EXPECT_EQ(t.Row(0).substr(49), "          Record:      3/     3");
}

TEST_F(MainScreenTest, EmptyTableShowsRecordOneOfZero) {
  testing::WriteTestTable("empty.dbf", kFields, {});
  HeadlessSession s;
  ASSERT_EQ(s.Run({"empty"}), std::nullopt);
  EXPECT_EQ(s.Row(0).substr(49), "          Record:      1/     0");
}

TEST_F(MainScreenTest, EveryWayOutRestoresTheScreenAndTheCursor) {
  struct Way {
    std::string keys;
    int click_col;  // -1: none
  };
  for (const Way& way :
       std::vector<Way>{{"<Esc>", -1}, {"<F10>", -1}, {"", 72}, {"", 79}, {"<Down><F10>", -1}}) {
    HeadlessSession s;
    s.screen().Type(way.keys);
    if (way.click_col >= 0) s.screen().Click(24, way.click_col);
    ASSERT_EQ(s.Run({"t", "more", "args"}), 0) << way.keys << way.click_col;
    EXPECT_EQ(s.screen().screen(), CellGrid(25, 80)) << way.keys << way.click_col;
    EXPECT_EQ(s.screen().cursor().shape, 1);
    EXPECT_FALSE(s.screen().taken_over());
    EXPECT_EQ(s.screen().pending_input(), 0u);
  }
}

TEST_F(MainScreenTest, FormsLeftWithEscAndUnboundKeysChangeNothing) {
  const CellGrid first = ScreenAfter("");
  for (std::string key :
       {"<F3><Esc>", "<F5><Esc>", "<F7><Esc>", "<F9><Esc>", "<F11><Esc>", "<A-F2>", "x", "<Tab>"}) {
    EXPECT_EQ(ScreenAfter(key), first) << key;
  }
}

TEST_F(MainScreenTest, HtmlKeyAsksFirstAndNoChangesNothing) {
  HeadlessSession s;
  s.screen().Type("<F6>");
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  bool asked = false;
  for (int row = 0; row < 25; ++row) asked |= s.Row(row).find("Generate HTML table?") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_EQ(ScreenAfter("<F6><Esc>"), ScreenAfter(""));
  EXPECT_EQ(ScreenAfter("<F6>n"), ScreenAfter(""));
}

TEST_F(MainScreenTest, HtmlKeyNeedsTheFileLock) {
  auto other = Table::Open("t.dbf");
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE((*other)->LockRecord(2).ok());
  HeadlessSession refused;
  refused.screen().Type("<F6>y");
  ASSERT_EQ(refused.Run({"t"}), std::nullopt);
  bool told = false, second_line = false;
  for (int row = 0; row < 25; ++row) {
    told |= refused.Row(row).find("Database is being edited remotely") != std::string::npos;
    second_line |= refused.Row(row).find("can't perform request") != std::string::npos;
  }
  EXPECT_TRUE(told);
  EXPECT_TRUE(second_line);
  EXPECT_EQ(ScreenAfter("<F6>y<Enter>"), ScreenAfter(""));
  // Once the other station lets go, "Yes" runs under the file lock.
  (*other)->UnlockAll();
  EXPECT_EQ(ScreenAfter("<F6>y"), ScreenAfter(""));
}

TEST_F(MainScreenTest, NavigationKeysReachTheBrowser) {
  HeadlessSession s;
  s.screen().Type("<C-PgDn><Right>");
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  EXPECT_EQ(s.Row(0).substr(59), "Record:      3/     3");
  EXPECT_EQ(s.ColourAt(6, 14), kBlackOnWhite);  // JONES's AMOUNT
  EXPECT_EQ(s.ColourAt(6, 1), kFrameColour);
}

TEST_F(MainScreenTest, KeyBarClicksActAsTheirFunctionKeys) {
  struct Click {
    int row, col;
    bool toggles;  // the click lands on the Delete slot: F8
  };
  for (const Click& c : std::vector<Click>{{24, 56, true},
                                           {24, 63, true},      // the digit 9 belongs to the slot before
                                           {24, 55, false},     // the digit 8: Search slot
                                           {24, 64, false},     // Print
                                           {23, 56, false},     // not the key bar
                                           {24, 40, false}}) {  // Html: a click does nothing
    WriteSample();
    HeadlessSession s;
    s.screen().Click(c.row, c.col);
    ASSERT_EQ(s.Run({"t"}), std::nullopt);
    EXPECT_EQ(s.Row(0).substr(49, 9), c.toggles ? "<Deleted>" : "         ") << c.row << "," << c.col;
  }
  // The Html slot neither asks nor draws.
  HeadlessSession html;
  html.screen().Click(24, 44);
  ASSERT_EQ(html.Run({"t"}), std::nullopt);
  EXPECT_EQ(html.screen().screen(), ScreenAfter(""));
  // Outside the screen nothing is under the pointer: no slot, no quit.
  for (auto [row, col] :
       std::vector<std::pair<int, int>>{{24, 80}, {24, 81}, {24, 500}, {25, 75}, {400, 3}, {5, 80}}) {
    HeadlessSession s;
    s.screen().Click(row, col);
    EXPECT_EQ(s.Run({"t"}), std::nullopt) << row << "," << col;
    EXPECT_EQ(s.screen().screen(), ScreenAfter("")) << row << "," << col;
  }
}

TEST_F(MainScreenTest, OnlyALeftPressMovesTheHighlight) {
  // Row 6 is JONES, column 14 its AMOUNT.
  HeadlessSession left;
  left.screen().Click(6, 14);
  ASSERT_EQ(left.Run({"t"}), std::nullopt);
  EXPECT_EQ(left.Row(0).substr(59), "Record:      3/     3");
  EXPECT_EQ(left.ColourAt(6, 14), kBlackOnWhite);
  for (MouseAction button : {MouseAction::kRightPress, MouseAction::kMiddlePress}) {
    HeadlessSession s;
    s.screen().Click(6, 14, button);
    ASSERT_EQ(s.Run({"t"}), std::nullopt);
    EXPECT_EQ(s.screen().screen(), ScreenAfter("")) << static_cast<int>(button);
    // The key bar acts on any button: the Delete slot marks the record.
    WriteSample();
    HeadlessSession bar;
    bar.screen().Click(24, 56, button);
    ASSERT_EQ(bar.Run({"t"}), std::nullopt);
    EXPECT_EQ(bar.Row(0).substr(49, 9), "<Deleted>") << static_cast<int>(button);
    WriteSample();
  }
}

TEST_F(MainScreenTest, PointerMotionIsSkipped) {
  HeadlessSession s;
  s.console().SetMouse(true, true);
  s.screen().MoveMouse(24, 56);
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  EXPECT_EQ(s.Row(0).substr(49, 9), "         ");
}

TEST_F(MainScreenTest, ToneSoundsOnTheEventAfterRunningIntoAnEnd) {
  struct Case {
    std::string keys;
    size_t tones;
  };
  for (const Case& c : std::vector<Case>{{"<Up>", 0},
                                         {"<Up><Right>", 1},
                                         {"<Up><Right><Left>", 1},
                                         {"<Down><Down>", 0},
                                         {"<Down><Down><Down>", 0},
                                         {"<Down><Down><Down><Left>", 1},
                                         {"<PgUp><A-F1>", 1}}) {
    HeadlessSession s;
    s.screen().Type(c.keys);
    ASSERT_EQ(s.Run({"t"}), std::nullopt);
    ASSERT_EQ(s.screen().tones().size(), c.tones) << c.keys;
    if (c.tones) {
      EXPECT_EQ(s.screen().tones()[0].hertz, 400);
      EXPECT_EQ(s.screen().tones()[0].ticks, 3);
    }
  }
  // An empty table has no record to move to in either direction.
  testing::WriteTestTable("empty.dbf", kFields, {});
  for (const char* key : {"<Up>", "<PgUp>", "<Down>", "<PgDn>"}) {
    HeadlessSession s;
    s.screen().Type(std::string(key) + "<Right>");
    ASSERT_EQ(s.Run({"empty"}), std::nullopt);
    EXPECT_EQ(s.screen().tones().size(), 1u) << key;
  }
}

TEST_F(MainScreenTest, KeyHelpWindowAndExactRestore) {
  HeadlessSession s;
  s.screen().Type("<A-F1>");
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  // The title is centred in 42 columns from column 18; columns 60 and 61
  // keep the frame's line.
  EXPECT_EQ(s.Slice(2, 17, 46), "╔══════════Quillon available keys════════════╗");
  EXPECT_EQ(s.Slice(3, 17, 46), "║" + std::string(44, ' ') + "║");
  EXPECT_EQ(s.Slice(4, 18, 44), "          F1  File info                     ");
  EXPECT_EQ(s.Slice(13, 22, 38), "      F10 Quit Quillon                ");
  EXPECT_EQ(s.Slice(15, 22, 38), "      F11 Export SDF/Delimited/Dbf    ");
  EXPECT_EQ(s.Slice(19, 22, 38), "      Esc   Quit Quillon              ");
  EXPECT_EQ(s.Slice(22, 17, 1), "╚");
  EXPECT_EQ(s.Slice(22, 62, 1), "╝");
  for (int row = 2; row <= 22; ++row) {
    for (int col = 17; col <= 62; ++col) ASSERT_EQ(s.ColourAt(row, col), kBlackOnWhite) << row << "," << col;
  }
  EXPECT_EQ(s.ColourAt(1, 17), kFrameColour);

  // Any key closes it, Esc included, without quitting; the screen is back
  // exactly, without a redraw by the browser.
  for (std::string key : {"<Esc>", "<F10>", "a"}) {
    HeadlessSession closed;
    closed.screen().Type("<A-F1>" + key);
    ASSERT_EQ(closed.Run({"t"}), std::nullopt) << key;
    EXPECT_EQ(closed.screen().screen(), ScreenAfter("")) << key;
  }
}

TEST_F(MainScreenTest, TableTextIsShownInTheTablesCodePage) {
  testing::WriteTestTable("cp.dbf", {{"NAME", 'C', 10}}, {{{"caf\xE9"}}});
  HeadlessSession dos;
  ASSERT_EQ(dos.Run({"cp"}), std::nullopt);
  EXPECT_EQ(dos.Slice(4, 1, 4), "cafΘ");  // code page 437 when nothing says otherwise
  std::ofstream("cp.cpg") << "1252";
  HeadlessSession windows;
  ASSERT_EQ(windows.Run({"cp"}), std::nullopt);
  EXPECT_EQ(windows.Slice(4, 1, 4), "café");
  // A field name is decoded like the cells beside it.
  testing::WriteTestTable("names.dbf", {{"N\xE9", 'C', 4}, {"CAF\xC9", 'C', 4}}, {{{"\xE9t\xE9", "x"}}});
  std::ofstream("names.cpg") << "1252";
  HeadlessSession named;
  ASSERT_EQ(named.Run({"names"}), std::nullopt);
  EXPECT_EQ(named.Slice(2, 1, 2), "Né");
  EXPECT_EQ(named.Slice(4, 1, 3), "été");
  EXPECT_NE(named.Row(2).find("CAFÉ"), std::string::npos) << named.Row(2);
}

TEST_F(MainScreenTest, WideAndCombiningCharactersKeepEveryColumnUnderItsHeading) {
  // UTF-8 text: an ideograph, e + combining acute, an emoji, a zero-width
  // joiner and a Thai vowel mark; the second column must stay put.
  const std::string text =
      "\xE4\xB8\xAD"
      "e\xCC\x81"
      "\xF0\x9F\x98\x80"
      "\xE2\x80\x8D"
      "\xE0\xB8\xB1"
      "z";
  testing::WriteTestTable("wide.dbf", {{"TEXT", 'C', 20}, {"NEXT", 'C', 4}}, {{{text, "ok"}}});
  std::ofstream("wide.cpg") << "UTF-8";
  HeadlessSession s;
  ASSERT_EQ(s.Run({"wide"}), std::nullopt);
  const size_t heading_col = Glyphs(s, 2).find(U"NEXT");
  ASSERT_NE(heading_col, std::u32string::npos);
  EXPECT_EQ(Glyphs(s, 4).substr(heading_col, 2), U"ok");
  EXPECT_EQ(Glyphs(s, 4).substr(1, 8), U"\uFFFDe\uFFFD\uFFFD\uFFFD\uFFFDz ");
}

TEST_F(MainScreenTest, ControlBytesOfTheTableNeverReachTheScreenAsControls) {
  testing::WriteTestTable("esc.dbf", {{"NAME", 'C', 10}}, {{{"\x1B[2J\x07\x0D"}}});
  HeadlessSession s;
  ASSERT_EQ(s.Run({"esc"}), std::nullopt);
  for (char32_t glyph : Glyphs(s, 4)) EXPECT_GE(glyph, U' ');
  EXPECT_EQ(s.Slice(4, 1, 4), "←[2J");
}

TEST_F(MainScreenTest, KeyBarSlotsFollowTheScreenWidth) {
  HeadlessSession s80;
  for (int col = 0; col < 80; ++col) EXPECT_EQ(KeyBarSlotAt(s80.console(), col), col / 8) << col;
  HeadlessSession s132(25, 132);
  ASSERT_EQ(s132.console().TakeOver().ok(), true);
  EXPECT_EQ(KeyBarSlotAt(s132.console(), 0), 0);
  EXPECT_EQ(KeyBarSlotAt(s132.console(), 13), 0);
  EXPECT_EQ(KeyBarSlotAt(s132.console(), 14), 1);
  EXPECT_EQ(KeyBarSlotAt(s132.console(), 131), 9);
  for (int col : {-1, 80, 81, 1000}) EXPECT_EQ(KeyBarSlotAt(s80.console(), col), -1) << col;
  EXPECT_EQ(KeyBarSlotAt(s132.console(), 132), -1);
}

TEST_F(MainScreenTest, WideScreenSpreadsTheKeyBar) {
  HeadlessSession s(25, 132);
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  // Step 13.1: digit 10 at column 117, its label at 119.
  EXPECT_EQ(s.Slice(24, 117, 6), "10Quit");
  EXPECT_EQ(s.Slice(24, 13, 7), "2Fields");
  EXPECT_EQ(s.Slice(1, 130, 1), "╗");
  EXPECT_EQ(s.Row(0).substr(49), std::string(10, ' ') + "Record:      1/     3" + std::string(52, ' '));
}

TEST_F(MainScreenTest, ResizeRedrawsEverythingOnTheSameRecordAndColumn) {
  HeadlessSession s;
  s.screen().Type("<Down><Right>");
  s.screen().Resize(30, 100);
  ASSERT_EQ(s.Run({"t"}), std::nullopt);
  EXPECT_EQ(s.Slice(29, 0, 7), "1Info  ");
  EXPECT_EQ(s.Slice(29, 89, 6), "10Quit");  // step 9.9
  EXPECT_EQ(s.Slice(1, 98, 1), "╗");
  EXPECT_EQ(s.Slice(28, 0, 1), "╚");
  EXPECT_EQ(s.Row(0).substr(59, 21), "Record:      2/     3");
  int adams_row = -1;
  for (int row = 4; row < 28; ++row) {
    if (s.Row(row).find("ADAMS") != std::string::npos) adams_row = row;
  }
  ASSERT_GT(adams_row, 0);
  EXPECT_EQ(s.ColourAt(adams_row, 14), kBlackOnWhite);
  // Shrinking below the minimum shows one line in place of the screen and
  // acts on nothing but the quitting keys; growing back shows everything
  // again, even at the very size it had.
  HeadlessSession tiny;
  tiny.screen().Resize(20, 70);
  tiny.screen().Type("<Down>");
  tiny.screen().Resize(25, 80);
  ASSERT_EQ(tiny.Run({"t"}), std::nullopt);
  EXPECT_EQ(tiny.Row(0).substr(59), "Record:      1/     3");
  for (int row = 0; row < 25; ++row) EXPECT_EQ(tiny.Row(row), ScreenAfter("").RowText(row)) << row;
  HeadlessSession small;
  small.screen().Resize(20, 79);
  ASSERT_EQ(small.Run({"t"}), std::nullopt);
  EXPECT_EQ(small.Row(0).rfind("The terminal is 79x20; Quillon needs at least 80x24. ", 0), 0u)
      << small.Row(0);
  for (int row = 1; row < 20; ++row) EXPECT_EQ(small.Row(row), std::string(79, ' ')) << row;
  for (const char* quit : {"<Esc>", "<F10>"}) {
    HeadlessSession gone;
    gone.screen().Resize(10, 40);
    gone.screen().Type(quit);
    EXPECT_EQ(gone.Run({"t"}), 0) << quit;
  }
  // A resize while the key help window waits is caught up on its return.
  HeadlessSession modal;
  modal.screen().Type("<A-F1>");
  modal.screen().Resize(30, 100);
  modal.screen().Type("<Esc>");
  ASSERT_EQ(modal.Run({"t"}), std::nullopt);
  EXPECT_EQ(modal.Slice(29, 89, 6), "10Quit");
  EXPECT_EQ(modal.Slice(28, 0, 1), "╚");
  // A click on the last row acts on the slot under it: column 95 is Quit.
  HeadlessSession quit;
  quit.screen().Resize(30, 100);
  quit.screen().Click(29, 95);
  EXPECT_EQ(quit.Run({"t"}), 0);
}

bool Has(const HeadlessSession& s, const std::string& text) {
  for (int row = 0; row < s.screen().screen().rows(); ++row) {
    if (s.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// While a window waits, a resize draws the main screen at the new size and
// the window over it, not the old screen in a corner of the new one.
TEST_F(MainScreenTest, ResizeWhileAWindowIsOpenRedrawsTheScreenUnderIt) {
  const auto main_screen_at_new_size = [](const HeadlessSession& s, const std::string& key_bar) {
    EXPECT_NE(s.Row(29).find(key_bar), std::string::npos) << s.Row(29);
    EXPECT_EQ(s.Slice(1, 98, 1), "╗");
    EXPECT_EQ(s.Slice(28, 0, 1), "╚");
    EXPECT_EQ(s.Row(0).substr(59, 21), "Record:      1/     3");
  };
  struct OpenWindow {
    const char* keys;
    std::vector<std::string> shown;  // the window over the redrawn screen
    std::string key_bar = "4Browse";
  };
  const OpenWindow windows[] = {
      {"<F1>", {"dBASE File Info", "Number of Records: 3", "SMITH"}},
      {"<F2>", {"Decimals", "ESC - Exit", "AMOUNT", "SMITH"}},
      {"<F3>NA", {"Create dBASE Index File", "INDEX ON", "UNIQUE", "F10:Fields", "NA ", "SMITH"}},
      {"<F4>", {"NAME       = SMITH", "AMOUNT     =    12.50"}, "4Table"},
      {"<F5>", {"Go to Record", "Enter record number to go to:", "SMITH"}},
      {"<F6>", {"Generate HTML table?", "SMITH"}},
      {"<F7>", {"Search", "Enter data to search for:", "SMITH"}},
      {"<F9>", {"Print data", "PRINT TO  PRN", "Header", "SMITH"}},
      {"<F11>", {"Export data File", "COPY TO", "DELIMITED", "SMITH"}},
      {"<A-F1>", {"Quillon available keys", "F12 Append records"}},
      // The entry over its cell keeps what was typed: BRO over SMITH.
      {"<Enter>BRO", {"BROTH"}},
  };
  for (const OpenWindow& window : windows) {
    HeadlessSession session;
    session.screen().Type(window.keys);
    session.screen().Resize(30, 100);
    ASSERT_EQ(session.Run({"t"}), std::nullopt) << window.keys;
    SCOPED_TRACE(window.keys);
    main_screen_at_new_size(session, window.key_bar);
    for (const std::string& text : window.shown) EXPECT_TRUE(Has(session, text)) << text;
  }

  // The entry still writes what was typed before and after the resize.
  HeadlessSession written;
  written.screen().Type("<Enter>BRO");
  written.screen().Resize(30, 100);
  written.screen().Type("WN<Enter>");
  ASSERT_EQ(written.Run({"t"}), std::nullopt);
  EXPECT_TRUE(Has(written, "BROWN"));
  EXPECT_FALSE(Has(written, "SMITH"));
}

}  // namespace
}  // namespace quillon
