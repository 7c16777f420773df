// The quick views of the main screen, run through the whole program on a
// headless console: Alt+F3 sorts by the column (ascending, descending,
// back), Shift+F3 filters, Shift+F2 lists a column's values, Shift+F7
// searches again, Shift+F1 lists these keys; the view is named in the
// frame and in F1, and no file appears beside the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "support/headless_session.h"
#include "support/table_builder.h"

namespace quillon {
namespace {

using testing::FieldDefinition;
using testing::HeadlessSession;

const std::vector<FieldDefinition> kFields = {{"NAME", 'C', 10}, {"CITY", 'C', 10}, {"AMOUNT", 'N', 8, 2}};

constexpr int kFirstDataRow = 4;

class QuickViewsTest : public testing::InScratchFolder {
 protected:
  // Each run starts from the same table.
  static void WriteSample() {
    testing::WriteTestTable("t.dbf", kFields,
                            {{{"SMITH", "Bern", "   12.50"}},
                             {{"ADAMS", "Zurich", "   -3.00"}},
                             {{"JONES", "Bern", "  100.00"}},
                             {{"BROWN", "Basel", "    7.00"}}});
  }

  // Runs the program on `keys`; the run stops at the wait after them.
  void Run(const std::string& keys) {
    WriteSample();
    session_ = std::make_unique<HeadlessSession>();
    session_->screen().Type(keys);
    ASSERT_EQ(session_->Run({"t"}), std::nullopt) << keys;
  }
  std::string Row(int row) const { return session_->Row(row); }
  // `length` cells of a row from column `col`, as text.
  std::string Cells(int row, int col, int length) const {
    std::string out;
    const CellGrid& grid = session_->screen().screen();
    for (int c = col; c < col + length; ++c) AppendUtf8(out, grid.at(row, c).glyph);
    return out;
  }
  // The first word of each data row of the grid, top to bottom; blank rows end it.
  std::vector<std::string> FirstColumn() const {
    std::vector<std::string> names;
    for (int row = kFirstDataRow; row < 23; ++row) {
      std::string text = Cells(row, 1, 10);
      text.erase(text.find_last_not_of(' ') + 1);
      if (text.empty()) break;
      names.push_back(text);
    }
    return names;
  }
  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

