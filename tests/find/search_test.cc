// F7 on the main screen: the search dialog, the text kept per column, the
// scan from the current record in each field type, its alerts, Esc, and
// upper-casing in the table's code page.
#include "find/search.h"

#include <gtest/gtest.h>

#include <fstream>

#include "find/field_functions.h"
#include "support/headless_console.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::Cells;
using testing::Repeat;
using testing::Station;

const std::string kLongRemark = Repeat("abcdefghij", 10);

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::ScratchDir() + "/t.dbf";
    testing::WriteTestTable(path_,
                            {{"NAME", 'C', 10},
                             {"AMOUNT", 'N', 8, 2},
                             {"PAID", 'L', 1},
                             {"DUE", 'D', 8},
                             {"REMARK", 'C', 100},
                             {"NOTES", 'M', 10}},
                            {{{"ADAMS", "    3.00", "T", "19980112", "first"}},
                             {{"Goldsmith", "   12.50", "F", "19981215", "x"}},
                             {{"JONES", "  100.00", "T", "19970101", kLongRemark}},
                             {{"SMITHERS", "    2.50", "F", "        ", ""}, true},
                             {{"smith", "   -3.00", "T", "19981201", "", "a memo"}}});
  }
  std::string path_;
};

TEST_F(SearchTest, TheDialogAsksForTheText) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<F7>"));
  EXPECT_EQ(Cells(s.Row(12), 17, 46), "╔" + Repeat("═", 17) + " Search" + Repeat("═", 18) + "══╗");
  EXPECT_EQ(Cells(s.Row(13), 17, 46),
            "║" + std::string(8, ' ') + "Enter data to search for:" + std::string(9, ' ') + "  ║");
  EXPECT_EQ(Cells(s.Row(14), 17, 46), "║ " + std::string(10, ' ') + std::string(33, ' ') + "║");
  EXPECT_EQ(Cells(s.Row(15), 17, 46), "╚" + Repeat("═", 44) + "╝");
  EXPECT_EQ(s.screen().ColourAt(13, 30), (Colour{0, 7}));
  EXPECT_EQ(s.screen().cursor().shape, 1);
  EXPECT_EQ(s.screen().cursor().row, 14);
  EXPECT_EQ(s.screen().cursor().col, 19);
}

TEST_F(SearchTest, FindsTheFirstRecordFromTheCurrentOneWhoseValueHoldsTheText) {
  struct Case {
    std::string keys;
    uint32_t recno;  // where the table is left; no alert
  };
  const std::vector<Case> cases = {
      {"<F7>smith<Enter>", 2},                         // Goldsmith: anywhere, any case
      {"<Down><F7>smith<Enter>", 2},                   // the current record is examined first
      {"<Down><Down><F7>smith<Enter>", 4},             // SMITHERS, deleted: examined like the others
      {"<F7>  SMITH   <Enter>", 2},                    // blanks around the text do not count
      {"<Right><F7>2.5<Enter>", 2},                    // 12.50
      {"<Right><F7>12.5<Enter>", 2},                   //
      {"<Down><Down><Right><F7>2.5<Enter>", 4},        //  2.50
      {"<Right><F7>-3<Enter>", 5},                     //
      {"<Right><Right><Right><F7>12-1998<Enter>", 2},  // 15-12-1998, not 12-01-1998
      {"<Right><Right><Right><F7>1998<Enter>", 1},     //
      {"<Right><Right><Right><Down><Down><F7>1998<Enter>", 5},
      {"<Right><Right><Right><Right><F7>" + kLongRemark + "<Enter>", 3},  // all 100 characters taken
      {"<Right><Right><Right><Right><F7>GHIJA<Enter>", 3},
  };
  for (const Case& c : cases) {
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys));
    EXPECT_FALSE(s.ScreenHas("No matching data found!")) << c.keys;
    EXPECT_FALSE(s.ScreenHas("Enter data to search for:")) << c.keys;
    EXPECT_EQ(s.table().RecNo(), c.recno) << c.keys;
    EXPECT_EQ(s.Status().substr(10), "Record:      " + std::to_string(c.recno) + "/     5") << c.keys;
  }
}

// A grid whose columns show other fields than their numbers say: F7
// searches the field the current column shows, and keeps the text for that
// field.
TEST_F(SearchTest, SearchesTheFieldTheCurrentColumnShows) {
  Station s(path_);
  s.Start();
  s.session().ReplaceBrowser(MainBrowser(s.console(), s.table(), nullptr, {4, 1}));  // DUE, NAME
  EXPECT_FALSE(s.Run("<Right><F7>jones<Enter>"));
  EXPECT_FALSE(s.ScreenHas("No matching data found!"));
  EXPECT_EQ(s.table().RecNo(), 3u);
  EXPECT_FALSE(s.Run("<F7>"));
  EXPECT_TRUE(s.ScreenHas("jones"));  // the same field's text is offered again
}

