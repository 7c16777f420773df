// The records of a table in an index's order, read in batches: whichever
// way a batch is read (thinly spread records one stretch at a time, a
// dense batch piece by piece, or its whole stretch in place), the records
// come out in key order with their own bytes, as the order's steps give
// them.
#include "platform/engine/ordered_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/table_engine.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

constexpr uint32_t kRecords = 6000;  // more than a piece of a dense read (1 MB)

// Keys repeat and run against the record order.
std::string KeyOf(uint32_t i) {
  std::string digits = std::to_string((i * 7919u) % 700u);
  return "K" + std::string(4 - digits.size(), '0') + digits;
}

struct Visit {
  std::vector<uint32_t> recnos;
  std::vector<std::string> records;
};

class OrderedRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = testing::ScratchDir();
    const std::string path = dir + "/wide.dbf";
    // Wide records: a batch of a few records is spread thinly over the
    // file, one of many covers it densely.
    std::vector<testing::TestRecord> records;
    for (uint32_t i = 1; i <= kRecords; ++i)
      records.push_back({{KeyOf(i), "record " + std::to_string(i)}, i % 13 == 0});
    testing::WriteTestTable(path, {{"NAME", 'C', 10}, {"FILL", 'C', 250}}, records);
    auto opened = Table::Open(path);
    ASSERT_TRUE(opened.ok());
    table_ = std::move(*opened);
    IndexBuildRequest request;
    request.file_name = dir + "/wide.ntx";
    request.key_text = "NAME";
    request.key = *Compile(*table_, "NAME");
    ASSERT_TRUE(CreateIndex(*table_, request).ok());
    ASSERT_NE(table_->order(), nullptr);
  }

  // The records after `start` as the order steps through them.
  Visit Stepped(uint32_t start) {
    Visit visit;
    EXPECT_TRUE(table_->GoTo(start).ok());
    for (;;) {
      Result<int64_t> skipped = table_->Skip(1);
      EXPECT_TRUE(skipped.ok());
      if (!skipped.ok() || table_->Eof()) return visit;
      visit.recnos.push_back(table_->RecNo());
      visit.records.emplace_back(table_->RecordView());
    }
  }

  Visit Batched(uint32_t start, OrderedRecords::Limits limits) {
    Visit visit;
    EXPECT_TRUE(table_->GoTo(start).ok());
    auto run = table_->order()->RunAfter(start);
    EXPECT_TRUE(run.ok() && *run);
    OrderedRecords records(*table_, std::move(*run), limits);
    for (;;) {
      Result<uint32_t> got = records.Next();
      EXPECT_TRUE(got.ok()) << got.status().message();
      if (!got.ok() || *got == 0) return visit;
      for (uint32_t i = 0; i < *got; ++i) {
        visit.recnos.push_back(records.recno(i));
        visit.records.emplace_back(records.record(i));
      }
    }
  }

  std::unique_ptr<Table> table_;
};

TEST_F(OrderedRecordsTest, EachWayOfReadingGivesTheRecordsTheOrderStepsThrough) {
  const size_t length = table_->RecordSize();
  struct Case {
    const char* what;
    OrderedRecords::Limits limits;
  };
  const Case cases[] = {
      // The first batches spread thinly, then the whole table in place.
      {"the default budget", {}},
      // Dense batches larger than the budget: read piece by piece.
      {"a budget of 2000 records", {.budget_bytes = 2000 * length}},
      // Batches too small to be dense: each read on its own.
      {"a budget of 64 records", {.budget_bytes = 64 * length}},
      {"at most 100 records a batch", {.most_records = 100}},
  };
  for (const uint32_t start : {uint32_t{1}, uint32_t{1234}}) {
    ASSERT_TRUE(table_->GoTop().ok());
    const uint32_t from = start == 1 ? table_->RecNo() : start;
    const Visit stepped = Stepped(from);
    ASSERT_GT(stepped.recnos.size(), 1000u);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " from record " + std::to_string(from));
      const Visit batched = Batched(from, c.limits);
      EXPECT_EQ(batched.recnos, stepped.recnos);
      EXPECT_TRUE(batched.records == stepped.records);
    }
  }
}

}  // namespace
}  // namespace quillon
