// F5 on the main screen: the go-to dialog's layout, which numbers it takes,
// and that it leaves the screen as it found it.
#include "find/go_to_record.h"

#include <gtest/gtest.h>

#include "support/headless_console.h"
#include "support/mouse_reports.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::Cells;
using testing::Repeat;
using testing::Station;

class GoToRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::ScratchDir() + "/t.dbf";
    std::vector<testing::TestRecord> records;
    for (int i = 1; i <= 100; ++i) records.push_back({{"NAME" + std::to_string(i)}, i == 40});
    testing::WriteTestTable(path_, {{"NAME", 'C', 10}}, records);
  }
  std::string path_;
};

TEST_F(GoToRecordTest, TheDialogAsksOnOneLine) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<F5>"));
  EXPECT_EQ(Cells(s.Row(12), 17, 46), "╔" + Repeat("═", 15) + "Go to Record" + Repeat("═", 15) + "══╗");
  EXPECT_EQ(Cells(s.Row(13), 17, 32), "║ Enter record number to go to: ");
  EXPECT_EQ(Cells(s.Row(13), 59, 4), "   ║");
  EXPECT_NE(Cells(s.Row(13), 49, 10).find('0'), std::string::npos);
  EXPECT_EQ(Cells(s.Row(14), 17, 46), "╚" + Repeat("═", 44) + "╝");
  EXPECT_EQ(s.screen().ColourAt(13, 20), (Colour{0, 7}));
  EXPECT_EQ(s.screen().cursor().shape, 1);
  EXPECT_EQ(s.screen().cursor().row, 13);
}

TEST_F(GoToRecordTest, WhichNumbersAreTaken) {
  struct Case {
    std::string keys;
    std::string status;  // the status fields afterwards
    bool dialog_open;
  };
  const std::vector<Case> cases = {
      {"<F5>25<Enter>", "          Record:     25/   100", false},
      {"<F5>100<Enter>", "          Record:    100/   100", false},
      {"<F5>40<Enter>", "<Deleted> Record:     40/   100", false},  // a deleted record like any other
      {"<F5>101<Enter>", "          Record:      1/   100", true},
      {"<F5>0<Enter>", "          Record:      1/   100", true},  // typed: refused like any other
      {"<F5>101<Enter><Home><C-y>100<Enter>", "          Record:    100/   100", false},
      {"<F5>25<Esc>", "          Record:      1/   100", false},
      {"<F5><Esc>", "          Record:      1/   100", false},
  };
  for (const Case& c : cases) {
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys));
    EXPECT_EQ(s.ScreenHas("Enter record number to go to:"), c.dialog_open) << c.keys;
    if (c.dialog_open) {
      EXPECT_EQ(s.table().RecNo(), 1u) << c.keys;
    } else {
      EXPECT_EQ(s.Status(), c.status) << c.keys;
    }
  }
}

// Reports of a wheel turned as the dialog opens neither end it (which went
// to the end position) nor move in it: the dialog does not take the mouse.
TEST_F(GoToRecordTest, MouseReportsChangeNothing) {
  for (const std::string typed : {"", "25<Enter>"}) {
    Station s(path_);
    s.console().SetMouse(true);
    s.screen().Type("<F5>");
    s.screen().Feed(testing::kWheelAndClickReports);
    EXPECT_FALSE(s.Run(typed));
    if (typed.empty()) {
      EXPECT_TRUE(s.ScreenHas("Enter record number to go to:"));
      EXPECT_EQ(s.table().RecNo(), 1u);
    } else {
      EXPECT_EQ(s.Status(), "          Record:     25/   100");
    }
  }
}

TEST_F(GoToRecordTest, TheUntouchedZeroGoesToTheEndPosition) {
  // Called directly: the main screen's browser would move on to the last
  // record when it redraws.
  Station s(path_);
  EXPECT_FALSE(s.Run("<Down>"));
  s.screen().Type("<Enter>");
  RunGoToRecord(s.session());
  EXPECT_TRUE(s.table().Eof());
  EXPECT_EQ(s.table().RecNo(), 101u);
}

TEST_F(GoToRecordTest, InAnEmptyTableOnlyTheUntouchedZeroOrEscEnd) {
  testing::WriteTestTable(path_, {{"NAME", 'C', 10}}, {});
  for (const std::string keys : {"<F5>1<Enter>", "<F5>0<Enter>"}) {
    Station s(path_);
    EXPECT_FALSE(s.Run(keys));
    EXPECT_TRUE(s.ScreenHas("Enter record number to go to:")) << keys;
  }
  Station s(path_);
  EXPECT_FALSE(s.Run("<F5><Enter>"));
  EXPECT_FALSE(s.ScreenHas("Enter record number to go to:"));
  EXPECT_TRUE(s.table().Eof());
}

TEST_F(GoToRecordTest, TheScreenColourAndCursorAreAsBefore) {
  for (const std::string keys : {"7<Enter>", "7<Esc>"}) {
    Station s(path_);
    EXPECT_FALSE(s.Run("<Down>"));
    s.console().SetPos(5, 9);
    const CellGrid before = s.console().grid();
    const std::string colour = s.console().ColourText();
    s.screen().Type(keys);
    RunGoToRecord(s.session());
    EXPECT_EQ(s.table().RecNo(), keys == "7<Enter>" ? 7u : 2u);
    EXPECT_TRUE(s.console().grid() == before) << keys;
    EXPECT_TRUE(s.screen().screen() == before) << keys;
    EXPECT_EQ(s.console().ColourText(), colour);
    EXPECT_EQ(s.console().row(), 5);
    EXPECT_EQ(s.console().col(), 9);
    EXPECT_EQ(s.console().cursor_shape(), 0);
  }
}

}  // namespace
}  // namespace quillon
