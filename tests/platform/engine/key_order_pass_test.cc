// A pass in an index's order reads its records in batches: it must visit
// exactly the records, in exactly the order, and leave the table exactly
// where the pass that steps one record at a time does, for every kind of
// scope, across many batches, with records the index leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/copy_out.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/table_engine.h"
#include "support/file_bytes.h"
#include "support/stepping_order.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

// Enough records for several batches (64, 128, 256, ... records).
constexpr uint32_t kRecords = 5000;

// Keys repeat (ten records a key) and run against the record order.
std::string KeyOf(uint32_t i) {
  std::string digits = std::to_string((i * 7919u) % 500u);
  return "K" + std::string(4 - digits.size(), '0') + digits;
}

std::string TagOf(uint32_t i) {
  if (i == 4321) return "ONE";
  return i % 3 == 0 ? "MANY" : "-";
}

struct Seen {
  std::vector<uint32_t> recnos;
  std::vector<std::string> records;
  uint32_t end_recno = 0;
  bool end_eof = false;
  std::string status;
};

class KeyOrderPassTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/keys.dbf";
    std::vector<testing::TestRecord> records;
    for (uint32_t i = 1; i <= kRecords; ++i) records.push_back({{KeyOf(i), TagOf(i)}, i % 11 == 0});
    testing::WriteTestTable(path_, {{"NAME", 'C', 10}, {"TAG", 'C', 6}}, records);
    batched_ = Open();
    IndexBuildRequest request;
    request.file_name = "keys";
    request.key_text = "NAME";
    request.key = Must(Compile(*batched_, "NAME"));
    // A conditional index leaves records out of the order.
    if (GetParam()) {
      request.for_text = "TAG <> \"-\"";
      request.for_condition = Must(Compile(*batched_, request.for_text));
    }
    ASSERT_TRUE(CreateIndex(*batched_, request).ok());
    ASSERT_NE(batched_->order(), nullptr);
    stepping_ = Open();
    auto index = NtxOrder::Open(*stepping_, dir_ + "/keys.ntx");
    ASSERT_TRUE(index.ok()) << index.status().message();
    ASSERT_TRUE(stepping_->SetOrder(std::make_unique<testing::SteppingOrder>(std::move(*index))).ok());
  }

  std::unique_ptr<Table> Open() {
    auto opened = Table::Open(path_);
    EXPECT_TRUE(opened.ok());
    return std::move(*opened);
  }

  static Evaluator Must(Result<Evaluator> compiled) {
    EXPECT_TRUE(compiled.ok()) << compiled.status().message();
    return compiled.ok() ? *compiled : Evaluator::Constant(Value::Logical(true));
  }

  // The pass from `start` (0: wherever the table stands after going top).
  static Seen Pass(Table& table, uint32_t start, const std::string& for_text, const std::string& while_text,
                   bool rest, std::optional<uint32_t> next_count) {
    Seen seen;
    if (start != 0) {
      EXPECT_TRUE(table.GoTo(start).ok());
    }
    PassScope scope;
    if (!for_text.empty()) scope.for_condition = Must(Compile(table, for_text));
    if (!while_text.empty()) scope.while_condition = Must(Compile(table, while_text));
    scope.rest = rest;
    scope.next_count = next_count;
    Status s = EvaluateRecords(table, scope, [&](Table& t) {
      seen.recnos.push_back(t.RecNo());
      seen.records.emplace_back(t.RecordView());
      return Status::Ok();
    });
    seen.status = s.message();
    seen.end_recno = table.RecNo();
    seen.end_eof = table.Eof();
    return seen;
  }

  std::string dir_;
  std::string path_;
  std::unique_ptr<Table> batched_;
  std::unique_ptr<Table> stepping_;
};