TEST_F(SearchTest, NothingFoundIsToldAndTheTableStaysOnTheStartRecord) {
  for (const std::string keys : {"<Down><Down><F7>adams<Enter>", "<Down><Down><F7>s ith<Enter>",
                                 "<Down><Down><Right><Right><Right><F7>12-01-1998<Enter>"}) {
    Station s(path_);
    EXPECT_FALSE(s.Run(keys));
    EXPECT_TRUE(s.ScreenHas("No matching data found!")) << keys;
    EXPECT_EQ(s.table().RecNo(), 3u) << keys;
    // The counter on the top row ran to the last record examined.
    EXPECT_EQ(Cells(s.Row(0), 59, 21), "Record:      5/     5") << keys;
  }
}

TEST_F(SearchTest, AtTheEndPositionNothingIsExamined) {
  // Called directly: the main screen's browser would move on to the last
  // record when it redraws.
  Station s(path_);
  EXPECT_FALSE(s.Run("<Down>"));
  ASSERT_TRUE(s.table().GoTo(0).ok());
  s.screen().Type("smith<Enter>");
  EXPECT_THROW(RunSearchForm(s.session(), 1), ScriptExhausted);  // the alert waits
  EXPECT_TRUE(s.ScreenHas("No matching data found!"));
  EXPECT_TRUE(s.table().Eof());
  EXPECT_EQ(Cells(s.Row(0), 59, 21), "Record:      2/     5");  // as it was: no record examined

  testing::WriteTestTable(path_, {{"NAME", 'C', 10}}, {});
  Station empty(path_);
  EXPECT_FALSE(empty.Run("<F7><Enter>"));
  EXPECT_TRUE(empty.ScreenHas("No matching data found!"));
  EXPECT_TRUE(empty.table().Eof());
}

TEST_F(SearchTest, LogicalAndMemoColumnsCannotBeSearched) {
  for (const std::string keys : {"<Right><Right><F7>", "<Right><Right><Right><Right><Right><F7>"}) {
    Station s(path_);
    EXPECT_FALSE(s.Run(keys));
    EXPECT_TRUE(s.ScreenHas("No search possible!")) << keys;
    EXPECT_FALSE(s.ScreenHas("Enter data to search for:")) << keys;
  }
}

TEST_F(SearchTest, EscLeavesTheRecordPointerWhereTheScanStopped) {
  struct Case {
    std::string keys;
    uint32_t recno;
  };
  const std::vector<Case> cases = {
      {"<F7>smith<Esc>", 1},               // Esc in the entry: no scan
      {"<F7>zzz<Enter><Esc>", 2},          // the start record examined, the scan stopped after it
      {"<Down><F7>smith<Enter><Esc>", 2},  // ... or stayed on it when it matched
      // After the last record: the end position, which the browser then
      // leaves for the last record.
      {"<Down><Down><Down><Down><F7>zzz<Enter><Esc>", 5},
  };
  for (const Case& c : cases) {
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys));
    EXPECT_FALSE(s.ScreenHas("No matching data found!")) << c.keys;
    EXPECT_FALSE(s.ScreenHas("Enter data to search for:")) << c.keys;
    EXPECT_EQ(s.table().RecNo(), c.recno) << c.keys;
  }
  Station s(path_);
  EXPECT_FALSE(s.Run("<Down>"));
  ASSERT_TRUE(s.table().GoTo(5).ok());
  s.screen().Type("<Esc>");
  SearchField(s.session(), "zzz", 1);
  EXPECT_TRUE(s.table().Eof());
  EXPECT_FALSE(s.ScreenHas("No matching data found!"));
}

// Keys typed after a search's Enter would be taken by the scan's key poll,
// so each search here is run on its own.
TEST_F(SearchTest, TheTextIsOfferedAgainInTheSameColumnOnly) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<F7>smith<Enter>"));
  ASSERT_EQ(s.table().RecNo(), 2u);
  auto offered = [&s](int column) {
    EXPECT_THROW(RunSearchForm(s.session(), column), ScriptExhausted);  // the entry waits
    return Cells(s.Row(14), 19, 11);
  };
  EXPECT_EQ(offered(1), "smith      ");
  s.screen().Type("<Enter>");  // the same text again: the current record matches
  RunSearchForm(s.session(), 1);
  EXPECT_EQ(s.table().RecNo(), 2u);
  ASSERT_TRUE(s.table().GoTo(3).ok());
  s.screen().Type("<Enter>");
  RunSearchForm(s.session(), 1);
  EXPECT_EQ(s.table().RecNo(), 4u);

  // Esc in the entry keeps the text as it was.
  s.screen().Type("<C-y>jones<Esc>");
  RunSearchForm(s.session(), 1);
  EXPECT_EQ(offered(1), "smith      ");

  // Another column offers blanks of its own width, and forgets the text.
  EXPECT_EQ(offered(2), std::string(11, ' '));
  EXPECT_EQ(offered(1), std::string(11, ' '));
}

