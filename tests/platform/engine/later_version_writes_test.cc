// Writing tables of later versions, conservatively: dBase IV, FoxPro 2 and
// Visual FoxPro tables take edits, deletions and appends of the types this
// program edits (memos in the table's own memo format), read back by
// python3-dbfread and python3-dbf; other types, dBase 7 tables and tables
// with a production index beside them are refused with the reason. Their
// locks are taken in every scheme of the version, seen by a second process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/picture.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/lock_scheme.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/file_bytes.h"
#include "support/interop_views.h"
#include "support/test_paths.h"
#include "support/version_views.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

#define ASSERT_OK(outcome)                                        \
  do {                                                            \
    const Status status_of_step = (outcome);                      \
    ASSERT_TRUE(status_of_step.ok()) << status_of_step.message(); \
  } while (false)

bool HavePeers() { return testing::HavePython3Module("dbfread") && testing::HavePython3Module("dbf"); }

// Runs a Python script on the table at `path` (its first argument); its
// output.
std::string RunPython(const std::string& script_text, const std::string& path) {
  const std::string script = testing::ScratchDir() + "/script.py";
  std::ofstream(script) << script_text;
  const testing::CommandResult run = testing::RunCommand("/usr/bin/python3 " + testing::ShellQuote(script) +
                                                         " " + testing::ShellQuote(path) + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

// A table made by python3-dbf: `dbf_type` "vfp" or "fp", with a memo.
std::string MadeByPythonDbf(const std::string& dir, const std::string& name, const std::string& dbf_type) {
  std::string path = dir + "/" + name + ".dbf";
  const std::string vfp_fields = dbf_type == "vfp" ? "; cnt I; price Y; stamp T; dbl B" : "";
  const std::string vfp_values =
      dbf_type == "vfp" ? ", 42, decimal.Decimal('12.3456'), datetime.datetime(2020,5,6,7,8,9), 3.75" : "";
  const std::string vfp_blanks = dbf_type == "vfp" ? ", -7, decimal.Decimal('-1.5'), None, -0.5" : "";
  const std::string script =
      "import dbf, datetime, decimal, sys\n"
      "t = dbf.Table(sys.argv[1], 'name C(12); amount N(9,2); ratio F(10,3); born D; flag L; notes M" +
      vfp_fields + "', dbf_type='" + dbf_type +
      "')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Alpha', 12.5, 1.25, datetime.date(2001,2,3), True, 'first memo text'" +
      vfp_values +
      "))\n"
      "t.append(('Beta', -3, 0, None, False, ''" +
      vfp_blanks +
      "))\n"
      "t.close()\n";
  RunPython(script, path);
  return path;
}

// What python3-dbf reads: "deleted|v1|v2|..." per record, values as str().
std::vector<std::string> PythonDbfView(const std::string& path) {
  return testing::SplitLines(RunPython(
      "import dbf, sys\n"
      "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n"
      "for r in t:\n"
      "    print('|'.join([str(dbf.is_deleted(r))] + ['<null>' if v is dbf.Null else str(v).strip() "
      "for v in r]))\n",
      path));
}

std::unique_ptr<Table> OpenAny(const std::string& path, OpenMode mode = OpenMode::kShared) {
  auto table = Table::Open(path, mode, nullptr, Versions::kAny);
  EXPECT_TRUE(table.ok()) << table.status().message();
  if (!table.ok()) return nullptr;
  (*table)->set_lock_wait(std::chrono::milliseconds(0));
  return std::move(*table);
}

// The edits every writable version takes: C N F D L and a memo on record 1,
// a deletion of record 2, an append with values.
void EditAndAppend(Table& t) {
  ASSERT_OK(t.GoTo(1));
  ASSERT_OK(t.LockRecord());
  EXPECT_OK(t.FieldPut(t.FieldPos("NAME"), Value::Character("Edited")));
  EXPECT_OK(t.FieldPut(t.FieldPos("AMOUNT"), Value::Numeric(*Decimal::Parse("-45.25"), 9, 2)));
  EXPECT_OK(t.FieldPut(t.FieldPos("RATIO"), Value::Numeric(*Decimal::Parse("2.5"), 10, 3)));
  EXPECT_OK(t.FieldPut(t.FieldPos("BORN"), Value::OfDate(*Date::FromYmd(1999, 12, 31))));
  EXPECT_OK(t.FieldPut(t.FieldPos("FLAG"), Value::Logical(false)));
  EXPECT_OK(t.FieldPut(t.FieldPos("NOTES"), Value::Memo("a new memo, longer than the first one was")));
  t.UnlockAll();
  ASSERT_OK(t.GoTo(2));
  ASSERT_OK(t.LockRecord());
  EXPECT_OK(t.Delete());
  t.UnlockAll();
  ASSERT_OK(t.AppendBlank());
  EXPECT_OK(t.FieldPut(t.FieldPos("NAME"), Value::Character("Appended")));
  EXPECT_OK(t.FieldPut(t.FieldPos("NOTES"), Value::Memo("appended memo")));
  t.UnlockAll();
}

TEST(LaterVersionWrites, FoxProTablesTakeEditsThatBothPeersReadBack) {
  const std::string dir = testing::ScratchDir();
  if (!HavePeers()) GTEST_SKIP() << "python3-dbfread or python3-dbf is not installed";
  for (const std::string& dbf_type : {std::string("fp"), std::string("vfp")}) {
    SCOPED_TRACE(dbf_type);
    const std::string path = MadeByPythonDbf(dir, "made_" + dbf_type, dbf_type);
    auto t = OpenAny(path);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->table_version(), dbf_type == "vfp" ? TableVersion::kVisualFoxPro : TableVersion::kFoxPro2);
    EXPECT_FALSE(t->read_only()) << t->read_only_reason().message();
    // As made: both readers agree with ours.
    testing::ExpectSameRecords(*t, testing::VersionEngineView(*t),
                               testing::SplitLines(testing::VersionDbfreadView(path).output));
    EditAndAppend(*t);
    const std::vector<std::string> ours = testing::VersionEngineView(*t);
    ASSERT_EQ(ours.size(), 3u);
    testing::ExpectSameRecords(*t, ours, testing::SplitLines(testing::VersionDbfreadView(path).output));
    const std::vector<std::string> theirs = PythonDbfView(path);
    ASSERT_EQ(theirs.size(), 3u);
    const std::string vfp_tail = dbf_type == "vfp" ? "|42|12.3456|2020-05-06 07:08:09|3.75" : "";
    EXPECT_EQ(
        theirs[0],
        "False|Edited|-45.25|2.5|1999-12-31|False|a new memo, longer than the first one was" + vfp_tail);
    EXPECT_EQ(theirs[1].substr(0, 10), "True|Beta|");
    EXPECT_EQ(theirs[2].substr(0, 15), "False|Appended|");
    EXPECT_NE(theirs[2].find("|appended memo"), std::string::npos) << theirs[2];
  }
}

TEST(LaterVersionWrites, VisualFoxProBinaryTypesAreRefusedAndAppendsAreBlank) {
  const std::string dir = testing::ScratchDir();
  if (!HavePeers()) GTEST_SKIP() << "python3-dbfread or python3-dbf is not installed";
  const std::string path = MadeByPythonDbf(dir, "refusals", "vfp");
  auto t = OpenAny(path);
  ASSERT_TRUE(t);
  ASSERT_OK(t->GoTo(1));
  const std::string before = testing::ReadFile(path);
  for (const char* name : {"CNT", "PRICE", "STAMP", "DBL"}) {
    SCOPED_TRACE(name);
    const int pos = t->FieldPos(name);
    ASSERT_GT(pos, 0);
    Status refused = t->FieldPut(pos, t->FieldGet(pos));
    EXPECT_EQ(refused.code(), Status::Code::kInvalidArgument);
    EXPECT_NE(refused.message().find("cannot be edited"), std::string::npos) << refused.message();
  }
  EXPECT_EQ(testing::ReadFile(path), before);
  // A blank record holds zeros in its binary fields, which read as zero
  // and the empty date-time, not as the bytes of blanks.
  ASSERT_OK(t->AppendBlank());
  t->UnlockAll();
  EXPECT_EQ(t->FieldGet(t->FieldPos("CNT")).number, 0);
  EXPECT_EQ(t->FieldGet(t->FieldPos("DBL")).number, 0);
  EXPECT_EQ(t->FieldGet(t->FieldPos("STAMP")).text, std::string(19, ' '));
  EXPECT_EQ(t->FieldGet(t->FieldPos("NOTES")).text, "");
  testing::ExpectSameRecords(*t, testing::VersionEngineView(*t),
                             testing::SplitLines(testing::VersionDbfreadView(path).output));
}

// A Visual FoxPro table whose fields may all be null; record 1 null in
// every field, record 2 with values.
std::string NullableTable(const std::string& dir) {
  std::string path = dir + "/nullable.dbf";
  RunPython(
      "import dbf, datetime, sys\n"
      "t = dbf.Table(sys.argv[1], 'name C(10) null; amount N(8,2) null; born D null; "
      "notes M null; flag L null', dbf_type='vfp')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('a', 1, None, 'b', True))\n"
      "t.append(('x', 1.5, datetime.date(2020,1,2), 'memo', False))\n"
      "dbf.write(t[0], name=dbf.Null, amount=dbf.Null, born=dbf.Null, notes=dbf.Null, flag=dbf.Null)\n"
      "t.close()\n",
      path);
  return path;
}

TEST(LaterVersionWrites, NullsShowBlankAndEditsAndAppendsKeepTheNullFlags) {
  if (!HavePeers()) GTEST_SKIP() << "python3-dbfread or python3-dbf is not installed";
  const std::string dir = testing::ScratchDir();
  const std::string path = NullableTable(dir);
  ASSERT_EQ(PythonDbfView(path), (std::vector<std::string>{"False|<null>|<null>|<null>|<null>|<null>",
                                                           "False|x|1.5|2020-01-02|memo|False"}));
  auto t = OpenAny(path);
  ASSERT_TRUE(t);
  ASSERT_OK(t->GoTo(1));
  for (int pos = 1; pos <= t->FieldCount(); ++pos)
    EXPECT_TRUE(IsNull(*t->Field(pos), t->RecordView())) << pos;
  EXPECT_EQ(ShownNumberText(t->FieldGet(2)), std::string(8, ' '));    // blank, not 0.00
  EXPECT_EQ(FormatValue(t->FieldGet(5), "", PictureContext{}), " ");  // blank, not F
  // A value written makes its field, and only it, no longer null.
  ASSERT_OK(t->LockRecord());
  EXPECT_OK(t->FieldPut(1, Value::Character("Edited")));
  t->UnlockAll();
  // An appended record is null wherever the field allows it.
  ASSERT_OK(t->AppendBlank());
  EXPECT_OK(t->FieldPut(2, Value::Numeric(*Decimal::Parse("2"), 8, 2)));
  t->UnlockAll();
  EXPECT_EQ(PythonDbfView(path), (std::vector<std::string>{"False|Edited|<null>|<null>|<null>|<null>",
                                                           "False|x|1.5|2020-01-02|memo|False",
                                                           "False|<null>|2.0|<null>|<null>|<null>"}));
}

std::string CopyFixture(const std::string& dir, const std::string& name, const std::string& as) {
  const std::string from = testing::FixturesDir() + "/" + name;
  std::string to = dir + "/" + as;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return to;
}

TEST(LaterVersionWrites, DbaseIVTablesTakeEditsInTheirOwnMemoFormat) {
  const std::string dir = testing::ScratchDir();
  if (!HavePeers()) GTEST_SKIP() << "python3-dbfread or python3-dbf is not installed";
  const std::string path = CopyFixture(dir, "ruby-dbf/dbase_8b.dbf", "edit8b.dbf");
  CopyFixture(dir, "ruby-dbf/dbase_8b.dbt", "edit8b.dbt");
  auto t = OpenAny(path);
  ASSERT_TRUE(t);
  ASSERT_OK(t->GoTo(3));
  ASSERT_OK(t->LockRecord());
  EXPECT_OK(t->FieldPut(t->FieldPos("CHARACTER"), Value::Character("Changed")));
  EXPECT_OK(t->FieldPut(t->FieldPos("FLOAT"), Value::Numeric(*Decimal::Parse("7.125"), 20, 18)));
  EXPECT_OK(t->FieldPut(t->FieldPos("MEMO"), Value::Memo("A memo written in dBase IV blocks")));
  t->UnlockAll();
  ASSERT_OK(t->AppendBlank());
  EXPECT_OK(t->FieldPut(t->FieldPos("MEMO"), Value::Memo("eleventh")));
  t->UnlockAll();
  EXPECT_EQ(t->RecCount(), 11u);
  // The memo file's own header (block size at offset 20) is kept.
  EXPECT_EQ(testing::ReadFile(dir + "/edit8b.dbt").substr(20, 2), std::string("\x00\x02", 2));
  testing::ExpectSameRecords(*t, testing::VersionEngineView(*t),
                             testing::SplitLines(testing::VersionDbfreadView(path).output));
  ASSERT_OK(t->GoTo(3));
  EXPECT_EQ(t->FieldGet(t->FieldPos("MEMO")).text, "A memo written in dBase IV blocks");
}

TEST(LaterVersionWrites, Dbase7AndProductionIndexedTablesAreReadOnlyWithTheReason) {
  const std::string dir = testing::ScratchDir();
  struct Case {
    std::string path;
    const char* reason;
  };
  const std::string dbase7 = CopyFixture(dir, "php-xbase/dBaseVII_int.dbf", "seven.dbf");
  // pr90 with its structural index flag set and a .cdx beside it.
  const std::string indexed = CopyFixture(dir, "php-xbase/pr90.dbf", "indexed.dbf");
  CopyFixture(dir, "php-xbase/pr90.fpt", "indexed.fpt");
  std::string bytes = testing::ReadFile(indexed);
  bytes[28] = 0x01;
  testing::WriteFile(indexed, bytes);
  testing::WriteFile(dir + "/indexed.cdx", std::string(1024, '\0'));
  for (const Case& c : {Case{dbase7, "dBase 7"}, Case{indexed, "indexed.cdx"}}) {
    SCOPED_TRACE(c.path);
    auto t = OpenAny(c.path);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->read_only());
    EXPECT_NE(t->read_only_reason().message().find(c.reason), std::string::npos)
        << t->read_only_reason().message();
    ASSERT_OK(t->GoTo(1));
    EXPECT_EQ(t->FieldPut(1, t->FieldGet(1)).code(), Status::Code::kReadOnly);
  }
  // Without the index file the flag alone does not stop edits.
  fs::remove(dir + "/indexed.cdx");
  auto t = OpenAny(indexed);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->read_only()) << t->read_only_reason().message();
}

