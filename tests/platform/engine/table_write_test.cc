// Writing through: field values, deletion marks, appends, memo writes, the
// last-update date, read-only tables and a failing disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/dbf_header.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::OpenOk;
using testing::ReadFile;
using testing::SampleFields;

// Record 1 is SMITH with a memo; record 2 is ADAMS, marked deleted, with blank date and memo; with
// a 193-byte header and 38-byte records, record 2 starts at byte 231.
std::string TwoRecordTable(const std::string& dir) {
  DbfBuilder b(SampleFields());
  b.Row({"SMITH", "12.50", "T", "20240131", "Paid by cheque"}).Row({"ADAMS", "-3.00", "F", "", ""}, true);
  return b.WriteTo(dir, "t");
}

TEST(TableWrite, FieldPutWritesThroughInTheFileFormat) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  EXPECT_OK(t->GoTo(2));
  // Text longer than the 10-character field is cut to "BAKER-LONG".
  ASSERT_TRUE(t->FieldPut(1, Value::Character("BAKER-LONGER-THAN-TEN")).ok());
  // The value is written at the field's width 8 and 2 decimals, rounding 7.256 to "    7.26".
  ASSERT_TRUE(t->FieldPut(2, Value::Numeric(7.256, 0, 0)).ok());
  ASSERT_TRUE(t->FieldPut(3, Value::Logical(true)).ok());
  ASSERT_TRUE(t->FieldPut(4, Value::OfDate(*Date::FromYmd(2025, 12, 24))).ok());
  std::string bytes = ReadFile(path);
  size_t at = 193 + 38;  // record 2
  // The 28 bytes are the mark, NAME 10, AMOUNT 8, PAID 1 and DUE 8; the mark stays '*' because
  // writes leave it alone.
  EXPECT_EQ(bytes.substr(at, 28), "*BAKER-LONG    7.26T20251224");
  // A second open sees it at once.
  auto other = OpenOk(path);
  EXPECT_OK(other->GoTo(2));
  EXPECT_EQ(other->FieldGet(1).text, "BAKER-LONG");
  // 123456789.00 needs more than 8 characters, so the field is filled with asterisks; at + 11
  // skips the mark and NAME.
  ASSERT_TRUE(t->FieldPut(2, Value::Numeric(123456789, 0, 0)).ok());  // too wide: asterisks
  EXPECT_EQ(ReadFile(path).substr(at + 11, 8), "********");
  // An empty date writes eight spaces at at + 20, past the mark, NAME, AMOUNT and PAID.
  ASSERT_TRUE(t->FieldPut(4, Value::OfDate(Date())).ok());
  EXPECT_EQ(ReadFile(path).substr(at + 20, 8), "        ");
}

TEST(TableWrite, WrongValueTypeIsRefusedAndChangesNothing) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  std::string before = ReadFile(path);
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  // A character value for a numeric field, a logical for a date field and a field number past the
  // count are all refused, and the file stays byte-for-byte the same.
  EXPECT_EQ(t->FieldPut(2, Value::Character("12")).code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(t->FieldPut(4, Value::Logical(true)).code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(t->FieldPut(9, Value::Logical(true)).code(), Status::Code::kInvalidArgument);
  EXPECT_EQ(ReadFile(path), before);
}

TEST(TableWrite, WritingSetsLastUpdateToToday) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->FieldPut(1, Value::Character("X")).ok());
  EXPECT_EQ(t->LastUpdate(), Date::Today());
  // The header keeps the year as years since 1900, so the year byte equals year - 1900.
  DbfHeader h = DecodeDbfHeader(ReadFile(path));
  EXPECT_EQ(h.year_byte, Date::Today().year() - 1900);
  EXPECT_EQ(h.LastUpdate(), Date::Today());
}

TEST(TableWrite, DeleteAndRecallOnlyTouchTheMark) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->Delete().ok());
  EXPECT_TRUE(t->Deleted());
  // Byte 193 is record 1's deletion mark, just past the header; 193 + 38 is record 2's.
  EXPECT_EQ(ReadFile(path)[193], '*');
  EXPECT_OK(t->GoTo(2));
  ASSERT_TRUE(t->Recall().ok());
  EXPECT_FALSE(t->Deleted());
  EXPECT_EQ(ReadFile(path)[193 + 38], ' ');
  EXPECT_OK(t->GoTo(3));
  // Delete at the end position reports success and marks nothing.
  EXPECT_TRUE(t->Delete().ok());  // nothing at the end position
  EXPECT_FALSE(t->Deleted());
}

