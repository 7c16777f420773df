// The search's forward scan over a table: records read in blocks cross the
// block edges at the right record, an index order is followed, the record
// pointer stays where it was, and the watch is called on time and can stop
// the scan.
#include "find/record_scan.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/ntx_order.h"
#include "support/stepping_order.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// 3000 records of 51 bytes: about 150 KiB, more than one block.
constexpr uint32_t kRecords = 3000;

class RecordScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = testing::ScratchDir() + "/t.dbf";
    std::vector<testing::TestRecord> records;
    for (uint32_t i = 1; i <= kRecords; ++i) records.push_back({{"R" + std::to_string(i), "x"}});
    records[2999 - 1].values[0] = "NEEDLE";
    records[1700 - 1].values[0] = "needle";
    testing::WriteTestTable(path_, {{"NAME", 'C', 40}, {"PAD", 'C', 10}}, records);
    auto opened = Table::Open(path_);
    ASSERT_TRUE(opened.ok());
    table_ = std::move(*opened);
  }

  // Matches the records whose NAME starts with `prefix`.
  static std::function<bool(std::string_view)> NameStarts(std::string prefix) {
    return [prefix = std::move(prefix)](std::string_view record) {
      return record.substr(1, prefix.size()) == prefix;
    };
  }

  std::string path_;
  std::unique_ptr<Table> table_;
};

TEST_F(RecordScanTest, FindsTheFirstMatchFromTheCurrentRecordWithoutMovingThePointer) {
  struct Case {
    uint32_t start;
    std::string prefix;
    std::optional<uint32_t> found;
    uint32_t last_examined;
  };
  const std::vector<Case> cases = {
      {1, "NEEDLE", 2999, 2999},
      {2999, "NEEDLE", 2999, 2999},
      {3000, "NEEDLE", std::nullopt, 3000},
      {1, "needle", 1700, 1700},
      {1701, "needle", std::nullopt, 3000},
      {1, "R2570 ", 2570, 2570},
      {1, "R2571 ", 2571, 2571},
      {1, "R3000 ", 3000, 3000},
      {1, "R1 ", 1, 1},
      {2000, "R1 ", std::nullopt, 3000},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(table_->GoTo(c.start).ok());
    Result<ScanOutcome> scanned = ScanForward(*table_, NameStarts(c.prefix));
    ASSERT_TRUE(scanned.ok());
    EXPECT_EQ(scanned->found, c.found) << c.start << " " << c.prefix;
    EXPECT_EQ(scanned->last_examined, c.last_examined) << c.start << " " << c.prefix;
    EXPECT_FALSE(scanned->stopped);
    EXPECT_EQ(table_->RecNo(), c.start);
  }
}

TEST_F(RecordScanTest, AtTheEndPositionNothingIsExamined) {
  ASSERT_TRUE(table_->GoTo(0).ok());
  int examined = 0;
  Result<ScanOutcome> scanned = ScanForward(*table_, [&](std::string_view) { return ++examined, true; });
  ASSERT_TRUE(scanned.ok());
  EXPECT_EQ(examined, 0);
  EXPECT_FALSE(scanned->found);
  EXPECT_EQ(scanned->last_examined, 0u);
  EXPECT_TRUE(table_->Eof());
}

TEST_F(RecordScanTest, TheWatchIsCalledFirstAndThenWhenItsIntervalHasPassed) {
  // A clock that stands still: only the call before the first record.
  Clock::time_point now{};
  std::vector<uint32_t> ticks;
  ScanWatch watch;
  watch.now = [&] { return now; };
  watch.tick = [&](uint32_t recno) { return ticks.push_back(recno), false; };
  ASSERT_TRUE(table_->GoTo(5).ok());
  ASSERT_TRUE(ScanForward(*table_, NameStarts("none"), watch).ok());
  EXPECT_EQ(ticks, std::vector<uint32_t>{5});

  // A clock that runs fast: calls all along the scan, in record order, never
  // far apart in records (Esc is seen soon on any table).
  ticks.clear();
  watch.now = [&] { return now += std::chrono::seconds(1); };
  ASSERT_TRUE(ScanForward(*table_, NameStarts("none"), watch).ok());
  ASSERT_GT(ticks.size(), 5u);
  EXPECT_EQ(ticks.front(), 5u);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GT(ticks[i], ticks[i - 1]);
    EXPECT_LE(ticks[i] - ticks[i - 1], 256u);
  }
  EXPECT_GT(ticks.back(), kRecords - 256);
}

