// The dispatch of the main screen, key in, procedure out: the window each
// key opens, what keys do to the loop and to the grid, the key bar's slots,
// and the HTML file name.
#include "app/main_keys.h"

#include <gtest/gtest.h>

#include "support/expect_ok.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::Station;

Key Named(KeyName name) { return Key{name}; }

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

// Each key opens its procedure's window, which then waits for input.
TEST_F(MainKeysTest, EachKeyOpensItsWindow) {
  struct Case {
    Key key;
    std::string shown;
  };
  const Case cases[] = {
      {FunctionKey(1), "dBASE File Info"},
      {FunctionKey(2), "Decimals"},
      {FunctionKey(3), "Create dBASE Index File"},
      {FunctionKey(4), "NAME       = SMITH"},
      {FunctionKey(5), "Go to Record"},
      {FunctionKey(6), "Generate HTML table?"},
      {FunctionKey(7), "Enter data to search for:"},
      {FunctionKey(9), "Print data"},
      {FunctionKey(11), "Export data File"},
      {AltKey(FunctionKey(1)), "Quillon available keys"},
  };
  for (const Case& c : cases) {
    Station s(path_);
    s.Start();
    s.session().browser().ForceStable();
    EXPECT_FALSE(s.ScreenHas(c.shown)) << c.shown;
    EXPECT_THROW(DispatchMainKey(s.session(), c.key), ScriptExhausted) << c.shown;
    EXPECT_TRUE(s.ScreenHas(c.shown)) << c.shown;
  }
}

TEST_F(MainKeysTest, EscAndF10EndTheLoopAndOtherKeysDoNot) {
  Station s(path_);
  s.Start();
  EXPECT_EQ(DispatchMainKey(s.session(), Named(KeyName::kEsc)), LoopStep::kQuit);
  EXPECT_EQ(DispatchMainKey(s.session(), FunctionKey(10)), LoopStep::kQuit);
  EXPECT_EQ(DispatchMainKey(s.session(), FunctionKey(8)), LoopStep::kContinue);
  EXPECT_EQ(DispatchMainKey(s.session(), FunctionKey(12)), LoopStep::kContinue);
  // With a modifier a key is another key: nothing happens.
  for (Key key : {AltKey(Named(KeyName::kEsc)), AltKey(FunctionKey(10)), CtrlKey(KeyName::kF10)}) {
    EXPECT_EQ(DispatchMainKey(s.session(), key), LoopStep::kContinue) << KeyNotation(key);
  }
}

TEST_F(MainKeysTest, NavigationIsLeftToTheBrowser) {
  Station s(path_);
  s.Start();
  s.session().browser().ForceStable();
  for (Key key :
       {Named(KeyName::kDown), Named(KeyName::kPgDn), CtrlKey(KeyName::kPgDn), Key{KeyName::kChar, 'x'}}) {
    EXPECT_EQ(FindMainKeyAction(key), nullptr) << KeyNotation(key);
    EXPECT_EQ(DispatchMainKey(s.session(), key), LoopStep::kContinue) << KeyNotation(key);
    EXPECT_EQ(s.table().RecNo(), 1u) << KeyNotation(key);
  }
}

// A key whose action may change records has the rows re-read, so that the
// grid shows what the file holds now; a key that changes nothing leaves the
// rows as they were read.
TEST_F(MainKeysTest, ActionsThatChangeRecordsHaveTheGridReRead) {
  Station s(path_);
  s.Start();
  s.session().browser().ForceStable();
  EXPECT_EQ(s.Row(4).substr(1, 5), "SMITH");
  RenameFirstElsewhere("OTHER");

  DispatchMainKey(s.session(), AltKey(FunctionKey(2)));  // does nothing but re-read
  s.session().browser().ForceStable();
  EXPECT_EQ(s.Row(4).substr(1, 5), "OTHER");

  RenameFirstElsewhere("THIRD");
  DispatchMainKey(s.session(), FunctionKey(8));  // F8 marks the record
  s.session().browser().ForceStable();
  EXPECT_EQ(s.Row(4).substr(1, 5), "THIRD");
  EXPECT_TRUE(s.table().Deleted());
}

TEST_F(MainKeysTest, KeyBarSlotsStandForTheirFunctionKeys) {
  for (int slot = 0; slot <= 9; ++slot) {
    EXPECT_EQ(KeyBarSlotKey(slot), slot == 5 ? std::nullopt : std::optional<Key>(FunctionKey(slot + 1)))
        << slot;
  }
  EXPECT_EQ(KeyBarSlotKey(-1), std::nullopt);
  EXPECT_EQ(KeyBarSlotKey(10), std::nullopt);
}

}  // namespace
}  // namespace quillon