TEST(TableWrite, AppendBlankWritesRecordEndMarkerAndCount) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->AppendBlank().ok());
  EXPECT_EQ(t->RecNo(), 3u);
  EXPECT_EQ(t->RecCount(), 3u);
  EXPECT_FALSE(t->Eof());
  EXPECT_EQ(t->FieldGet(1).text, std::string(10, ' '));
  EXPECT_EQ(t->FieldGet(5).text, "");  // an appended record has no memo
  std::string bytes = ReadFile(path);
  // The file holds the header, three 38-byte records and one 0x1A end marker after the last
  // record.
  ASSERT_EQ(bytes.size(), 193u + 3 * 38 + 1);
  // The appended record is all spaces, the mark included, and the header count becomes 3.
  EXPECT_EQ(bytes.substr(193 + 2 * 38, 38), std::string(38, ' '));
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(DecodeDbfHeader(bytes).record_count, 3u);
  ASSERT_TRUE(t->FieldPut(1, Value::Character("NEW")).ok());
  auto other = OpenOk(path);
  EXPECT_EQ(other->RecCount(), 3u);
  EXPECT_OK(other->GoBottom());
  EXPECT_EQ(other->FieldGet(1).text, "NEW       ");
}

// Memo blocks are 512 bytes; block 0 holds the next-free block number at offset 0 and record 1's
// memo sits in block 1.
TEST(TableWrite, MemoWriteAppendsANewBlock) {
  std::string dir = testing::ScratchDir();
  std::string path = TwoRecordTable(dir);
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  std::string long_text(700, 'x');
  ASSERT_TRUE(t->FieldPut(5, Value::Memo(long_text)).ok());
  EXPECT_EQ(t->FieldGet(5).text, long_text);
  EXPECT_EQ(t->FieldBytes(5), "         2");  // block 1 stays as it was
  std::string dbt = ReadFile(dir + "/t.dbt");
  EXPECT_EQ(dbt.substr(512, 14), "Paid by cheque");
  // 700 characters plus two 0x1A terminators make 702 bytes, more than one block, so blocks 2 and
  // 3 are used and the next free block becomes 4; the terminators start at 1024 + 700.
  EXPECT_EQ(ReadU32(dbt, 0), 2u + 2u);  // 702 bytes take two blocks
  EXPECT_EQ(dbt.substr(1024 + 700, 2), "\x1A\x1A");
  EXPECT_OK(t->GoTo(2));
  // Rewriting a memo appends a new block, here block 4, instead of reusing the record's old block.
  ASSERT_TRUE(t->FieldPut(5, Value::Memo("short")).ok());
  EXPECT_EQ(t->FieldBytes(5), "         4");
  EXPECT_EQ(t->FieldGet(5).text, "short");
  // An empty memo blanks the field's block number and writes nothing to the memo file.
  ASSERT_TRUE(t->FieldPut(5, Value::Memo("")).ok());  // clearing leaves the .dbt alone
  EXPECT_EQ(t->FieldBytes(5), std::string(10, ' '));
  // 0x1A ends memo text, so text containing it is refused.
  EXPECT_EQ(t->FieldPut(5, Value::Memo("bad\x1Atext")).code(), Status::Code::kInvalidArgument);
}

TEST(TableWrite, MemoAppendSkipsPastAStaleNextFreeHeader) {
  std::string dir = testing::ScratchDir();
  std::string path = TwoRecordTable(dir);
  std::string dbt = ReadFile(dir + "/t.dbt");
  // The header claims block 1 is free while record 1's memo uses it; the append must go past it,
  // so record 1's memo still reads back intact.
  dbt[0] = 1;  // stale: says block 1 is free although it holds a memo
  testing::WriteFile(dir + "/t.dbt", dbt);
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  EXPECT_OK(t->GoTo(2));
  ASSERT_TRUE(t->FieldPut(5, Value::Memo("new")).ok());
  EXPECT_OK(t->GoTo(1));
  EXPECT_EQ(t->FieldGet(5).text, "Paid by cheque");
  EXPECT_OK(t->GoTo(2));
  EXPECT_EQ(t->FieldGet(5).text, "new");
}

// ---- Read-only files ----

void ExpectReadOnlyBehaviour(Table& t, const std::string& path) {
  // Shared checks for any read-only table: reads work, every write returns kReadOnly, LockRecord
  // succeeds as a read lock, and the file is unchanged.
  std::string before = ReadFile(path);
  EXPECT_TRUE(t.read_only());
  // read_only_reason holds a non-ok status explaining why the table is read-only.
  EXPECT_FALSE(t.read_only_reason().ok());
  EXPECT_EQ(t.FieldGet(1).text, "SMITH     ");  // reading works
  EXPECT_EQ(t.FieldPut(1, Value::Character("X")).code(), Status::Code::kReadOnly);
  EXPECT_EQ(t.Delete().code(), Status::Code::kReadOnly);
  EXPECT_EQ(t.AppendBlank().code(), Status::Code::kReadOnly);  // not another station's doing
  EXPECT_TRUE(t.LockRecord().ok());                            // a read lock
  t.UnlockAll();
  EXPECT_EQ(ReadFile(path), before);
}

