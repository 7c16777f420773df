// The memo file on the main screen: a table whose .dbt is missing or
// unreadable still opens with all its other data, says so once, and its
// memo window says why there is no memo; a memo of many megabytes is shown
// to its last line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/file_bytes.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::ReadFile;
using testing::Station;

const std::string kProblemLine = "The memo file is missing or unreadable";

class MemoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/t.dbf";
    memo_path_ = dir_ + "/t.dbt";
  }

  void WriteTable(const std::string& memo) {
    testing::WriteTestTable(path_, {{"NAME", 'C', 10}, {"NOTES", 'M', 10}},
                            {{{"SMITH", memo}}, {{"ADAMS", ""}}});
  }

  std::string dir_;
  std::string path_;
  std::string memo_path_;
};

TEST_F(MemoFileTest, MissingOrUnreadableMemoFileTheTableOpensAndSaysSoOnce) {
  for (const char* how : {"missing", "unreadable"}) {
    WriteTable("paid by cheque");
    std::remove(memo_path_.c_str());
    if (std::string(how) == "unreadable") {
      ASSERT_EQ(mkdir(memo_path_.c_str(), 0755), 0);
    }
    const std::string before = ReadFile(path_);
    {
      Station s(path_);
      EXPECT_FALSE(s.Run(""));
      EXPECT_TRUE(s.ScreenHas(kProblemLine)) << how;
      EXPECT_TRUE(s.ScreenHas("t.dbt")) << how << ": the alert names the file";
    }
    Station s(path_);
    EXPECT_FALSE(s.Run("<Enter>"));  // the alert goes, and does not come back
    EXPECT_FALSE(s.ScreenHas(kProblemLine)) << how;
    EXPECT_TRUE(s.ScreenHas("SMITH")) << how;
    EXPECT_TRUE(s.ScreenHas("<Memo>")) << how;
    EXPECT_FALSE(s.Run("<Down><Up>"));
    EXPECT_FALSE(s.ScreenHas(kProblemLine)) << how;
    // The memo window says why it shows no memo.
    EXPECT_FALSE(s.Run("<Right><Enter>"));
    EXPECT_TRUE(s.ScreenHas(kProblemLine)) << how;
    EXPECT_EQ(ReadFile(path_), before) << how;
    std::remove(memo_path_.c_str());
  }
}

// A memo whose block lies beyond the end of the memo file (the file was
// cut) is no empty memo: the memo window and the record view say that it
// cannot be read, and the memo window says why.
TEST_F(MemoFileTest, AMemoThatCannotBeReadSaysSoInTheWindowAndTheRecordView) {
  WriteTable("paid by cheque");
  testing::WriteFile(memo_path_, ReadFile(memo_path_).substr(0, 512));
  {
    Station s(path_);
    EXPECT_FALSE(s.Run("<Right><Enter>"));
    EXPECT_TRUE(s.ScreenHas("This memo cannot be read"));
    EXPECT_TRUE(s.ScreenHas("beyond"));
  }
  Station s(path_);
  EXPECT_FALSE(s.Run("<F4>"));
  EXPECT_TRUE(s.ScreenHas("NOTES      = <Unreadable memo>"));
}

TEST_F(MemoFileTest, AMemoOfManyMegabytesIsShownToItsLastLine) {
  std::string memo;
  for (int line = 0; memo.size() < (5u << 20); ++line)
    memo += "line " + std::to_string(line) + " of a long memo\r\n";
  memo += "THE LAST LINE";
  WriteTable(memo);
  Station s(path_);
  EXPECT_FALSE(s.Run("<Right><Enter><C-End>"));
  EXPECT_TRUE(s.ScreenHas("THE LAST LINE"));
}

}  // namespace
}  // namespace quillon
