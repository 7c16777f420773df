// The dispatch of the main screen: what a few keys do to the loop and to the
// grid, the key bar's slots, and the HTML file name.
#include "app/main_keys.h"

#include <gtest/gtest.h>

#include "records/station.h"
#include "support/expect_ok_at.h"
#include "support/test_paths.h"
#include "support/test_table.h"

namespace quillon {
namespace {

namespace ec = event_code;
using testing::Station;

class MainKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::ScratchDir() + "/t.dbf";
    testing::WriteTestTable(path_, {{"NAME", 'C', 10}}, {{{"SMITH"}}, {{"ADAMS"}}, {{"JONES"}}});
  }

  // Another station renames record 1 behind the program's back.
  void RenameFirstElsewhere(const std::string& name) {
    auto other = Table::Open(path_);
    ASSERT_TRUE(other.ok()) << other.status().message();
    EXPECT_OK((*other)->GoTo(1));
    ASSERT_TRUE((*other)->FieldPut(1, Value::Character(name)).ok());
  }

  std::string path_;
};

TEST_F(MainKeysTest, EscAndF10EndTheLoopAndOtherKeysDoNot) {
  Station s(path_);
  s.Start();
  EXPECT_EQ(DispatchMainKey(s.session(), ec::kEsc), LoopStep::kQuit);
  EXPECT_EQ(DispatchMainKey(s.session(), ec::kF1 + 9), LoopStep::kQuit);
  EXPECT_EQ(DispatchMainKey(s.session(), ec::kF1 + 7), LoopStep::kContinue);
  EXPECT_EQ(DispatchMainKey(s.session(), ec::kF1 + 11), LoopStep::kContinue);
}

TEST_F(MainKeysTest, NavigationIsLeftToTheBrowser) {
  Station s(path_);
  s.Start();
  s.session().browser().forceStable();
  for (int code : {ec::kDown, ec::kPgDn, ec::kCtrlPgDn, int{'x'}}) {
    EXPECT_EQ(FindMainKeyAction(code), nullptr) << code;
    EXPECT_EQ(DispatchMainKey(s.session(), code), LoopStep::kContinue) << code;
    EXPECT_EQ(s.table().RecNo(), 1u) << code;
  }
}

// A key whose action may change records has the rows re-read, so that the
// grid shows what the file holds now; a key that changes nothing leaves the
// rows as they were read.
TEST_F(MainKeysTest, ActionsThatChangeRecordsHaveTheGridReRead) {
  Station s(path_);
  s.Start();
  s.session().browser().forceStable();
  EXPECT_EQ(s.Row(4).substr(1, 5), "SMITH");
  RenameFirstElsewhere("OTHER");

  DispatchMainKey(s.session(), ec::kAltF2);  // does nothing but re-read
  s.session().browser().forceStable();
  EXPECT_EQ(s.Row(4).substr(1, 5), "OTHER");

  RenameFirstElsewhere("THIRD");
  DispatchMainKey(s.session(), ec::kF1 + 7);  // F8 marks the record
  s.session().browser().forceStable();
  EXPECT_EQ(s.Row(4).substr(1, 5), "THIRD");
  EXPECT_TRUE(s.table().Deleted());
}

TEST_F(MainKeysTest, KeyBarSlotsStandForTheirFunctionKeys) {
  for (int slot = 0; slot <= 9; ++slot) {
    EXPECT_EQ(KeyBarSlotEventCode(slot), slot == 5 ? 0 : ec::kF1 + slot) << slot;
  }
  EXPECT_EQ(KeyBarSlotEventCode(-1), 0);
  EXPECT_EQ(KeyBarSlotEventCode(10), 0);
}

}  // namespace
}  // namespace quillon
