// The main screen while another program changes the table file: rewrites it
// with another field, cuts it to nothing (also while an entry is open),
// renames another file over it, or leaves records its header does not
// count. Nothing is written at stale offsets; the user is told; the grid
// goes on with what the file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "screens/record_alerts.h"
#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::ReadFile;
using testing::Station;
using testing::WriteFile;

const std::string kChangedLine = "The table was changed by another program";

std::string Screen(const Station& s) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += s.Row(row) + "\n";
  return text;
}

class FileUnderUsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/t.dbf";
    Write(path_, false, {"SMITH", "ADAMS", "JONES"});
  }

  // A table of names, with a second field EXTRA when `extra`.
  static void Write(const std::string& path, bool extra, const std::vector<std::string>& names) {
    std::vector<testing::FieldDefinition> fields = {{"NAME", 'C', 10}};
    if (extra) fields.push_back({"EXTRA", 'C', 4});
    std::vector<testing::TestRecord> records;
    for (const std::string& name : names) {
      records.push_back({extra ? std::vector<std::string>{name, "x"} : std::vector<std::string>{name}});
    }
    testing::WriteTestTable(path, fields, records);
  }

  std::string dir_;
  std::string path_;
};

// An alert waits for a key, and the procedure goes on only after it: a
// test that looks at the alert ends its keys there, and one that looks at
// what follows types the key that closes it (Enter) with the rest.
TEST_F(FileUnderUsTest, RewrittenWithAnotherFieldTheEditIsRefusedAndTheGridShowsTheNewFields) {
  const std::string other = dir_ + "/other.dbf";
  Write(other, true, {"SMITH", "ADAMS", "JONES"});
  const std::string rewritten = ReadFile(other);
  for (const std::string keys : {"<Enter>", "<F8>", "<F12>"}) {
    for (bool close_alert : {false, true}) {
      SetUp();
      Station s(path_);
      EXPECT_FALSE(s.Run(""));
      WriteFile(path_, rewritten);  // in place: the same file, new bytes
      EXPECT_FALSE(s.Run(close_alert ? keys + "<Enter>" : keys));
      EXPECT_EQ(ReadFile(path_), rewritten) << keys;
      if (!close_alert) {
        EXPECT_TRUE(s.ScreenHas(kChangedLine)) << keys << Screen(s);
        EXPECT_TRUE(s.ScreenHas("nothing was written")) << keys;
        continue;
      }
      EXPECT_TRUE(s.ScreenHas("EXTRA"))
          << keys << ": the grid shows the fields the file has now" << Screen(s);
      // Taken up, the table is edited at its new offsets; readers agree.
      EXPECT_FALSE(s.Run("<C-PgUp><Enter><C-y>BROWN<Enter>"));
      const std::string dump = testing::CommandOutput(testing::ToolsDir() + "/dbf-dump " + path_);
      EXPECT_NE(dump.find("{\"NAME\": \"BROWN\", \"EXTRA\": \"x\"}"), std::string::npos) << keys << dump;
    }
  }
}

TEST_F(FileUnderUsTest, TruncatedToNothingEditF8AndF12WriteNothing) {
  for (const std::string keys : {"<Enter>", "<F8>", "<F12>"}) {
    for (bool close_alert : {false, true}) {
      SetUp();
      Station s(path_);
      EXPECT_FALSE(s.Run("<Down>"));
      WriteFile(path_, "");
      EXPECT_FALSE(s.Run(close_alert ? keys + "<Enter>" : keys));
      EXPECT_EQ(ReadFile(path_), "") << keys;
      if (!close_alert) {
        EXPECT_TRUE(s.ScreenHas(kChangedLine)) << keys << Screen(s);
      } else {
        EXPECT_EQ(s.Status(), "          Record:      1/     0") << keys << ": the table holds nothing now";
      }
    }
  }
}

TEST_F(FileUnderUsTest, TruncatedWhileTheEntryIsOpenNothingIsWritten) {
  Station s(path_);
  const std::string header = ReadFile(path_).substr(0, 32 + 32 + 1);
  // F2 inside the entry stands for the other program, acting mid-edit.
  s.console().SetKeyAction(FunctionKey(2), [&] { WriteFile(path_, header); });
  EXPECT_FALSE(s.Run("<Down><Down><Enter>BR<F2>OWN<Enter>"));
  EXPECT_TRUE(s.ScreenHas(kChangedLine));
  EXPECT_EQ(ReadFile(path_), header) << "no hole, no record fragment";
}