  std::unique_ptr<HeadlessSession> session_;
};

using Names = std::vector<std::string>;

TEST_F(QuickViewsTest, AltF3SortsAscendingThenDescendingThenBack) {
  const struct {
    std::string keys;
    Names names;
    std::string frame;  // what the frame's top line names
  } cases[] = {
      {"", {"SMITH", "ADAMS", "JONES", "BROWN"}, ""},
      {"<A-F3>", {"ADAMS", "BROWN", "JONES", "SMITH"}, " NAME ascending "},
      {"<A-F3><A-F3>", {"SMITH", "JONES", "BROWN", "ADAMS"}, " NAME descending "},
      {"<A-F3><A-F3><A-F3>", {"SMITH", "ADAMS", "JONES", "BROWN"}, ""},
      // Numbers go by value, not by their text.
      {"<Right><Right><A-F3>", {"ADAMS", "BROWN", "SMITH", "JONES"}, " AMOUNT ascending "},
      // Another column sorts by that one, ascending.
      {"<A-F3><Right><A-F3>", {"BROWN", "SMITH", "JONES", "ADAMS"}, " CITY ascending "},
  };
  for (const auto& c : cases) {
    Run(c.keys + "<C-PgUp>");
    EXPECT_EQ(FirstColumn(), c.names) << c.keys;
    if (c.frame.empty()) {
      EXPECT_EQ(
          Row(1), "╔" +
                      [] {
                        std::string s;
                        for (int i = 0; i < 77; ++i) s += "═";
                        return s;
                      }() +
                      "╗ ")
          << c.keys;
    } else {
      EXPECT_EQ(Cells(1, 3, static_cast<int>(c.frame.size())), c.frame) << c.keys << ": " << Row(1);
    }
    EXPECT_EQ(FolderEntries(), std::set<std::string>{"t.dbf"}) << c.keys;
  }
}

TEST_F(QuickViewsTest, EscDuringTheSortLeavesTheOrderAsItWas) {
  Run("<A-F3><Esc><C-PgUp>");
  EXPECT_EQ(FirstColumn(), (Names{"SMITH", "ADAMS", "JONES", "BROWN"}));
  Run("<A-F3><A-F3><Right><A-F3><Esc><C-PgUp>");  // a sort on another column stopped
  EXPECT_EQ(FirstColumn(), (Names{"SMITH", "JONES", "BROWN", "ADAMS"}));
}

TEST_F(QuickViewsTest, TheSortedViewStaysTrueUnderEditsAppendsAndDeletions) {
  // ADAMS (first when sorted) becomes ZED: it moves to the end.
  Run("<A-F3><C-PgUp><Enter>ZED  <Enter><C-PgUp>");
  EXPECT_EQ(FirstColumn(), (Names{"BROWN", "JONES", "SMITH", "ZED"}));
  // An appended record (blank name) comes first; a deleted one stays shown.
  Run("<A-F3><F12><C-PgDn><F8><C-PgUp>");
  EXPECT_EQ(FirstColumn().size(), 0u) << "the blank name comes first";
  EXPECT_EQ(Cells(0, 49, 31), "          Record:      5/     5");
  EXPECT_EQ(Cells(kFirstDataRow + 1, 1, 5), "ADAMS");
  EXPECT_EQ(Cells(kFirstDataRow + 4, 1, 5), "SMITH");
  Run("<A-F3><F12><C-PgDn><F8>");
  EXPECT_EQ(Cells(0, 49, 31), "<Deleted> Record:      1/     5");
  EXPECT_EQ(Cells(kFirstDataRow + 4, 1, 5), "SMITH");
}

TEST_F(QuickViewsTest, ShiftF3OffersTheCellAndFiltersInTheCurrentOrder) {
  Run("<S-F3>");
  EXPECT_NE(Row(14).find("NAME = \"SMITH\""), std::string::npos) << Row(14);
  Run("<A-F3><S-F3><C-Y>CITY = \"Bern\"<Enter><C-PgUp>");
  EXPECT_EQ(FirstColumn(), (Names{"JONES", "SMITH"}));
  EXPECT_NE(Row(1).find(" NAME ascending, filter CITY = \"Bern\" "), std::string::npos) << Row(1);
  // The counter counts the records that meet the filter.
  EXPECT_EQ(Cells(0, 59, 21), "Record:      3/     2");
  // The same key clears it.
  Run("<A-F3><S-F3><C-Y>CITY = \"Bern\"<Enter><S-F3><C-PgUp>");
  EXPECT_EQ(FirstColumn(), (Names{"ADAMS", "BROWN", "JONES", "SMITH"}));
  EXPECT_EQ(Cells(0, 59, 21), "Record:      2/     4");
}

TEST_F(QuickViewsTest, AWrongConditionIsToldAndChangesNothing) {
  for (const std::string condition : {"CITY = ", "NOSUCH = 1", "AMOUNT + 1"}) {
    Run("<S-F3><C-Y>" + condition + "<Enter>");
    bool told = false;
    for (int row = 0; row < 25; ++row) told |= Row(row).find("filter") != std::string::npos;
    EXPECT_TRUE(told) << condition;
    Run("<S-F3><C-Y>" + condition + "<Enter><Enter><C-PgUp>");
    EXPECT_EQ(FirstColumn(), (Names{"SMITH", "ADAMS", "JONES", "BROWN"})) << condition;
  }
}

TEST_F(QuickViewsTest, ShiftF2ListsTheValuesMostFrequentFirstAndEnterFilters) {
  Run("<Right><S-F2>");
  EXPECT_NE(Row(3).find(" Values of CITY "), std::string::npos) << Row(3);
  EXPECT_EQ(Cells(4, 15, 50), "Bern" + std::string(45, ' ') + "2");
  EXPECT_EQ(Cells(5, 15, 50), "Basel" + std::string(44, ' ') + "1");
  EXPECT_EQ(Cells(6, 15, 50), "Zurich" + std::string(43, ' ') + "1");

  Run("<Right><S-F2><Down><Enter><C-PgUp>");
  EXPECT_EQ(FirstColumn(), (Names{"BROWN"}));
  EXPECT_NE(Row(1).find("filter TRIM(CITY) == \"Basel\""), std::string::npos) << Row(1);
  // Esc while the values are counted shows no list and sets nothing.
  Run("<Right><S-F2><Esc><C-PgUp>");
  EXPECT_EQ(FirstColumn(), (Names{"SMITH", "ADAMS", "JONES", "BROWN"}));
  EXPECT_EQ(Row(3).find("Values"), std::string::npos);
}

TEST_F(QuickViewsTest, ShiftF7SearchesAgainFromTheNextRecord) {
  // A scan in record order takes the key typed after it as a look for Esc:
  // <A-F2> (a refresh) stands there.
  const struct {
    std::string keys;
    std::string counter;
  } cases[] = {
      {"<F7>N<Enter><A-F2>", "Record:      3/     4"},
      {"<F7>N<Enter><A-F2><S-F7><A-F2>", "Record:      4/     4"},
      // At the end the alert, and the record stays.
      {"<F7>N<Enter><A-F2><S-F7><A-F2><S-F7><A-F2><Enter>", "Record:      4/     4"},
      // In the order the grid shows: by name SMITH (1) follows ADAMS (2),
      // though no record after 2 in record order holds an M...
      {"<A-F3><C-PgUp><F7>M<Enter><A-F2><S-F7>", "Record:      1/     4"},
      // ... and by name no record after JONES holds an N (BROWN, 4, does).
      {"<A-F3><C-PgUp><F7>N<Enter><A-F2><S-F7><Enter>", "Record:      3/     4"},
  };
  for (const auto& c : cases) {
    Run(c.keys);
    EXPECT_EQ(Cells(0, 59, 21), c.counter) << c.keys;
  }
  Run("<F7>N<Enter><A-F2><S-F7><A-F2><S-F7><A-F2>");
  bool alert = false;
  for (int row = 0; row < 25; ++row) alert |= Row(row).find("No matching data found!") != std::string::npos;
  EXPECT_TRUE(alert);
  // Before any search: the search dialog.
  Run("<S-F7>");
  EXPECT_NE(Row(13).find("Enter data to search for:"), std::string::npos) << Row(13);
}

TEST_F(QuickViewsTest, ShiftF1ListsTheNewKeysInAWindowLikeTheKeyHelp) {
  Run("<S-F1>");
  EXPECT_NE(Row(2).find("Quillon more keys"), std::string::npos) << Row(2);
  std::string all;
  for (int row = 3; row <= 21; ++row) all += Row(row) + "\n";
  for (const char* key : {"Shift+F7", "Alt+F3", "Shift+F3", "Shift+F2", "Shift+F1"})
    EXPECT_NE(all.find(key), std::string::npos) << key;
  EXPECT_EQ(session_->ColourAt(2, 17), testing::kBlackOnWhite);
  // Any key closes it and does nothing else.
  Run("<S-F1><Esc>");
  EXPECT_EQ(Row(2).find("Quillon more keys"), std::string::npos);
  EXPECT_NE(Row(4).find("SMITH"), std::string::npos);
}

TEST_F(QuickViewsTest, AnEmptyTableAndAMemoColumnAreToldNotFailed) {
  const struct {
    std::vector<FieldDefinition> fields;
    std::string keys;
    std::string told;  // empty: nothing to tell, the grid as before
  } cases[] = {
      {kFields, "<A-F3><C-PgUp>", ""},
      {kFields, "<A-F3><A-F3><S-F3><C-Y>AMOUNT > 1<Enter><C-PgUp>", ""},
      {kFields, "<S-F2>", "The table holds no records"},
      {{{"NOTES", 'M', 10}}, "<A-F3>", "A memo column cannot be sorted"},
      {{{"NOTES", 'M', 10}}, "<S-F2>", "A memo column has no values to list"},
  };
  for (const auto& c : cases) {
    testing::WriteTestTable("e.dbf", c.fields, {});
    session_ = std::make_unique<HeadlessSession>();
    session_->screen().Type(c.keys);
    ASSERT_EQ(session_->Run({"e"}), std::nullopt) << c.keys;
    std::string screen;
    for (int row = 0; row < 25; ++row) screen += Row(row) + "\n";
    if (c.told.empty()) {
      EXPECT_EQ(Cells(0, 59, 21), "Record:      1/     0") << c.keys;
    } else {
      EXPECT_NE(screen.find(c.told), std::string::npos) << c.keys << "\n" << screen;
    }
    for (const std::string& name : FolderEntries()) EXPECT_TRUE(name == "e.dbf" || name == "e.dbt") << name;
  }
}

TEST(QuickViewKeysTest, HelpAndTheManualListTheNewKeys) {
  HeadlessSession session;
  EXPECT_EQ(session.Run({"--help"}), 0);
  const std::string help = session.screen().line_output();
  std::ifstream manual(std::string(QUILLON_SOURCE_DIR) + "/doc/quillon.1");
  const std::string page((std::istreambuf_iterator<char>(manual)), std::istreambuf_iterator<char>());
  for (const char* key : {"Shift+F7", "Alt+F3", "Shift+F3", "Shift+F2", "Shift+F1"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
    EXPECT_NE(page.find(".B " + std::string(key) + "\n"), std::string::npos) << key;
  }
}

TEST_F(QuickViewsTest, F1NamesTheViewInForce) {
  Run("<F1>");
  EXPECT_EQ(Row(7).find("Sorted by"), std::string::npos);
  Run("<A-F3><A-F3><S-F3><C-Y>AMOUNT > 0<Enter><F1>");
  EXPECT_NE(Row(7).find("        Sorted by: NAME descending"), std::string::npos) << Row(7);
  EXPECT_NE(Row(10).find("      Filtered by: AMOUNT > 0"), std::string::npos) << Row(10);
}

}  // namespace
}  // namespace quillon
