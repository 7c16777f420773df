// Tables of later versions (dBase IV, FoxPro 2, Visual FoxPro, dBase 7)
// among the shared fixtures and made by python3-dbf: opened with
// Versions::kAny, each shows what python3-dbfread reads from it, field by
// field; where dbfread cannot read a table (dBase 7's 48-byte
// descriptors) the values are checked against its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/engine/binary_field_text.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/interop_views.h"
#include "support/test_paths.h"
#include "support/version_views.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Every fixture table whose version byte is a later version's.
std::vector<std::string> LaterVersionFixtures() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(testing::FixturesDir())) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!entry.is_regular_file() || ext != ".dbf") continue;
    const std::string head = testing::ReadFile(entry.path().string()).substr(0, 32);
    std::optional<TableVersion> version = TableVersionOf(head);
    if (version && *version != TableVersion::kDbase3) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string Relative(const std::string& path) { return fs::relative(path, testing::FixturesDir()).string(); }

TEST(InteropVersions, LaterVersionFixturesShowWhatDbfreadReads) {
  if (!testing::HavePython3Module("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::vector<std::string> tables = LaterVersionFixtures();
  int compared = 0;
  for (const std::string& path : tables) {
    SCOPED_TRACE(Relative(path));
    const std::string before = testing::ReadFile(path);
    auto table = Table::Open(path, OpenMode::kReadOnly, nullptr, Versions::kAny);
    ASSERT_TRUE(table.ok()) << table.status().message();
    EXPECT_NE((*table)->table_version(), TableVersion::kDbase3);
    const testing::CommandResult theirs = testing::VersionDbfreadView(path);
    if ((*table)->table_version() == TableVersion::kDbase7) {
      // dbfread reads 32-byte descriptors only; the next test checks these.
      continue;
    }
    const std::vector<std::string> ours = testing::VersionEngineView(**table);
    if (theirs.status != 0) {
      // dbfread gives up on a value it cannot parse (vkdbf/Test.dbf: text
      // in a memo field); we read every record all the same.
      EXPECT_EQ(ours.size(), (*table)->RecCount());
      continue;
    }
    testing::ExpectSameRecords(**table, ours, testing::SplitLines(theirs.output));
    EXPECT_EQ(testing::ReadFile(path), before);
    ++compared;
  }
  // dbase_8b (and its copy with a wrong count), pr90, cp850.
  EXPECT_GE(compared, 4);
}

TEST(InteropVersions, Dbase7IntegersReadTheirSortableBytes) {
  auto table = Table::Open(testing::FixturesDir() + "/php-xbase/dBaseVII_int.dbf", OpenMode::kReadOnly,
                           nullptr, Versions::kAny);
  ASSERT_TRUE(table.ok()) << table.status().message();
  Table& t = **table;
  EXPECT_EQ(t.table_version(), TableVersion::kDbase7);
  ASSERT_EQ(t.FieldCount(), 1);
  EXPECT_EQ(t.FieldName(1), "INT");
  EXPECT_EQ(TypeLetter(*t.Field(1)), 'I');
  // 80 00 00 01, 7F FF FF FF, 80 4C 4B 40, 7F B3 B4 C0, FF FF FF FF, 00 00 00 01
  const std::vector<std::string> expected = {"1", "-1", "5000000", "-5000000", "2147483647", "-2147483647"};
  std::vector<std::string> read;
  for (EXPECT_OK(t.GoTop()); !t.Eof(); EXPECT_OK(t.Skip())) read.push_back(ValueTextOf(t.FieldGet(1)));
  for (std::string& text : read) text.erase(0, text.find_first_not_of(' '));
  EXPECT_EQ(read, expected);
}

TEST(InteropVersions, LaterVersionsAreRefusedWithoutTheOption) {
  for (const std::string& path : LaterVersionFixtures()) {
    SCOPED_TRACE(Relative(path));
    EXPECT_FALSE(Table::HasTableSignature(path));
    EXPECT_TRUE(Table::HasTableSignature(path, Env::Default(), Versions::kAny));
    auto table = Table::Open(path, OpenMode::kReadOnly);
    ASSERT_FALSE(table.ok());
    EXPECT_NE(table.status().message().find("not a dBase III table"), std::string::npos);
  }
}

}  // namespace
}  // namespace quillon