// Another program cuts the file to 20 of its 40 records while the grid
// shows it; the header still counts 40. The first move that reads a record
// that is gone says so, and the grid goes on with the 20 records the file
// holds: no blank rows, no record from before the cut.
TEST_F(FileUnderUsTest, CutUnderTheGridTheMoveThatFindsItSaysSoAndTheFileIsTakenUpAgain) {
  std::vector<std::string> names;
  for (int i = 1; i <= 40; ++i) names.push_back("R" + std::to_string(i));
  const std::string twenty_down = [] {
    std::string keys;
    for (int i = 0; i < 20; ++i) keys += "<Down>";
    return keys;
  }();
  for (const std::string& keys : {twenty_down, std::string("<PgDn>"), std::string("<C-PgDn>")}) {
    for (bool close_alert : {false, true}) {
      Write(path_, false, names);
      const std::string whole = ReadFile(path_);
      Station s(path_);
      EXPECT_FALSE(s.Run(""));
      WriteFile(path_, whole.substr(0, 32 + 32 + 1 + 20 * 11));
      EXPECT_FALSE(s.Run(close_alert ? keys + "<Enter>" : keys));
      if (!close_alert) {
        EXPECT_TRUE(s.ScreenHas(kChangedLine)) << keys << Screen(s);
        EXPECT_TRUE(s.ScreenHas("as the file holds it now")) << keys;
        continue;
      }
      EXPECT_EQ(s.table().RecCount(), 20u) << keys;
      EXPECT_NE(s.Status().find("/    20"), std::string::npos) << keys << Screen(s);
      for (int gone = 21; gone <= 40; ++gone)
        EXPECT_FALSE(s.ScreenHas("R" + std::to_string(gone) + " ")) << keys << Screen(s);
      // The rows above the current one are records, none blank.
      EXPECT_TRUE(s.ScreenHas("R20 ")) << keys << Screen(s);
      EXPECT_TRUE(s.ScreenHas("R19 ")) << keys << Screen(s);
      EXPECT_EQ(ReadFile(path_), whole.substr(0, 32 + 32 + 1 + 20 * 11)) << "nothing written";
    }
  }
}

TEST_F(FileUnderUsTest, ReplacedByRenameTheEditIsRefusedThenTheNewFileIsEdited) {
  const std::string replacement = dir_ + "/replacement.dbf";
  for (bool close_alert : {false, true}) {
    SetUp();
    Station s(path_);
    EXPECT_FALSE(s.Run(""));
    Write(replacement, false, {"NEWONE", "NEWTWO"});
    const std::string replacement_bytes = ReadFile(replacement);
    ASSERT_EQ(std::rename(replacement.c_str(), path_.c_str()), 0);
    EXPECT_FALSE(s.Run(close_alert ? "<Enter><Enter>" : "<Enter>"));
    EXPECT_EQ(ReadFile(path_), replacement_bytes);
    if (!close_alert) {
      EXPECT_TRUE(s.ScreenHas(kChangedLine)) << Screen(s);
      continue;
    }
    EXPECT_TRUE(s.ScreenHas("NEWONE")) << Screen(s);
    EXPECT_FALSE(s.ScreenHas("SMITH"));
    EXPECT_FALSE(s.Run("<Enter><C-y>BROWN<Enter>"));
    EXPECT_FALSE(s.ScreenHas(kChangedLine));
    auto reader = Table::Open(path_);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ((*reader)->FieldGet(1).text, "BROWN     ");
  }
}

TEST_F(FileUnderUsTest, AppendRefusedWhenTheFileHoldsRecordsTheHeaderDoesNotCount) {
  const std::string path = dir_ + "/less.dbf";
  WriteFile(path, ReadFile(testing::FixturesDir() + "/go-dbf/lessThanActualRecords.dbf"));
  const std::string before = ReadFile(path);
  Station s(path);
  EXPECT_FALSE(s.Run("<F12>"));
  EXPECT_TRUE(s.ScreenHas("record count 1 but the file holds 3")) << Screen(s);
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace quillon