// Another program's lock, held by a second process until the test ends.
class LockInAnotherProcess {
 public:
  LockInAnotherProcess(const std::string& path, uint64_t offset, uint64_t length) {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(done[1]);
      const int fd = open(path.c_str(), O_RDWR);
      struct flock fl;
      std::memset(&fl, 0, sizeof fl);
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = static_cast<off_t>(offset);
      fl.l_len = static_cast<off_t>(length);
      const char granted = fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &granted, 1);
      char c;
      (void)!read(done[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char c = 'n';
    granted_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~LockInAnotherProcess() {
    if (child_ <= 0) return;
    close(done_);
    waitpid(child_, nullptr, 0);
  }
  bool granted() const { return granted_; }

 private:
  pid_t child_ = -1;
  int done_ = -1;
  bool granted_ = false;
};

// Whether a second process can take a write lock on the range now.
bool FreeForAnotherProcess(const std::string& path, uint64_t offset, uint64_t length) {
  return LockInAnotherProcess(path, offset, length).granted();
}

TEST(LaterVersionLocks, EachSchemeOfTheVersionIsTakenAndSeen) {
  const std::string dir = testing::ScratchDir();
  const std::string dbase4 = CopyFixture(dir, "ruby-dbf/dbase_8b.dbf", "locks8b.dbf");
  CopyFixture(dir, "ruby-dbf/dbase_8b.dbt", "locks8b.dbt");
  const std::string foxpro = CopyFixture(dir, "php-xbase/pr90.dbf", "locksfox.dbf");
  CopyFixture(dir, "php-xbase/pr90.fpt", "locksfox.fpt");
  struct Case {
    std::string path;
    TableVersion version;
  };
  for (const Case& c : {Case{dbase4, TableVersion::kDbase4}, Case{foxpro, TableVersion::kFoxPro2}}) {
    SCOPED_TRACE(c.path);
    auto t = OpenAny(c.path);
    ASSERT_TRUE(t);
    const uint32_t record_length = t->RecordSize();
    const uint64_t record2 = t->HeaderSize() + uint64_t{record_length};
    const std::vector<lock_scheme::Range> ranges =
        lock_scheme::VersionRecordRanges(c.version, 2, record2, record_length);
    ASSERT_FALSE(ranges.empty());
    // Another program holding record 2 in any of the version's schemes
    // keeps us from it; record 3 stays free.
    for (const lock_scheme::Range& r : ranges) {
      LockInAnotherProcess holder(c.path, r.offset, r.length);
      ASSERT_TRUE(holder.granted());
      EXPECT_EQ(t->LockRecord(2).code(), Status::Code::kLocked) << r.offset;
      EXPECT_OK(t->LockRecord(3));
      t->UnlockAll();
    }
    // Our lock of record 2 is seen in every scheme, ours included, and
    // let go whole.
    ASSERT_OK(t->LockRecord(2));
    EXPECT_FALSE(FreeForAnotherProcess(c.path, lock_scheme::RecordOffset(2), 1));
    for (const lock_scheme::Range& r : ranges)
      EXPECT_FALSE(FreeForAnotherProcess(c.path, r.offset, r.length));
    t->UnlockAll();
    for (const lock_scheme::Range& r : ranges) EXPECT_TRUE(FreeForAnotherProcess(c.path, r.offset, r.length));
    // The file lock and the header lock in the version's schemes.
    for (const lock_scheme::Range& r : lock_scheme::VersionFileRanges(c.version)) {
      LockInAnotherProcess holder(c.path, r.offset + 1, 1);
      ASSERT_TRUE(holder.granted());
      EXPECT_EQ(t->LockFile().code(), Status::Code::kLocked) << r.offset;
    }
    for (const lock_scheme::Range& r : lock_scheme::VersionHeaderRanges(c.version)) {
      LockInAnotherProcess holder(c.path, r.offset, 1);
      ASSERT_TRUE(holder.granted());
      EXPECT_EQ(t->AppendBlank().code(), Status::Code::kLocked) << r.offset;
    }
    // Our open marker is untouched by the file lock's ranges.
    ASSERT_OK(t->LockFile());
    t->UnlockAll();
    EXPECT_FALSE(FreeForAnotherProcess(c.path, lock_scheme::kOpenMarkerOffset, 1));
  }
}

}  // namespace
}  // namespace quillon
