// The sample-table generator: deterministic, readable by the engine, and the
// bundled demo table is exactly its output.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/engine/sample_table.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

// With the same options the table and memo files are identical byte for byte; changing only the
// seed changes the table file.
TEST(TableSample, SameSeedSameBytesOtherSeedOtherBytes) {
  std::string dir = testing::ScratchDir();
  SampleTableOptions options;
  options.records = 50;
  ASSERT_TRUE(WriteSampleTable(dir + "/a.dbf", options).ok());
  ASSERT_TRUE(WriteSampleTable(dir + "/b.dbf", options).ok());
  options.seed = 2;
  ASSERT_TRUE(WriteSampleTable(dir + "/c.dbf", options).ok());
  EXPECT_EQ(testing::ReadFile(dir + "/a.dbf"), testing::ReadFile(dir + "/b.dbf"));
  EXPECT_EQ(testing::ReadFile(dir + "/a.dbt"), testing::ReadFile(dir + "/b.dbt"));
  EXPECT_NE(testing::ReadFile(dir + "/a.dbf"), testing::ReadFile(dir + "/c.dbf"));
}

// Default options must reproduce the bundled demo files exactly, so any change to the generator
// means regenerating them.
TEST(TableSample, DemoTableIsTheGeneratorsOutput) {
  std::string dir = testing::ScratchDir();
  SampleTableOptions options;  // the demo: 300 records, seed 1
  ASSERT_TRUE(WriteSampleTable(dir + "/demo.dbf", options).ok());
  EXPECT_EQ(testing::ReadFile(testing::SourceDir() + "/demo/demo.dbf"), testing::ReadFile(dir + "/demo.dbf"));
  EXPECT_EQ(testing::ReadFile(testing::SourceDir() + "/demo/demo.dbt"), testing::ReadFile(dir + "/demo.dbt"));
}

// A disk that fills up at each write in turn leaves the older demo files
// as they were and nothing else; then the writer succeeds.
TEST(TableSample, FullDiskLeavesTheOlderFilesAsTheyWere) {
  std::string dir = testing::ScratchDir();
  testing::WriteFile(dir + "/demo.dbf", "older table");
  testing::WriteFile(dir + "/demo.dbt", "older memo");
  SampleTableOptions options;
  options.records = 3000;
  // Each round lets one more write succeed before the disk fails, writing 10 bytes of the failing
  // write; rounds continue until a run needs no more writes than allowed, which must take more
  // than 2.
  for (int writes = 0;; ++writes) {
    ASSERT_LT(writes, 100) << "the writer never succeeded";
    testing::FaultyEnv env;
    env.writes_until_failure = writes;
    env.partial_bytes = 10;
    Status s = WriteSampleTable(dir + "/demo.dbf", options, &env);
    if (s.ok()) {
      EXPECT_GT(writes, 2);
      break;
    }
    // After any failure the older files hold their old contents and the directory holds only those
    // two entries, so no partial or temporary file is left.
    EXPECT_EQ(s.code(), Status::Code::kIOError) << s.message();
    EXPECT_EQ(testing::ReadFile(dir + "/demo.dbf"), "older table") << writes;
    EXPECT_EQ(testing::ReadFile(dir + "/demo.dbt"), "older memo") << writes;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              2)
        << writes;
  }
  // Once a run succeeds, the new files have replaced the older ones, holding all 3000 records.
  auto t = Table::Open(dir + "/demo.dbf", OpenMode::kReadOnly);
  ASSERT_TRUE(t.ok()) << t.status().message();
  EXPECT_EQ((*t)->RecCount(), 3000u);
}

TEST(TableSample, DemoHasEveryTypeDeletedRecordsMemosAndCodePage437Text) {
  auto t = Table::Open(testing::SourceDir() + "/demo/demo.dbf", OpenMode::kReadOnly);
  ASSERT_TRUE(t.ok()) << t.status().message();
  Table& table = **t;
  EXPECT_EQ(table.RecCount(), 300u);
  EXPECT_EQ(table.code_page().number, 437);
  std::string types;
  // One type letter per field in field order; the demo has two character, two numeric, a date, a
  // logical and a memo field.
  for (const auto& f : table.Structure()) types += TypeLetter(f);
  EXPECT_EQ(types, "CCNNDLM");
  int deleted = 0, memos = 0, non_ascii = 0, empty_dates = 0;
  for (EXPECT_OK(table.GoTop()); !table.Eof(); EXPECT_OK(table.Skip())) {
    // The bool adds 1 for each deleted record; blank memos read as empty text.
    deleted += table.Deleted();
    memos += !table.FieldGet(7).text.empty();
    // Bytes of 0x80 and above in field 1 count as non-ASCII text in code page 437.
    for (unsigned char c : table.FieldGet(1).text) non_ascii += c >= 0x80;
    empty_dates += table.FieldGet(5).date.empty();
  }
  EXPECT_GT(deleted, 5);
  EXPECT_GT(memos, 50);
  EXPECT_GT(non_ascii, 20);
  EXPECT_GT(empty_dates, 5);
}

TEST(TableSample, NarrowTablesHaveShortRecordsAndNoMemo) {
  std::string path = testing::ScratchDir() + "/narrow.dbf";
  SampleTableOptions options;
  options.records = 1000;
  options.narrow = true;
  ASSERT_TRUE(WriteSampleTable(path, options).ok());
  auto t = Table::Open(path);
  ASSERT_TRUE(t.ok());
  // The narrow layout gives 31-byte records and no memo file, so memo_path is empty.
  EXPECT_EQ((*t)->RecordSize(), 31u);
  EXPECT_EQ((*t)->RecCount(), 1000u);
  EXPECT_TRUE((*t)->memo_path().empty());
}

}  // namespace
}  // namespace quillon
