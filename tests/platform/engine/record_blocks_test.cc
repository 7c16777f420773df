// The block reader of passes over many records: every record once, in
// record-number order, from any first record, across block ends, with the
// slack a word-wise writer reads past a record, without moving the record
// pointer; a refused read ends the pass with its status.
#include "platform/engine/record_blocks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/expect_ok.h"
#include "support/failing_reads_env.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::OpenOk;

// Records of 1 + 1000 bytes: a block holds 130 of them.
constexpr int kRecords = 300;

std::string NumberedTable(const std::string& dir) {
  DbfBuilder b({{"N", 'N', 6, 0}, {"PAD", 'C', 994}});
  for (int i = 1; i <= kRecords; ++i) b.Row({std::to_string(i), "x"}, i % 7 == 0);
  return b.WriteTo(dir, "numbered");
}

// The records of a whole pass as "recno:field N" lines, and the blocks it took.
struct Pass {
  std::string seen;
  int blocks = 0;
};

Pass Walk(RecordBlocks& blocks) {
  Pass pass;
  for (;;) {
    Result<uint32_t> got = blocks.Next();
    EXPECT_TRUE(got.ok()) << got.status().message();
    if (!got.ok() || *got == 0) return pass;
    ++pass.blocks;
    for (uint32_t i = 0; i < *got; ++i) {
      const std::string_view record = blocks.record(i);
      EXPECT_EQ(record.size(), 1001u);
      pass.seen += std::to_string(blocks.first() + i) + ":" + std::string(record.substr(1, 6)) + "\n";
    }
  }
}

// The count a read gave; a failed read counts as none, and fails the test.
uint32_t Count(Result<uint32_t> got) {
  EXPECT_TRUE(got.ok()) << got.status().message();
  return got.ok() ? *got : 0;
}

std::string Expected(int from) {
  std::string lines;
  for (int i = from; i <= kRecords; ++i) {
    const std::string digits = std::to_string(i);
    lines += digits + ":" + std::string(6 - digits.size(), ' ') + digits + "\n";
  }
  return lines;
}

TEST(RecordBlocksTest, EveryRecordOnceInOrderFromTheFirstAsked) {
  auto table = OpenOk(NumberedTable(testing::ScratchDir()));
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->GoTo(5).ok());
  struct Case {
    uint32_t first;
    int blocks;
  };
  for (const Case& c : {Case{1, 3}, Case{130, 2}, Case{131, 2}, Case{300, 1}, Case{301, 0}}) {
    RecordBlocks blocks(*table, c.first);
    const Pass pass = Walk(blocks);
    EXPECT_EQ(pass.seen, Expected(static_cast<int>(c.first))) << c.first;
    EXPECT_EQ(pass.blocks, c.blocks) << c.first;
    // Past the end it stays at the end.
    EXPECT_EQ(Count(blocks.Next()), 0u) << c.first;
  }
  EXPECT_EQ(table->RecNo(), 5u);
}

TEST(RecordBlocksTest, SlackFollowsEveryRecord) {
  auto table = OpenOk(NumberedTable(testing::ScratchDir()));
  ASSERT_TRUE(table);
  RecordBlocks blocks(*table, 1, 8);
  for (;;) {
    Result<uint32_t> got = blocks.Next();
    ASSERT_TRUE(got.ok());
    if (*got == 0) break;
    const std::string_view last = blocks.record(*got - 1);
    // The bytes after the block's last record are readable blanks.
    EXPECT_EQ(std::string_view(last.data() + last.size(), 8), "        ");
  }
}

TEST(RecordBlocksTest, ARefusedReadEndsThePassWithItsStatus) {
  testing::FailingReadsEnv env;
  auto table = OpenOk(NumberedTable(testing::ScratchDir()), OpenMode::kShared, &env);
  ASSERT_TRUE(table);
  RecordBlocks blocks(*table);
  ASSERT_EQ(Count(blocks.Next()), 130u);
  env.reads_until_failure = 0;
  Result<uint32_t> got = blocks.Next();
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.status().code(), Status::Code::kIOError);
}

}  // namespace
}  // namespace quillon
