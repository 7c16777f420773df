// Tables written by other programs: every dBase III table among the shared
// fixtures opens and shows what python3-dbfread reads from it, or fails with
// our clear error where the file really is damaged; files of other kinds
// never crash the engine; opening changes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/interop_views.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FixtureTables() {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(testing::FixturesDir())) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && ext == ".dbf") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Fixtures whose damage we refuse, with the words of our error.
const std::map<std::string, std::string>& Refused() {
  static const std::map<std::string, std::string> refused = {
      // The header's record length is one byte short of its fields.
      {"dbase-rs/stations_with_deleted.dbf",
       "record length 1016 is shorter than its fields need (1017 bytes)"},
      // Tables without a single field.
      {"ruby-dbf/polygon.dbf", "too short to describe any field"},
      {"mbostock-shapefile/empty.dbf", "too short to describe any field"},
      // The header shifted by 16 bytes: descriptors are garbage.
      {"shapefile-js/bad.dbf", "describes no fields"},
  };
  return refused;
}

// Fixtures where dbfread shows more records than the header counts (it
// reads to the end of the file); we show what the header counts.
const std::map<std::string, uint32_t>& HeaderCountsFewer() {
  static const std::map<std::string, uint32_t> fewer = {
      {"go-dbf/lessThanActualRecords.dbf", 1},
  };
  return fewer;
}

std::string Relative(const std::string& path) { return fs::relative(path, testing::FixturesDir()).string(); }

TEST(InteropFixtures, DbaseIIITablesShowWhatDbfreadReads) {
  if (!testing::HavePython3Module("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  std::vector<std::string> tables;
  for (const std::string& path : FixtureTables()) {
    std::string bytes = testing::ReadFile(path);
    if (bytes.empty()) continue;
    unsigned char version = static_cast<unsigned char>(bytes[0]);
    if (version == 0x03 || version == 0x83) tables.push_back(path);
  }
  std::vector<testing::CommandResult> views = testing::DbfreadViews(tables);
  int compared = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::string& path = tables[i];
    std::string name = Relative(path);
    SCOPED_TRACE(name);
    auto table = Table::Open(path, OpenMode::kReadOnly);
    auto refused = Refused().find(name);
    if (refused != Refused().end()) {
      ASSERT_FALSE(table.ok());
      EXPECT_NE(table.status().message().find(path), std::string::npos) << table.status().message();
      EXPECT_NE(table.status().message().find(refused->second), std::string::npos)
          << table.status().message();
      continue;
    }
    ASSERT_TRUE(table.ok()) << table.status().message();
    std::vector<std::string> ours = testing::EngineView(**table);
    const testing::CommandResult& theirs = views[i];
    if (theirs.status != 0) {
      // dbfread refuses values it cannot parse (a date "NotAYear", a number
      // padded with NULs); we read those as blank. Reading all must work.
      EXPECT_EQ(ours.size(), (*table)->RecCount());
      continue;
    }
    std::vector<std::string> expected = testing::SplitLines(theirs.output);
    auto fewer = HeaderCountsFewer().find(name);
    if (fewer != HeaderCountsFewer().end()) {
      EXPECT_EQ((*table)->RecCount(), fewer->second);
      expected.resize(std::min<size_t>(expected.size(), fewer->second));
    }
    EXPECT_EQ(ours, expected);
    ++compared;
  }
  EXPECT_GE(compared, 20);  // the fixtures hold more than twenty readable dBase III tables
}

TEST(InteropFixtures, EveryFixtureOpensOrFailsWithoutChange) {
  for (const std::string& path : FixtureTables()) {
    SCOPED_TRACE(Relative(path));
    std::string before = testing::ReadFile(path);
    auto table = Table::Open(path);
    if (!table.ok()) {
      EXPECT_FALSE(table.status().message().empty());
      EXPECT_NE(table.status().message().find(path), std::string::npos) << table.status().message();
    } else {
      Table& t = **table;
      for (EXPECT_OK(t.GoTop()); !t.Eof(); EXPECT_OK(t.Skip()))
        for (int i = 1; i <= t.FieldCount(); ++i) t.FieldGet(i);
      EXPECT_OK(t.GoBottom());
      EXPECT_OK(t.Skip(-3));
    }
    table = Result<std::unique_ptr<Table>>(Status::Ok());
    EXPECT_EQ(testing::ReadFile(path), before);
  }
}

TEST(InteropFixtures, ForeignVersionsAreRefusedByName) {
  for (const char* name : {"ruby-dbf/dbase_02.dbf", "ruby-dbf/dbase_8b.dbf", "php-xbase/pr90.dbf",
                           "php-xbase/dBaseVII_int.dbf", "dbase-rs/cp850.dbf", "vkdbf/Test.dbf"}) {
    auto table = Table::Open(testing::FixturesDir() + "/" + name);
    ASSERT_FALSE(table.ok()) << name;
    EXPECT_NE(table.status().message().find("not a dBase III table"), std::string::npos) << name;
  }
}

TEST(InteropFixtures, CodePagesAndMemoSidecarsAreFound) {
  struct Case {
    const char* name;
    int code_page;
  } cases[] = {
      {"shapefile-js/utf.dbf", CodePage::kUtf8}, {"vkdbf/CommaNumber.dbf", 437},
      {"php-xbase/dBaseIII.dbf", 1252},          {"dbase-rs/KUNDEN-schema-only.DBF", 437},
      {"php-xbase/cbrf_122019N1.dbf", 437},      {"mbostock-shapefile/utf8-property.dbf", CodePage::kUtf8},
  };
  for (const auto& c : cases) {
    auto table = Table::Open(testing::FixturesDir() + "/" + c.name, OpenMode::kReadOnly);
    ASSERT_TRUE(table.ok()) << c.name << ": " << table.status().message();
    EXPECT_EQ((*table)->code_page().number, c.code_page) << c.name;
  }
  // Memo files in another letter case than the table.
  for (const char* name :
       {"javadbf/agencias.dbf", "ndbfreaderex/BDE_TEST_3_512.dbf", "ndbfreaderex/TEST4D.DBF"}) {
    auto table = Table::Open(testing::FixturesDir() + "/" + name, OpenMode::kReadOnly);
    ASSERT_TRUE(table.ok()) << name << ": " << table.status().message();
    EXPECT_FALSE((*table)->memo_path().empty()) << name;
  }
  // A memo table copied without its .dbt.
  std::string dir = testing::ScratchDir();
  testing::WriteFile(dir + "/dbase_83.dbf",
                     testing::ReadFile(testing::FixturesDir() + "/ruby-dbf/dbase_83.dbf"));
  auto missing = Table::Open(dir + "/dbase_83.dbf");
  ASSERT_TRUE(missing.ok()) << missing.status().message();
  const Status& memo = (*missing)->memo_status();
  EXPECT_FALSE(memo.ok());
  EXPECT_NE(memo.message().find("dbase_83.dbt"), std::string::npos) << memo.message();
}

}  // namespace
}  // namespace quillon