TEST_P(KeyOrderPassTest, VisitsWhatTheSteppingPassVisitsAndEndsWhereItEnds) {
  struct Case {
    uint32_t start;
    std::string for_text;
    std::string while_text;
    bool rest;
    std::optional<uint32_t> next_count;
    size_t least_visits;  // the case is not vacuous
  };
  const std::vector<Case> cases = {
      {0, "", "", false, std::nullopt, 2000},                  // every record in the order
      {0, "TAG = \"MANY\"", "", false, std::nullopt, 1000},    // many match
      {0, "TAG = \"ONE\"", "", false, std::nullopt, 1},        // one matches
      {0, "TAG = \"NONE\"", "", false, std::nullopt, 0},       // none matches
      {0, "DELETED()", "", false, std::nullopt, 100},          // deletion marks seen
      {0, "", "NAME < \"K0300\"", false, std::nullopt, 1000},  // WHILE ends it inside a batch
      {0, "", "NAME < \"A\"", false, std::nullopt, 0},         // WHILE fails on the first
      {3, "", "", true, std::nullopt, 100},                    // the rest, from a middle record
      {3, "TAG = \"MANY\"", "NAME < \"K0400\"", true, std::nullopt, 100},
      {3, "", "", false, 1000u, 1000},            // NEXT across batches
      {3, "", "", false, 1u, 1},                  // NEXT 1
      {3, "", "", false, 64u, 64},                // NEXT ends at a batch edge
      {3, "", "", false, 99999u, 100},            // NEXT past the end
      {kRecords, "", "", true, std::nullopt, 1},  // the last record
      {0, "NAME", "", false, std::nullopt, 0},    // a FOR that is no condition
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("FOR " + c.for_text + " WHILE " + c.while_text + " from " + std::to_string(c.start));
    Seen batched = Pass(*batched_, c.start, c.for_text, c.while_text, c.rest, c.next_count);
    Seen stepping = Pass(*stepping_, c.start, c.for_text, c.while_text, c.rest, c.next_count);
    EXPECT_GE(stepping.recnos.size(), GetParam() ? std::min<size_t>(c.least_visits, 1) : c.least_visits);
    EXPECT_EQ(batched.recnos, stepping.recnos);
    EXPECT_EQ(batched.records == stepping.records, true);
    EXPECT_EQ(batched.end_recno, stepping.end_recno);
    EXPECT_EQ(batched.end_eof, stepping.end_eof);
    EXPECT_EQ(batched.status, stepping.status);
  }
}

// A copy in key order (the records of the pass, read in batches) is the
// copy the stepping pass writes, byte for byte: text and table kinds.
TEST_P(KeyOrderPassTest, ACopyWritesWhatTheSteppingCopyWrites) {
  for (CopyKind kind : {CopyKind::kSdf, CopyKind::kDelimited, CopyKind::kTable}) {
    std::string copies[2];
    for (int stepping = 0; stepping < 2; ++stepping) {
      Table& table = stepping ? *stepping_ : *batched_;
      CopyOptions options;
      options.kind = kind;
      options.file =
          dir_ + (stepping ? "/stepping" : "/batched") + (kind == CopyKind::kTable ? ".dbf" : ".txt");
      options.scope.for_condition = Must(Compile(table, "TAG <> \"ONE\""));
      Result<CopyResult> copied = CopyOut(table, options);
      ASSERT_TRUE(copied.ok()) << copied.status().message();
      EXPECT_GT(copied->records, 100u);
      copies[stepping] = testing::ReadFile(copied->path);
    }
    // A table copy's header carries the same date: only the records may differ.
    EXPECT_EQ(copies[0].size(), copies[1].size());
    EXPECT_TRUE(copies[0] == copies[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndConditionalIndex, KeyOrderPassTest, ::testing::Bool());

// A record the index names past the records the file holds ends the pass
// there, at the end position, in both paths.
TEST(KeyOrderPass, ARecordPastTheFileEndsThePassAtTheEndPosition) {
  const std::string dir = testing::ScratchDir();
  const std::string path = dir + "/short.dbf";
  std::vector<testing::TestRecord> records;
  for (uint32_t i = 1; i <= 300; ++i) records.push_back({{KeyOf(i)}});
  testing::WriteTestTable(path, {{"NAME", 'C', 10}}, records);
  {
    auto table = Table::Open(path);
    ASSERT_TRUE(table.ok());
    IndexBuildRequest request;
    request.file_name = "short";
    request.key_text = "NAME";
    request.key = *Compile(**table, "NAME");
    ASSERT_TRUE(CreateIndex(**table, request).ok());
  }
  // The table loses its last 100 records; the index still names them.
  records.resize(200);
  testing::WriteTestTable(path, {{"NAME", 'C', 10}}, records);
  std::vector<uint32_t> lists[2];
  for (int stepping = 0; stepping < 2; ++stepping) {
    auto table = Table::Open(path);
    ASSERT_TRUE(table.ok());
    auto index = NtxOrder::Open(**table, dir + "/short.ntx");
    ASSERT_TRUE(index.ok());
    std::unique_ptr<RecordOrder> order = std::move(*index);
    if (stepping) order = std::make_unique<testing::SteppingOrder>(std::move(order));
    ASSERT_TRUE((*table)->SetOrder(std::move(order)).ok());
    Status s = EvaluateRecords(**table, PassScope{}, [&](Table& t) {
      lists[stepping].push_back(t.RecNo());
      return Status::Ok();
    });
    EXPECT_TRUE(s.ok()) << s.message();
    EXPECT_TRUE((*table)->Eof());
  }
  EXPECT_EQ(lists[0], lists[1]);
  EXPECT_FALSE(lists[0].empty());
  EXPECT_LT(lists[0].size(), 200u);
}

}  // namespace
}  // namespace quillon