TEST_F(RecordScanTest, AStopEndsTheScanAfterExaminingThatRecord) {
  Clock::time_point now{};
  ScanWatch watch;
  watch.now = [&] { return now += std::chrono::seconds(1); };
  uint32_t stop_at = 0;
  watch.tick = [&](uint32_t recno) {
    if (stop_at == 0 && recno > 600) stop_at = recno;
    return recno == stop_at;
  };
  Result<ScanOutcome> scanned = ScanForward(*table_, NameStarts("needle"), watch);
  ASSERT_TRUE(scanned.ok());
  ASSERT_NE(stop_at, 0u);
  EXPECT_TRUE(scanned->stopped);
  EXPECT_FALSE(scanned->found);
  EXPECT_EQ(scanned->last_examined, stop_at);
  EXPECT_EQ(scanned->next, stop_at + 1);
  EXPECT_EQ(table_->RecNo(), 1u);

  // Stopped on a record that matches: the match counts.
  watch.tick = [](uint32_t) { return true; };
  ASSERT_TRUE(table_->GoTo(1700).ok());
  scanned = ScanForward(*table_, NameStarts("needle"), watch);
  ASSERT_TRUE(scanned.ok());
  EXPECT_EQ(scanned->found, 1700u);

  // Stopped on the last record: what follows is the end position.
  ASSERT_TRUE(table_->GoTo(kRecords).ok());
  scanned = ScanForward(*table_, NameStarts("needle"), watch);
  ASSERT_TRUE(scanned.ok());
  EXPECT_TRUE(scanned->stopped);
  EXPECT_EQ(scanned->next, 0u);
}

TEST(RecordScanOrderTest, AnIndexOrderIsFollowedFromTheCurrentRecord) {
  const std::string path = testing::ScratchDir() + "/t.dbf";
  testing::WriteTestTable(path, {{"NAME", 'C', 10}}, {{{"B SMITH"}}, {{"A"}}, {{"C SMITH"}}, {{"D"}}});
  auto opened = Table::Open(path);
  ASSERT_TRUE(opened.ok());
  Table& table = **opened;
  IndexBuildRequest request;
  request.file_name = "names";
  request.key_text = "NAME";
  auto key = Compile(table, "NAME");
  ASSERT_TRUE(key.ok());
  request.key = *key;
  ASSERT_TRUE(CreateIndex(table, request).ok());
  // Key order: A (2), B SMITH (1), C SMITH (3), D (4).
  ASSERT_EQ(table.RecNo(), 2u);
  auto smith = [](std::string_view record) { return record.find("SMITH") != std::string_view::npos; };
  Result<ScanOutcome> scanned = ScanForward(table, smith);
  ASSERT_TRUE(scanned.ok());
  EXPECT_EQ(scanned->found, 1u);  // in record-number order it would be 3
  ASSERT_TRUE(table.GoTo(3).ok());
  scanned =
      ScanForward(table, [](std::string_view record) { return record.find('A') != std::string_view::npos; });
  ASSERT_TRUE(scanned.ok());
  EXPECT_FALSE(scanned->found);  // A (2) lies before C in key order
  EXPECT_EQ(scanned->last_examined, 4u);

  // Stopped in key order: the next record is the next key's.
  ScanWatch watch;
  watch.tick = [](uint32_t) { return true; };
  ASSERT_TRUE(table.GoTo(1).ok());
  scanned = ScanForward(
      table, [](std::string_view) { return false; }, watch);
  ASSERT_TRUE(scanned.ok());
  EXPECT_TRUE(scanned->stopped);
  EXPECT_EQ(scanned->next, 3u);
  EXPECT_EQ(table.RecNo(), 1u);
}

// In an index's order the scan reads the records near the start in batches
// and then compares all of them in file order: it must find exactly what
// the scan that steps one record at a time finds, from anywhere, with many,
// one or no matches, and near or far from the start.
class KeyOrderScanTest : public ::testing::Test {
 protected:
  // More records than the scan reads one batch at a time near the start.
  static constexpr uint32_t kRecords = 12000;

  static std::string KeyOf(uint32_t i) {
    std::string digits = std::to_string((i * 7919u) % 3000u);
    return "K" + std::string(4 - digits.size(), '0') + digits;
  }

  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/keys.dbf";
    std::vector<testing::TestRecord> records;
    for (uint32_t i = 1; i <= kRecords; ++i)
      records.push_back({{KeyOf(i), i == 7777 ? "ONE" : i % 1000 == 0 ? "FEW" : i % 3 == 0 ? "MANY" : "-"}});
    testing::WriteTestTable(path_, {{"NAME", 'C', 10}, {"TAG", 'C', 6}}, records);
    batched_ = Open();
    IndexBuildRequest request;
    request.file_name = "keys";
    request.key_text = "NAME";
    request.key = *Compile(*batched_, "NAME");
    ASSERT_TRUE(CreateIndex(*batched_, request).ok());
    stepping_ = Open();
    auto index = NtxOrder::Open(*stepping_, dir_ + "/keys.ntx");
    ASSERT_TRUE(index.ok());
    ASSERT_TRUE(stepping_->SetOrder(std::make_unique<testing::SteppingOrder>(std::move(*index))).ok());
  }

  std::unique_ptr<Table> Open() {
    auto opened = Table::Open(path_);
    EXPECT_TRUE(opened.ok());
    return std::move(*opened);
  }

  static std::function<bool(std::string_view)> TagIs(std::string tag) {
    tag.resize(6, ' ');
    return [tag](std::string_view record) { return record.substr(11, 6) == tag; };
  }

  // The scan from the record `skips` steps after the first in key order.
  static ScanOutcome Scan(Table& table, int64_t skips, const std::string& tag, const ScanWatch& watch = {}) {
    EXPECT_TRUE(table.GoTop().ok());
    EXPECT_TRUE(table.Skip(skips).ok());
    const uint32_t start = table.RecNo();
    Result<ScanOutcome> scanned = ScanForward(table, TagIs(tag), watch);
    EXPECT_TRUE(scanned.ok()) << scanned.status().message();
    EXPECT_EQ(table.RecNo(), start);
    return scanned.ok() ? *scanned : ScanOutcome{};
  }

  std::string dir_;
  std::string path_;
  std::unique_ptr<Table> batched_;
  std::unique_ptr<Table> stepping_;
};

