// Locks between stations: two opens in this process (open-file-description
// locks conflict like two machines) and a second process; appends and
// changes made by the other station become visible.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/engine/lock_scheme.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::OpenOk;
using testing::ReadFile;
using testing::SkipOk;

// Builds the one-field table that every test here shares: NAME C(8), so each record takes 9 bytes
// (the deletion mark and 8 characters), holding ONE, TWO and THREE as records 1 to 3.
std::string ThreeRecordTable() {
  DbfBuilder b({{"NAME", 'C', 8}});
  b.Row({"ONE"}).Row({"TWO"}).Row({"THREE"});
  return b.WriteTo(testing::ScratchDir(), "shared");
}

// Another program's lock, taken with plain fcntl on its own open.
class ForeignLock {
 public:
  // Takes a write lock with F_OFD_SETLK, which never waits: granted_ is false at once if any other
  // open holds an overlapping lock. The lock belongs to this descriptor, not to the process, so it
  // conflicts with a Table opened in this same process; closing the descriptor in the destructor
  // releases it. If open fails, the fcntl call fails too and granted_ stays false.
  ForeignLock(const std::string& path, uint64_t offset, uint64_t length) {
    fd_ = open(path.c_str(), O_RDWR);
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    granted_ = fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~ForeignLock() { close(fd_); }
  bool granted() const { return granted_; }

 private:
  int fd_;
  bool granted_;
};

// a and b are two opens in one process, so their locks conflict as two stations' would. A file
// lock is refused while the other open holds any record, but one open's own record locks never
// block its own file lock.
TEST(Lock, RecordLocksConflictBetweenTwoOpens) {
  std::string path = ThreeRecordTable();
  auto a = OpenOk(path), b = OpenOk(path);
  ASSERT_TRUE(a && b);
  EXPECT_OK(a->GoTo(2));
  EXPECT_TRUE(a->LockRecord().ok());
  EXPECT_TRUE(a->LockRecord().ok());  // again: still ours
  EXPECT_OK(b->GoTo(2));
  EXPECT_EQ(b->LockRecord().code(), Status::Code::kLocked);
  EXPECT_TRUE(b->LockRecord(3).ok());                      // other records are free
  EXPECT_EQ(b->LockFile().code(), Status::Code::kLocked);  // not while a holds a record
  a->UnlockAll();
  EXPECT_TRUE(b->LockRecord(2).ok());
  EXPECT_TRUE(b->LockFile().ok());  // b's own record locks do not stand in its way
  EXPECT_EQ(a->LockRecord(1).code(), Status::Code::kLocked);
  EXPECT_EQ(a->LockFile().code(), Status::Code::kLocked);
  b->UnlockAll();
  EXPECT_TRUE(a->LockFile().ok());
  // Asking for a record that the open's own file lock already covers succeeds without any new
  // conflict.
  EXPECT_TRUE(a->LockRecord(1).ok());  // covered by the file lock
  a->UnlockAll();
  EXPECT_TRUE(b->LockRecord(1).ok());
}

TEST(Lock, LocksSitAtTheTraditionalOffsets) {
  std::string path = ThreeRecordTable();
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->LockRecord(2).ok());
  // Record n is locked as one byte at 1'000'000'000 + n: record 2 takes 1'000'000'002, so record
  // 3's byte and the header byte at 1'000'000'000 stay free.
  EXPECT_FALSE(ForeignLock(path, 1'000'000'002, 1).granted());
  EXPECT_TRUE(ForeignLock(path, 1'000'000'003, 1).granted());
  EXPECT_TRUE(ForeignLock(path, 1'000'000'000, 1).granted());  // the header byte is free
  t->UnlockAll();
  EXPECT_TRUE(ForeignLock(path, 1'000'000'002, 1).granted());
  ASSERT_TRUE(t->LockFile().ok());
  // The file lock covers 1'000'000'001 through 2'000'000'000, which is every record byte, and
  // leaves both the header byte and the byte just past the range free.
  EXPECT_FALSE(ForeignLock(path, 1'000'000'001, 1).granted());
  EXPECT_FALSE(ForeignLock(path, 2'000'000'000, 1).granted());
  EXPECT_TRUE(ForeignLock(path, 2'000'000'001, 1).granted());
  EXPECT_TRUE(ForeignLock(path, 1'000'000'000, 1).granted());
  t->UnlockAll();
  {
    // Another program holding that whole record range blocks the lock of record 1 until the scope
    // ends and the descriptor is closed.
    ForeignLock theirs(path, 1'000'000'001, 1'000'000'000);
    ASSERT_TRUE(theirs.granted());
    EXPECT_EQ(t->LockRecord(1).code(), Status::Code::kLocked);
  }
  EXPECT_TRUE(t->LockRecord(1).ok());
}

TEST(Lock, ClosingAnotherDescriptorKeepsOurLocks) {
  std::string path = ThreeRecordTable();
  auto t = OpenOk(path);
  ASSERT_TRUE(t && t->LockRecord(1).ok());
  int fd = open(path.c_str(), O_RDONLY);
  close(fd);  // would drop a classic process lock
  // The failed foreign lock shows that record 1's lock outlived the close of an unrelated
  // descriptor on the same file.
  EXPECT_FALSE(ForeignLock(path, 1'000'000'001, 1).granted());
}

TEST(Lock, AppendUnderAHeldAppendLockFailsAndAddsNothing) {
  std::string path = ThreeRecordTable();
  std::string before = ReadFile(path);
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  {
    // An append needs the header byte; while another open holds it, the append fails before
    // writing, so the count and every byte of the file are unchanged.
    ForeignLock header(path, lock_scheme::kHeaderOffset, 1);
    ASSERT_TRUE(header.granted());
    EXPECT_EQ(t->AppendBlank().code(), Status::Code::kLocked);
    EXPECT_EQ(t->RecCount(), 3u);
    EXPECT_EQ(ReadFile(path), before);
  }
  {
    // Record 4 is the slot the append would fill, so a lock already on its byte refuses the append
    // as well.
    ForeignLock next_record(path, lock_scheme::RecordOffset(4), 1);
    EXPECT_EQ(t->AppendBlank().code(), Status::Code::kLocked);
    EXPECT_EQ(ReadFile(path), before);
  }
  {
    ForeignLock whole(path, lock_scheme::kFileOffset, lock_scheme::kFileLength);
    EXPECT_EQ(t->AppendBlank().code(), Status::Code::kLocked);
  }
  // With every foreign lock released, the append takes record 4 and makes it current.
  ASSERT_TRUE(t->AppendBlank().ok());
  EXPECT_EQ(t->RecNo(), 4u);
  // The new record stays locked until unlock all, the header lock does not.
  EXPECT_FALSE(ForeignLock(path, lock_scheme::RecordOffset(4), 1).granted());
  EXPECT_TRUE(ForeignLock(path, lock_scheme::kHeaderOffset, 1).granted());
  t->UnlockAll();
  EXPECT_TRUE(ForeignLock(path, lock_scheme::RecordOffset(4), 1).granted());
}

TEST(Lock, AppendsOfTwoStationsTakeDifferentSlotsAndBecomeVisible) {
  std::string path = ThreeRecordTable();
  auto a = OpenOk(path), b = OpenOk(path);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->AppendBlank().ok());
  // a still holds record 4's lock from its append, which is why it can write there straight away.
  ASSERT_TRUE(a->FieldPut(1, Value::Character("FROM A")).ok());
  ASSERT_TRUE(b->AppendBlank().ok());  // b re-reads the count under the lock
  EXPECT_EQ(b->RecNo(), 5u);
  ASSERT_TRUE(b->FieldPut(1, Value::Character("FROM B")).ok());
  EXPECT_OK(a->GoBottom());  // go bottom re-reads the count
  EXPECT_EQ(a->RecNo(), 5u);
  EXPECT_EQ(a->FieldGet(1).text, "FROM B  ");
  // 32-byte header, one 32-byte field descriptor, the header's terminator byte, five 9-byte
  // records and one trailing byte: 32 + 32 + 1 + 45 + 1 = 111.
  EXPECT_EQ(ReadFile(path).size(), 32u + 32 + 1 + 5 * 9 + 1);
}

TEST(Lock, OtherStationsChangesAreSeenWhereTheyMatter) {
  std::string path = ThreeRecordTable();
  auto mine = OpenOk(path), theirs = OpenOk(path);
  ASSERT_TRUE(mine && theirs);
  EXPECT_OK(mine->GoBottom());
  ASSERT_TRUE(theirs->AppendBlank().ok());
  ASSERT_TRUE(theirs->FieldPut(1, Value::Character("NEW")).ok());
  // Skipping past the known end finds the new record.
  EXPECT_EQ(SkipOk(*mine, 1), 1);
  EXPECT_FALSE(mine->Eof());
  EXPECT_EQ(mine->FieldGet(1).text, "NEW     ");
  // Going to a record beyond the known end.
  ASSERT_TRUE(theirs->AppendBlank().ok());
  // Going to record 5 succeeds although mine last knew of four records, because the move looks
  // past its known end.
  EXPECT_OK(mine->GoTo(5));
  EXPECT_EQ(mine->RecNo(), 5u);
  EXPECT_FALSE(mine->Eof());
  // A record changed elsewhere is read fresh when it becomes current, when
  // locked and on refresh.
  EXPECT_OK(mine->GoTo(1));
  // mine is on record 1 and then goes to it again, so the fresh read comes from making the record
  // current, not from the position changing.
  EXPECT_OK(theirs->GoTo(1));
  ASSERT_TRUE(theirs->FieldPut(1, Value::Character("CHANGED")).ok());
  EXPECT_OK(mine->GoTo(1));
  EXPECT_EQ(mine->FieldGet(1).text, "CHANGED ");
  ASSERT_TRUE(theirs->FieldPut(1, Value::Character("AGAIN")).ok());
  EXPECT_OK(mine->Refresh());
  EXPECT_EQ(mine->FieldGet(1).text, "AGAIN   ");
  ASSERT_TRUE(theirs->FieldPut(1, Value::Character("LOCKED")).ok());
  ASSERT_TRUE(mine->LockRecord().ok());
  EXPECT_EQ(mine->FieldGet(1).text, "LOCKED  ");
  mine->UnlockAll();
  // A sequential pass with read-ahead drops it on refresh.
  EXPECT_OK(mine->GoTop());
  EXPECT_OK(mine->Skip(1));
  EXPECT_OK(theirs->GoTo(3));
  ASSERT_TRUE(theirs->FieldPut(1, Value::Character("FRESH")).ok());
  EXPECT_OK(mine->Refresh());
  EXPECT_OK(mine->Skip(1));
  EXPECT_EQ(mine->FieldGet(1).text, "FRESH   ");
}

TEST(Lock, SecondProcessSeesAndRespectsOurLocks) {
  std::string path = ThreeRecordTable();
  auto t = OpenOk(path);
  ASSERT_TRUE(t && t->LockRecord(2).ok());
  // The child opens the table itself and reports through its exit code: 2 if the open failed, 3 if
  // any check failed. It must be refused record 2 and the file lock, while record 1 and an append
  // (becoming record 4) are granted.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto other = Table::Open(path);
    if (!other.ok()) _exit(2);
    Table& o = **other;
    bool ok = o.LockRecord(2).code() == Status::Code::kLocked && o.LockRecord(1).ok() &&
              o.LockFile().code() == Status::Code::kLocked && o.AppendBlank().ok() && o.RecNo() == 4;
    _exit(ok ? 0 : 3);  // exit releases the child's locks
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  t->UnlockAll();
  // After the child has exited and our record lock is gone, the file lock is free. GoBottom then
  // re-reads the count and finds the child's append.
  EXPECT_TRUE(t->LockFile().ok());
  EXPECT_OK(t->GoBottom());
  EXPECT_EQ(t->RecNo(), 4u);
}

TEST(Lock, ExclusiveOpenKeepsOtherOpensOut) {
  std::string path = ThreeRecordTable();
  auto shared = OpenOk(path);
  ASSERT_TRUE(shared);
  // An exclusive open is refused with kLocked while any shared open exists. Once the exclusive
  // open holds the file, a shared open is refused too, and its message names the path.
  auto refused = Table::Open(path, OpenMode::kExclusive);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().code(), Status::Code::kLocked);
  shared.reset();
  auto exclusive = OpenOk(path, OpenMode::kExclusive);
  ASSERT_TRUE(exclusive);
  auto second = Table::Open(path);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.status().code(), Status::Code::kLocked);
  EXPECT_NE(second.status().message().find(path), std::string::npos);
  exclusive->Close();
  EXPECT_TRUE(Table::Open(path).ok());
}

TEST(Lock, ReadOnlyOpensTakeReadLocks) {
  std::string path = ThreeRecordTable();
  auto reader = OpenOk(path, OpenMode::kReadOnly);
  auto writer = OpenOk(path);
  ASSERT_TRUE(reader && writer);
  // A read-only open's lock is a read lock, which still conflicts with a writer's write lock on
  // the same record, in either order.
  EXPECT_TRUE(reader->LockRecord(1).ok());
  EXPECT_EQ(writer->LockRecord(1).code(), Status::Code::kLocked);
  reader->UnlockAll();
  EXPECT_TRUE(writer->LockRecord(1).ok());
  EXPECT_EQ(reader->LockRecord(1).code(), Status::Code::kLocked);
}

}  // namespace
}  // namespace quillon
