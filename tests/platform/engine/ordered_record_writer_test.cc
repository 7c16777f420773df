// The writer of passes that format every record: the bytes of every record
// once and in record-number order, whether one worker or two made them;
// the counts and the progress it tells; and a failure anywhere (a read, an
// append, the progress report) ends the pass with that failure, with
// nothing appended after the blocks before it and neither worker left
// waiting.
#include "platform/engine/ordered_record_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/expect_ok.h"
#include "support/failing_reads_env.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::OpenOk;
using testing::ReadFile;

// Records of 1 + 1000 bytes: a block holds 130 of them.
constexpr uint32_t kPerBlock = 130;

bool IsDeleted(int i) { return i % 7 == 0; }

std::string NumberedTable(const std::string& dir, int records) {
  DbfBuilder b({{"N", 'N', 6, 0}, {"PAD", 'C', 994}});
  for (int i = 1; i <= records; ++i)
    b.Row({std::to_string(i), std::string(static_cast<size_t>(i % 50), 'x')}, IsDeleted(i));
  return b.WriteTo(dir, "numbered");
}

// A line per record not deleted: its number and its padding, so that
// lines differ in length from one record to the next.
const RecordFormat kNumberLines{0, 1001, [](char* out, std::string_view record, uint32_t record_number) {
                                  if (record[0] == '*') return out;
                                  // The number given is the record's.
                                  const std::string digits = std::to_string(record_number);
                                  if (record.substr(7 - digits.size(), digits.size()) != digits) return out;
                                  const std::string_view number = record.substr(1, 6);
                                  const std::string_view pad = record.substr(7, record.find(' ', 7) - 7);
                                  out = std::copy(number.begin(), number.end(), out);
                                  *out++ = ':';
                                  out = std::copy(pad.begin(), pad.end(), out);
                                  *out++ = '\n';
                                  return out;
                                }};

std::string ExpectedLines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) {
    if (IsDeleted(i)) continue;
    const std::string digits = std::to_string(i);
    lines += std::string(6 - digits.size(), ' ') + digits + ":" +
             std::string(static_cast<size_t>(i % 50), 'x') + "\n";
  }
  return lines;
}

// Each record twice: 260 KB a block, which goes to the file as it is
// (one write a block).
const RecordFormat kRecordsTwice{0, 2002, [](char* out, std::string_view record, uint32_t) {
                                   out = std::copy(record.begin(), record.end(), out);
                                   return std::copy(record.begin(), record.end(), out);
                                 }};

struct Written {
  Result<OrderedWriteCount> count = Status::Ok();
  std::vector<uint64_t> reports;
  std::string bytes;  // what reached the file
};

// Writes `table` with `format` to a new file under `dir`; `report` answers
// each progress report.
Written WriteAll(Table& table, Env* env, const std::string& dir, const RecordFormat& format,
                 const std::function<Status(uint64_t)>& report = nullptr) {
  Written written;
  auto out = StagedFile::Create(env != nullptr ? env : Env::Default(), dir + "/out.txt");
  EXPECT_TRUE(out.ok());
  if (!out.ok()) return written;
  written.count = WriteRecordsInOrder(table, **out, format, [&](uint64_t passed) {
    written.reports.push_back(passed);
    return report ? report(passed) : Status::Ok();
  });
  IgnoreStatus((*out)->Flush(), "a failed append is the pass's failure already");
  written.bytes = ReadFile((*out)->temporary_path());
  return written;
}

