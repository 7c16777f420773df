// A table may repeat a field name or leave one blank (other programs write
// such files): the grid, the edit, the search, the record view, the HTML
// page and the listing each address a field by its position, and a name is
// only a heading.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_bytes.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::Station;

class RepeatedFieldNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::ScratchDir() + "/t.dbf";
    // Two fields A, one with a blank name, one a (the case differs only).
    testing::WriteTestTable(path_, {{"A", 'C', 3}, {"A", 'C', 3}, {"   ", 'C', 3}, {"a", 'C', 3}},
                            {{{"111", "222", "333", "444"}}, {{"555", "666", "777", "888"}}});
  }

  // The bytes of record `recno` after its deletion mark.
  std::string RecordInFile(uint32_t recno) {
    std::string file = testing::ReadFile(path_);
    const size_t header = 32 * 4 + 33, length = 13;
    return file.substr(header + (recno - 1) * length + 1, length - 1);
  }

  std::string path_;
};

TEST_F(RepeatedFieldNamesTest, TheGridShowsEachFieldInItsOwnColumn) {
  Station s(path_);
  EXPECT_FALSE(s.Run(""));
  EXPECT_TRUE(s.ScreenHas("111 │ 222 │ 333 │ 444")) << s.Row(4);
  EXPECT_TRUE(s.ScreenHas("555 │ 666 │ 777 │ 888")) << s.Row(5);
}

TEST_F(RepeatedFieldNamesTest, AnEditWritesTheFieldOfItsColumn) {
  struct Case {
    const char* keys;
    const char* record;
  };
  for (const Case& c : {Case{"<Right><Enter>ZZZ<Enter>", "111ZZZ333444"},
                        Case{"<Right><Right><Enter>YYY<Enter>", "111222YYY444"},
                        Case{"<Right><Right><Right><Enter>XXX<Enter>", "111222333XXX"}}) {
    SetUp();
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys));
    EXPECT_EQ(RecordInFile(1), c.record) << c.keys;
    EXPECT_EQ(RecordInFile(2), "555666777888") << c.keys;
  }
}

TEST_F(RepeatedFieldNamesTest, SearchLooksInTheColumnsOwnField) {
  struct Case {
    const char* column;
    const char* sought;  // the column's value in the second record only
  };
  for (const Case& c :
       {Case{"<Right>", "666"}, Case{"<Right><Right>", "777"}, Case{"<Right><Right><Right>", "888"}}) {
    const std::string column = c.column;
    Station s(path_);
    EXPECT_FALSE(s.Run(column + "<F7>" + c.sought + "<Enter>"));
    EXPECT_FALSE(s.ScreenHas("No search possible!")) << column;
    EXPECT_FALSE(s.ScreenHas("No matching data found!")) << column;
    EXPECT_EQ(s.table().RecNo(), 2u) << column;
  }
}

TEST_F(RepeatedFieldNamesTest, TheRecordViewShowsEveryFieldsOwnValue) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<F4>"));
  std::string screen;
  for (int row = 0; row < 25; ++row) screen += s.Row(row) + "\n";
  for (const char* value : {"111", "222", "333", "444"})
    EXPECT_NE(screen.find(value), std::string::npos) << value << "\n" << screen;
}

TEST_F(RepeatedFieldNamesTest, TheListingPrintsEveryFieldsOwnValue) {
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(path_).parent_path());
  Station s(path_);
  EXPECT_FALSE(s.Run("<F9>N<Enter>Y<Enter>LIST<Enter><Enter><Enter><Enter><Enter><Enter><Enter>"));
  const std::string listing = testing::ReadFile("LIST.prn");
  std::filesystem::current_path(old_dir);
  EXPECT_NE(listing.find("\nA A  a \n111  222  333  444  \n555  666  777  888  "), std::string::npos)
      << listing;
}

}  // namespace
}  // namespace quillon