TEST(TableWrite, ReadOnlyModeNeverWrites) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  auto t = OpenOk(path, OpenMode::kReadOnly);
  ASSERT_TRUE(t);
  ExpectReadOnlyBehaviour(*t, path);
}

// A file without write permission opens read-only. Root ignores permission
// bits, so there the check runs in a child that drops to an ordinary user.
TEST(TableWrite, FileWithoutWritePermissionOpensReadOnly) {
  std::string dir = testing::ScratchDir();
  std::string path = TwoRecordTable(dir);
  // Both files lose write permission while the directory stays listable.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod((dir + "/t.dbt").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  if (geteuid() != 0) {
    auto t = OpenOk(path);
    ASSERT_TRUE(t);
    ExpectReadOnlyBehaviour(*t, path);
    return;
  }
  // As root the check runs in a forked child that drops to uid and gid 65534; its exit code tells
  // which step failed.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    auto t = Table::Open(path);
    if (!t.ok()) _exit(3);
    bool ok = (*t)->read_only() && (*t)->FieldGet(1).text == "SMITH     " &&
              (*t)->FieldPut(1, Value::Character("X")).code() == Status::Code::kReadOnly &&
              (*t)->AppendBlank().code() == Status::Code::kReadOnly;
    _exit(ok ? 0 : 4);
  }
  int status = 0;
  // The parent waits for the child and requires a normal exit with code 0.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot drop privileges, 3: open failed, 4: wrong behaviour";
}

TEST(TableWrite, TableReachingIntoTheLockRegionOpensReadOnly) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  // Growing the file past 1,000,000,000 bytes makes it open read-only, and the reason message
  // names that bound.
  ASSERT_EQ(truncate(path.c_str(), 1'000'000'100), 0);  // sparse: takes no disk
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->read_only());
  EXPECT_NE(t->read_only_reason().message().find("1,000,000,000 bytes"), std::string::npos);
  EXPECT_EQ(t->FieldGet(1).text, "SMITH     ");
  EXPECT_EQ(t->AppendBlank().code(), Status::Code::kReadOnly);
}

TEST(TableWrite, ClosedTableAnswersWithoutTouchingTheFile) {
  std::string path = TwoRecordTable(testing::ScratchDir());
  std::string before = ReadFile(path);
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  // After Close, navigation and Refresh report success without doing anything, locks and appends
  // fail, a second Close is allowed, and the file is unchanged.
  t->Close();
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->RecCount(), 0u);
  EXPECT_OK(t->GoTop());
  EXPECT_OK(t->Skip(1));
  EXPECT_EQ(t->FieldGet(1).text, std::string(10, ' '));
  EXPECT_FALSE(t->LockRecord(1).ok());
  EXPECT_FALSE(t->LockFile().ok());
  EXPECT_FALSE(t->AppendBlank().ok());
  EXPECT_OK(t->Refresh());
  t->Close();
  EXPECT_EQ(ReadFile(path), before);
}

// ---- A failing disk ----

using testing::FaultyEnv;

TEST(TableWrite, FailedFieldWriteKeepsTheOldValue) {
  // The failing write puts down 0 or 4 bytes before failing; either way the status is kIOError
  // mentioning "disk full" and both the open handle and a fresh open still read SMITH.
  for (size_t partial : {size_t{0}, size_t{4}}) {
    std::string path = TwoRecordTable(testing::ScratchDir());
    FaultyEnv env;
    auto t = OpenOk(path, OpenMode::kShared, &env);
    ASSERT_TRUE(t);
    env.partial_bytes = partial;
    env.writes_until_failure = 0;
    Status s = t->FieldPut(1, Value::Character("JOHNSTON"));
    EXPECT_EQ(s.code(), Status::Code::kIOError);
    EXPECT_NE(s.message().find("disk full"), std::string::npos);
    EXPECT_EQ(t->FieldGet(1).text, "SMITH     ");
    auto fresh = OpenOk(path);
    EXPECT_EQ(fresh->FieldGet(1).text, "SMITH     ") << "partial " << partial;
  }
}