TEST_F(SearchTest, ALongFieldShowsFortyCharactersOfItsText) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<Right><Right><Right><Right><F7>" + kLongRemark));
  // 100 typed: the view has scrolled to the end of the text.
  const std::string shown = Cells(s.Row(14), 19, 40);
  EXPECT_EQ(shown.size(), 40u);
  EXPECT_NE(kLongRemark.find(shown.substr(0, 30)), std::string::npos);
  EXPECT_EQ(Cells(s.Row(14), 59, 4), "   ║");
  EXPECT_FALSE(s.Run("<Home>"));
  EXPECT_EQ(Cells(s.Row(14), 19, 40), kLongRemark.substr(0, 40));
}

TEST_F(SearchTest, UpperCasingFollowsTheTablesCodePage) {
  // Code page 850 (language driver 0x02): "MÜLLER" is stored with Ü = 0x9A.
  testing::WriteTestTable(path_, {{"NAME", 'C', 10}}, {{{"ADAMS"}}, {{"M\x9ALLER"}}});
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(29);
    file.put('\x02');
  }
  Station s(path_);
  EXPECT_FALSE(s.Run("<F7>müller<Enter>"));
  EXPECT_FALSE(s.ScreenHas("No matching data found!"));
  EXPECT_EQ(s.table().RecNo(), 2u);
}

TEST_F(SearchTest, TypedTextIsComparedAsUtf8InAUtf8Table) {
  testing::WriteTestTable(path_, {{"NAME", 'C', 10}},
                          {{{"Zurich"}},
                           {{"Lodz"}},
                           {{"Z\xC3\xBCrich"}},
                           {{"\xC5\x81\xC3\xB3"
                             "d\xC5\xBA"}}});
  std::ofstream(path_.substr(0, path_.rfind('/')) + "/t.cpg") << "UTF-8";
  struct Case {
    const char* keys;
    uint32_t recno;
  };
  for (const Case& c : {Case{"<F7>Zürich<Enter>", 3}, Case{"<F7>zÜRICH<Enter>", 3},
                        Case{"<F7>łÓDŹ<Enter>", 4}, Case{"<F7>ü<Enter>", 3}}) {
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys)) << c.keys;
    EXPECT_FALSE(s.ScreenHas("No matching data found!")) << c.keys;
    EXPECT_EQ(s.table().RecNo(), c.recno) << c.keys;
  }
}

TEST_F(SearchTest, FieldFunctions) {
  Station s(path_);
  Table& t = s.table();
  EXPECT_EQ(FieldTypeLetter(t, 1), 'C');
  EXPECT_EQ(FieldTypeLetter(t, 2), 'N');
  EXPECT_EQ(FieldTypeLetter(t, 3), 'L');
  EXPECT_EQ(FieldTypeLetter(t, 4), 'D');
  EXPECT_EQ(FieldTypeLetter(t, 6), 'M');
  EXPECT_EQ(FieldTypeLetter(t, 7), 'U');
  EXPECT_TRUE(FieldExists(t, 6));
  EXPECT_FALSE(FieldExists(t, 0));
  EXPECT_FALSE(FieldExists(t, 7));
  EXPECT_EQ(FieldTextLength(t, 1, "dd-mm-yyyy"), 10);
  EXPECT_EQ(FieldTextLength(t, 2, "dd-mm-yyyy"), 8);
  EXPECT_EQ(FieldTextLength(t, 3, "dd-mm-yyyy"), 1);
  EXPECT_EQ(FieldTextLength(t, 4, "dd-mm-yyyy"), 10);
  EXPECT_EQ(FieldTextLength(t, 4, "dd-mm-yy"), 8);
  EXPECT_EQ(FieldTextLength(t, 5, "dd-mm-yy"), 100);
  EXPECT_EQ(FieldTextLength(t, 6, "dd-mm-yy"), 10);
  EXPECT_EQ(FieldTextLength(t, 7, "dd-mm-yy"), -1);
}

}  // namespace
}  // namespace quillon