TEST_F(KeyOrderScanTest, FindsWhatTheSteppingScanFinds) {
  struct Case {
    int64_t skips;
    std::string tag;
    bool found;
  };
  const std::vector<Case> cases = {
      {0, "MANY", true},     {0, "ONE", true},       {0, "NONE", false},  {0, "FEW", true},
      {5000, "MANY", true},  {5000, "ONE", true},    {5000, "FEW", true}, {11990, "MANY", true},
      {11999, "ONE", false}, {11999, "NONE", false}, {100, "-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " after " + std::to_string(c.skips) + " steps");
    ScanOutcome batched = Scan(*batched_, c.skips, c.tag);
    ScanOutcome stepping = Scan(*stepping_, c.skips, c.tag);
    EXPECT_EQ(batched.found.has_value(), c.found);
    EXPECT_EQ(batched.found, stepping.found);
    EXPECT_EQ(batched.last_examined, stepping.last_examined);
    EXPECT_FALSE(batched.stopped);
  }
}

// Records that match, all before the start in key order: the scan walks
// the order to its end and finds none, as the stepping scan does; the
// scan that finds no match anywhere in the file ends on the same record.
TEST_F(KeyOrderScanTest, MatchesOnlyBeforeTheStartAreNotFound) {
  // K0000 is the key of the first records in key order.
  const auto first_key = [](std::string_view record) { return record.substr(1, 5) == "K0000"; };
  const auto no_key = [](std::string_view record) { return record.substr(1, 5) == "K9999"; };
  for (const auto& matches :
       {std::function<bool(std::string_view)>(first_key), std::function<bool(std::string_view)>(no_key)}) {
    ScanOutcome outcomes[2];
    for (int stepping = 0; stepping < 2; ++stepping) {
      Table& table = stepping ? *stepping_ : *batched_;
      ASSERT_TRUE(table.GoTop().ok());
      ASSERT_TRUE(table.Skip(10).ok());
      Result<ScanOutcome> scanned = ScanForward(table, matches);
      ASSERT_TRUE(scanned.ok()) << scanned.status().message();
      outcomes[stepping] = *scanned;
    }
    EXPECT_FALSE(outcomes[0].found.has_value());
    EXPECT_FALSE(outcomes[1].found.has_value());
    EXPECT_NE(outcomes[0].last_examined, 0u);
    EXPECT_EQ(outcomes[0].last_examined, outcomes[1].last_examined);
  }
}

// A stop among the records read near the start is the stepping scan's
// stop; a stop while the records are compared in file order leaves the
// scan on the last record examined in key order, with the next one after.
TEST_F(KeyOrderScanTest, AStopGivesTheNextRecordInKeyOrder) {
  for (int stop_at : {1, 3, 40}) {
    SCOPED_TRACE("stop at tick " + std::to_string(stop_at));
    ScanOutcome outcomes[2];
    for (int stepping = 0; stepping < 2; ++stepping) {
      int ticks = 0;
      ScanWatch watch;
      watch.interval = std::chrono::milliseconds(0);
      watch.tick = [&](uint32_t) { return ++ticks == stop_at; };
      outcomes[stepping] = Scan(stepping ? *stepping_ : *batched_, 10, "NONE", watch);
    }
    const ScanOutcome& batched = outcomes[0];
    EXPECT_TRUE(batched.stopped);
    EXPECT_TRUE(outcomes[1].stopped);
    if (stop_at * 256 < 4096) {
      EXPECT_EQ(batched.last_examined, outcomes[1].last_examined);
      EXPECT_EQ(batched.next, outcomes[1].next);
    }
    // The next record is the one after the last examined in key order.
    ASSERT_TRUE(stepping_->GoTo(batched.last_examined).ok());
    RecordOrder::Step after = stepping_->order()->Next(batched.last_examined);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(batched.next, after->value_or(0));
  }
}

}  // namespace
}  // namespace quillon