TEST(OrderedRecordWriterTest, EveryRecordOnceInOrderWithItsCountsAndReports) {
  for (const int records : {0, 1, 129, 130, 131, 1300, 1301}) {
    const std::string dir = testing::ScratchDir();
    auto table = OpenOk(NumberedTable(dir, records));
    ASSERT_TRUE(table);
    const uint32_t at = records >= 5 ? 5 : 0;
    ASSERT_TRUE(table->GoTo(at).ok());
    const Written written = WriteAll(*table, nullptr, dir, kNumberLines);
    ASSERT_TRUE(written.count.ok()) << records << ": " << written.count.status().message();
    EXPECT_EQ(written.bytes, ExpectedLines(1, records)) << records;
    EXPECT_EQ(written.count->passed, static_cast<uint64_t>(records));
    EXPECT_EQ(written.count->written, static_cast<uint64_t>(records - records / 7)) << records;
    // A report after each block, the last one with every record.
    std::vector<uint64_t> expected;
    for (uint64_t passed = kPerBlock; passed < static_cast<uint64_t>(records); passed += kPerBlock)
      expected.push_back(passed);
    if (records > 0) expected.push_back(static_cast<uint64_t>(records));
    EXPECT_EQ(written.reports, expected) << records;
    // The record pointer stays where it was.
    if (at != 0) {
      EXPECT_EQ(table->RecNo(), at);
    }
  }
}

// The same pass many times: the two workers' turns never let a block out
// of its place, whatever the timing.
TEST(OrderedRecordWriterTest, BlocksKeepTheirOrderRunAfterRun) {
  const std::string dir = testing::ScratchDir();
  auto table = OpenOk(NumberedTable(dir, 2000));
  ASSERT_TRUE(table);
  const std::string expected = ExpectedLines(1, 2000);
  for (int run = 0; run < 20; ++run) {
    const Written written = WriteAll(*table, nullptr, dir, kNumberLines);
    ASSERT_TRUE(written.count.ok());
    ASSERT_EQ(written.bytes, expected) << "run " << run;
  }
}

TEST(OrderedRecordWriterTest, AFailureEndsThePassWithOnlyTheBlocksBeforeIt) {
  constexpr int kRecords = 1300;  // ten blocks
  struct Case {
    const char* what;
    int failing_read_block;      // -1: none fails
    int writes_before_failure;   // -1: none fails
    uint64_t report_that_fails;  // 0: none
    // The blocks that reach the file: the worker of the block before a
    // refused read may or may not have appended it first.
    int fewest_blocks, most_blocks;
  };
  const Case cases[] = {
      {"a refused read", 4, -1, 0, 3, 4},  // blocks 0 and 2 by one worker, 1 and 3 by the other
      {"a full disk", -1, 3, 0, 3, 3},
      {"an interrupt", -1, -1, 6 * kPerBlock, 6, 6},
  };
  for (const Case& c : cases) {
    const std::string dir = testing::ScratchDir();
    const std::string path = NumberedTable(dir, kRecords);
    testing::FailingReadsEnv read_env;
    const size_t first_record = ReadFile(path).size() - 1 - static_cast<size_t>(kRecords) * 1001;
    if (c.failing_read_block >= 0)
      read_env.refused_from = first_record + static_cast<size_t>(c.failing_read_block) * kPerBlock * 1001 + 1;
    auto table = OpenOk(path, OpenMode::kShared, &read_env);
    ASSERT_TRUE(table);
    testing::FaultyEnv write_env;
    write_env.writes_until_failure = c.writes_before_failure;
    const Written written = WriteAll(*table, &write_env, dir, kRecordsTwice, [&](uint64_t passed) {
      return passed == c.report_that_fails ? Status::IOError("interrupted") : Status::Ok();
    });
    ASSERT_FALSE(written.count.ok()) << c.what;
    EXPECT_EQ(written.count.status().code(), Status::Code::kIOError) << c.what;
    // Whole blocks from the first, and nothing after them.
    std::string expected;
    const std::string all = ReadFile(path);
    for (int i = 0; i < kRecords; ++i) {
      const std::string record = all.substr(first_record + static_cast<size_t>(i) * 1001, 1001);
      expected += record + record;
    }
    const size_t block_bytes = kPerBlock * 2002;
    ASSERT_EQ(written.bytes.size() % block_bytes, 0u) << c.what;
    const int blocks = static_cast<int>(written.bytes.size() / block_bytes);
    EXPECT_GE(blocks, c.fewest_blocks) << c.what;
    EXPECT_LE(blocks, c.most_blocks) << c.what;
    EXPECT_EQ(written.bytes, expected.substr(0, written.bytes.size())) << c.what;
  }
}

}  // namespace
}  // namespace quillon