TEST(TableWrite, FailedAppendLeavesTheTableAsItWas) {
  // Write 0 is the new record and write 1 is the header's count; in both cases neither handle
  // counts a third record and the last record is still ADAMS.
  for (int failing_write : {0, 1}) {  // the record, then the header count
    std::string path = TwoRecordTable(testing::ScratchDir());
    FaultyEnv env;
    auto t = OpenOk(path, OpenMode::kShared, &env);
    ASSERT_TRUE(t);
    env.partial_bytes = 2;  // a part of the record, or only the date of the header
    env.writes_until_failure = failing_write;
    EXPECT_EQ(t->AppendBlank().code(), Status::Code::kIOError);
    EXPECT_EQ(t->RecCount(), 2u);
    auto fresh = OpenOk(path);
    EXPECT_EQ(fresh->RecCount(), 2u);
    EXPECT_OK(fresh->GoBottom());
    EXPECT_EQ(fresh->FieldGet(1).text, "ADAMS     ");
    // When the record write fails, the end marker at the old end of the file is still in place.
    if (failing_write == 0) {
      EXPECT_EQ(ReadFile(path).substr(193 + 2 * 38, 1), "\x1A");
    }
    // And the table takes the next append normally.
    ASSERT_TRUE(t->AppendBlank().ok());
    EXPECT_EQ(OpenOk(path)->RecCount(), 3u);
  }
}

// A disk that fills up on a day other than the table's last update: a
// failed append leaves every byte other programs read as it was, the date
// included, and counts no half record.
TEST(TableWrite, FullDiskDuringAppendChangesNoByteOthersRead) {
  // The environment's day differs from the table's stored last update, so any header date change
  // would show up as a difference.
  class FixedDayEnv : public FaultyEnv {
   public:
    Date Today() override { return *Date::FromYmd(2031, 7, 9); }
  };
  for (int failing_write : {0, 1}) {  // the record, then the header's count and date
    for (size_t partial : {size_t{0}, size_t{3}}) {
      SCOPED_TRACE("write " + std::to_string(failing_write) + ", partial " + std::to_string(partial));
      std::string path = TwoRecordTable(testing::ScratchDir());
      const std::string before = ReadFile(path);
      FixedDayEnv env;
      auto t = OpenOk(path, OpenMode::kShared, &env);
      ASSERT_TRUE(t);
      env.partial_bytes = partial;
      env.writes_until_failure = failing_write;
      Status s = t->AppendBlank();
      EXPECT_EQ(s.code(), Status::Code::kIOError);
      EXPECT_NE(s.message().find("disk full"), std::string::npos) << s.message();
      EXPECT_EQ(t->RecCount(), 2u);
      EXPECT_TRUE(t->Eof());
      // Bytes past the old end may stay behind; the header does not count them.
      const std::string after = ReadFile(path);
      // Bytes past the old end may remain, but the old prefix of the file is identical, including
      // the header's count and date, and a fresh open counts 2 records.
      ASSERT_GE(after.size(), before.size());
      EXPECT_EQ(after.substr(0, before.size()), before);
      auto fresh = OpenOk(path);
      ASSERT_TRUE(fresh);
      EXPECT_EQ(fresh->RecCount(), 2u);
      EXPECT_NE(fresh->LastUpdate(), *Date::FromYmd(2031, 7, 9));
    }
  }
}

TEST(TableWrite, AppendStampsTheEnvironmentsDate) {
  // Everything but the day passes through unchanged, so the append succeeds with a known date.
  class FixedDayEnv : public testing::ForwardingEnv {
   public:
    Date Today() override { return *Date::FromYmd(2031, 7, 9); }
  };
  std::string path = TwoRecordTable(testing::ScratchDir());
  FixedDayEnv env;
  auto t = OpenOk(path, OpenMode::kShared, &env);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->AppendBlank().ok());
  EXPECT_EQ(OpenOk(path)->LastUpdate(), *Date::FromYmd(2031, 7, 9));
  const std::string header = ReadFile(path).substr(1, 3);
  // Header bytes 1 to 3 are year since 1900, month and day: 2031 - 1900 = 131, which is 0x83, then
  // 7 and 9.
  EXPECT_EQ(header, std::string("\x83\x07\x09", 3));  // 2031 as years since 1900
}

TEST(TableWrite, FailedMemoWriteKeepsTheOldMemo) {
  std::string dir = testing::ScratchDir();
  std::string path = TwoRecordTable(dir);
  FaultyEnv env;
  auto t = OpenOk(path, OpenMode::kShared, &env);
  ASSERT_TRUE(t);
  env.partial_bytes = 3;
  // The first write is the new memo text; when it fails, the field still points at block 1, so
  // both handles read the old memo.
  env.writes_until_failure = 0;  // the memo text
  EXPECT_EQ(t->FieldPut(5, Value::Memo("replacement")).code(), Status::Code::kIOError);
  EXPECT_EQ(t->FieldGet(5).text, "Paid by cheque");
  EXPECT_EQ(OpenOk(path)->FieldGet(5).text, "Paid by cheque");
}

}  // namespace
}  // namespace quillon
