// F8 and F12 on the main screen, and what every record operation does when
// another station holds a lock, the table is read-only or a write fails;
// independent readers then read exactly what the program wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "app/browse_table.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/ntx/create_index.h"
#include "screens/record_alerts.h"
#include "support/expect_ok.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::CommandOutput;
using testing::Station;

const std::vector<testing::FieldDefinition> kFields = {
    {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"PAID", 'L', 1}, {"DUE", 'D', 8}, {"NOTES", 'M', 10}};

// A second station in another process: a child that takes a write lock on
// one byte range of the table and holds it until it is told to stop.
class ForeignLock {
 public:
  ForeignLock(const std::string& path, off_t start, off_t length) {
    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      int fd = open(path.c_str(), O_RDWR);
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = start;
      lock.l_len = length;
      char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char byte;
      if (read(stop[0], &byte, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(stop[0]);
    stop_ = stop[1];
    char ok = 'n';
    held_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
  }
  ~ForeignLock() { Release(); }
  bool held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    char byte = 'x';
    if (write(stop_, &byte, 1) != 1) kill(pid_, SIGKILL);
    close(stop_);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int stop_ = -1;
  bool held_ = false;
};

constexpr off_t kLockBase = 1000000000;

IndexBuildRequest IndexRequest(Table& table, const std::string& name, const std::string& key,
                               const std::string& for_text = "") {
  IndexBuildRequest request;
  request.file_name = name;
  request.key_text = key;
  request.key = *Compile(table, key);
  if (!for_text.empty()) {
    request.for_text = for_text;
    request.for_condition = *Compile(table, for_text);
  }
  return request;
}

class RecordOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/t.dbf";
    testing::WriteTestTable(path_, kFields,
                            {{{"SMITH", "   12.50", "T", "20240131", "memo text"}},
                             {{"ADAMS", "   -3.00", "F", "        ", ""}},
                             {{"JONES", "  100.00", "T", "20231224", ""}}});
  }

  std::string Dump() { return CommandOutput(testing::ToolsDir() + "/dbf-dump " + path_); }
  bool DeletedInFile(uint32_t recno) {
    auto table = Table::Open(path_);
    EXPECT_OK((*table)->GoTo(recno));
    return (*table)->Deleted();
  }
  uint32_t CountInFile() { return (*Table::Open(path_))->RecCount(); }

  std::string dir_;
  std::string path_;
};

TEST_F(RecordOpsTest, F8MarksAndF8AgainRecalls) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<Down><F8>"));
  EXPECT_EQ(s.Status(), "<Deleted> Record:      2/     3");
  EXPECT_TRUE(DeletedInFile(2));
  EXPECT_NE(Dump().find("{\"recno\": 2, \"deleted\": true"), std::string::npos);
  EXPECT_FALSE(s.Run("<F8>"));
  EXPECT_EQ(s.Status(), "          Record:      2/     3");
  EXPECT_FALSE(DeletedInFile(2));
  // The record stays in the grid in its place; no lock is left behind.
  EXPECT_EQ(s.Row(5).substr(1, 5), "ADAMS");
  auto other = Table::Open(path_);
  EXPECT_TRUE((*other)->LockRecord(2).ok());
}

TEST_F(RecordOpsTest, F12AddsExactlyOneRecordAndMakesItCurrent) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<F12>"));
  EXPECT_EQ(s.Status(), "          Record:      4/     4");
  EXPECT_EQ(CountInFile(), 4u);
  EXPECT_FALSE(s.Run("<F12>"));
  EXPECT_EQ(s.Status(), "          Record:      5/     5");
  EXPECT_EQ(CountInFile(), 5u);
}

TEST_F(RecordOpsTest, RecordLockedElsewhereRefusesEnterAndF8) {
  for (std::string key : {"<Enter>", "<F8>"}) {
    auto other = Table::Open(path_);
    ASSERT_TRUE((*other)->LockRecord(1).ok());
    Station s(path_);
    EXPECT_FALSE(s.Run(key + "X"));
    EXPECT_TRUE(s.ScreenHas("Record locked by another workstation")) << key;
    EXPECT_FALSE(DeletedInFile(1));
    // After the other station lets go, the same key works.
    (*other)->UnlockAll();
    Station again(path_);
    EXPECT_FALSE(again.Run(key == "<F8>" ? key : key + "BROWN<Enter>"));
    EXPECT_FALSE(again.ScreenHas("Record locked")) << key;
    if (key == "<F8>") {
      EXPECT_TRUE(DeletedInFile(1));
    } else {
      EXPECT_EQ(again.Row(4).substr(1, 5), "BROWN");
    }
  }
}

TEST_F(RecordOpsTest, RecordLockHeldByAnotherProcessRefusesTheEdit) {
  ForeignLock lock(path_, kLockBase + 1, 1);
  ASSERT_TRUE(lock.held());
  Station s(path_);
  EXPECT_FALSE(s.Run("<Enter>"));
  EXPECT_TRUE(s.ScreenHas("Record locked by another workstation"));
  EXPECT_FALSE(s.ScreenHas("SMITH     ") && s.screen().cursor().shape == 2);
}

TEST_F(RecordOpsTest, AppendRefusedWhileAnotherStationHoldsTheFileOrAppendLock) {
  struct Holder {
    const char* what;
    off_t start, length;
  };
  for (const Holder& h :
       {Holder{"file lock", kLockBase + 1, kLockBase}, Holder{"append lock", kLockBase, 1}}) {
    ForeignLock lock(path_, h.start, h.length);
    ASSERT_TRUE(lock.held()) << h.what;
    Station s(path_);
    EXPECT_FALSE(s.Run("<F12>"));
    EXPECT_TRUE(s.ScreenHas("Database is locked remotely")) << h.what;
    EXPECT_TRUE(s.ScreenHas("can't perform request")) << h.what;
    EXPECT_EQ(CountInFile(), 3u) << h.what;
    lock.Release();
    Station again(path_);
    EXPECT_FALSE(again.Run("<F12>"));
    EXPECT_EQ(again.Status(), "          Record:      4/     4") << h.what;
    SetUp();  // back to three records
  }
}

TEST_F(RecordOpsTest, ReadOnlyTableRefusesEveryChange) {
  for (std::string key : {"<Enter>", "<F8>", "<F12>"}) {
    Station s(path_, OpenMode::kReadOnly);
    EXPECT_FALSE(s.Run(key));
    EXPECT_TRUE(s.ScreenHas("Table is read-only")) << key;
    EXPECT_FALSE(s.ScreenHas("Record locked")) << key;
    Station closed(path_, OpenMode::kReadOnly);
    EXPECT_FALSE(closed.Run(key + "<Enter>"));
    EXPECT_EQ(closed.Status(), "          Record:      1/     3") << key;
  }
  EXPECT_EQ(CountInFile(), 3u);
  EXPECT_FALSE(DeletedInFile(1));
}

TEST_F(RecordOpsTest, FileWithoutWritePermissionIsBrowsedReadOnly) {
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  ASSERT_EQ(chmod((path_.substr(0, path_.size() - 4) + ".dbt").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  // The whole program, as a user who may read the file but not write it.
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    for (std::string key : {"<F8>", "<F12>", "<Enter>"}) {
      auto backend = std::make_unique<HeadlessBackend>();
      HeadlessBackend* screen = backend.get();
      Console console(std::move(backend));
      screen->Type(key);
      try {
        RunQuillon(console, {path_});
      } catch (const ScriptExhausted&) {
      }
      bool told = false;
      for (int row = 0; row < 25; ++row)
        told |= screen->RowText(row).find("Table is read-only") != std::string::npos;
      if (!told) _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(CountInFile(), 3u);
  EXPECT_FALSE(DeletedInFile(1));
}

TEST_F(RecordOpsTest, FailedWriteIsReportedAndTheTableStaysReadable) {
  // The file may not grow: an append fails as on a full disk.
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {static_cast<rlim_t>(info.st_size), static_cast<rlim_t>(info.st_size)};
    setrlimit(RLIMIT_FSIZE, &limit);
    Station s(path_);
    s.Run("<F12>");
    bool reported = s.ScreenHas("Can't write the table");
    bool counted = s.table().RecCount() == 3;
    _exit(reported && counted ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(CountInFile(), 3u);
  EXPECT_NE(Dump().find("\"records\": 3}"), std::string::npos);
}

TEST_F(RecordOpsTest, FailedEditIsReportedAndTheFieldKeepsItsOldValue) {
  for (size_t partial : {size_t{0}, size_t{3}}) {  // nothing, or a part of the field, reached the disk
    testing::FaultyEnv env;
    Station s(path_, OpenMode::kShared, &env);
    env.partial_bytes = partial;
    env.writes_until_failure = 0;  // the field write
    s.Run("<Enter>JOHNSTON<Enter>");
    EXPECT_TRUE(s.ScreenHas("Can't write the table")) << "partial " << partial;
    EXPECT_TRUE(s.ScreenHas("disk full")) << "partial " << partial;
    EXPECT_OK(s.table().GoTo(1));
    EXPECT_EQ(s.table().FieldGet(1).text, "SMITH     ");
    auto fresh = Table::Open(path_);
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ((*fresh)->FieldGet(1).text, "SMITH     ") << "partial " << partial;
  }
}

// A controlling index that another program damaged: the grid says so once,
// in an alert with the reason, instead of showing an empty table in silence.
TEST_F(RecordOpsTest, DamagedIndexIsToldOnceOnTheMainScreen) {
  {
    auto table = Table::Open(path_);
    ASSERT_TRUE(table.ok());
    IndexBuildRequest request;
    request.file_name = "names";
    request.key_text = "NAME";
    request.key = *Compile(**table, "NAME");
    ASSERT_TRUE(CreateIndex(**table, request).ok());
  }
  const std::string ntx = dir_ + "/names.ntx";
  std::string bytes = testing::ReadFile(ntx);
  PutU16(bytes, ReadU32(bytes, 4), 0xFFFF);  // the root page holds more keys than fit
  testing::WriteFile(ntx, bytes);
  auto with_damaged_index = [&](Station& s) {
    auto order = NtxOrder::Open(s.table(), ntx);
    ASSERT_TRUE(order.ok()) << order.status().message();
    EXPECT_EQ(s.table().SetOrder(std::move(*order)).code(), Status::Code::kCorruption);
  };
  {
    Station s(path_);
    with_damaged_index(s);
    EXPECT_FALSE(s.Run(""));  // the alert waits for a key
    EXPECT_TRUE(s.ScreenHas("Can't read the table"));
    EXPECT_TRUE(s.ScreenHas("names.ntx"));
  }
  Station s(path_);
  with_damaged_index(s);
  EXPECT_FALSE(s.Run("<Enter><Down><PgDn><Up><C-PgUp><C-PgDn>"));
  EXPECT_FALSE(s.ScreenHas("Can't read the table"));  // not again at each move
}

// F8 keeps an index built FOR .NOT. DELETED() true: the marked record
// leaves it and comes back when recalled, as an independent reader sees.
TEST_F(RecordOpsTest, F8KeepsAnIndexOnTheDeletionMarkTrue) {
  Station s(path_);
  ASSERT_TRUE(CreateIndex(s.table(), IndexRequest(s.table(), "live", "NAME", ".NOT. DELETED()")).ok());
  const std::string walk = testing::ToolsDir() + "/ntx-walk " + dir_ + "/live.ntx";
  ASSERT_EQ(CommandOutput(walk), "2\tADAMS     \n3\tJONES     \n1\tSMITH     \n");
  EXPECT_FALSE(s.Run("<Down><F8>"));  // JONES, the second in the order
  EXPECT_TRUE(DeletedInFile(3));
  EXPECT_EQ(CommandOutput(walk), "2\tADAMS     \n1\tSMITH     \n");
  ASSERT_TRUE(s.table().GoTo(3).ok());
  EXPECT_FALSE(s.Run("<F8>"));
  EXPECT_FALSE(DeletedInFile(3));
  EXPECT_EQ(CommandOutput(walk), "2\tADAMS     \n3\tJONES     \n1\tSMITH     \n");
}

// An edit that an index refuses says which file refused and that nothing
// was written: an index another program left out of date (it renamed a
// record without the index open), and one replaced under its name by an
// index of another key.
TEST_F(RecordOpsTest, AnEditAnIndexRefusesNamesTheIndexAndWritesNothing) {
  struct Case {
    std::string what;
    std::function<void()> meanwhile;
    std::string alert;
  };
  const std::vector<Case> cases = {
      {"out of date",
       [&] {
         auto other = Table::Open(path_);
         ASSERT_TRUE(other.ok());
         ASSERT_TRUE((*other)->GoTo(2).ok());
         ASSERT_TRUE((*other)->FieldPut(1, Value::Character("ALLEN")).ok());
       },
       "The index is damaged"},
      {"replaced",
       [&] {
         auto other = Table::Open(path_);
         ASSERT_TRUE(other.ok());
         ASSERT_TRUE(CreateIndex(**other, IndexRequest(**other, "amounts", "AMOUNT")).ok());
         ASSERT_EQ(std::rename((dir_ + "/amounts.ntx").c_str(), (dir_ + "/names.ntx").c_str()), 0);
       },
       "The index was changed by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string names = dir_ + "/names.ntx";
    Station s(path_);
    ASSERT_TRUE(CreateIndex(s.table(), IndexRequest(s.table(), "names", "NAME")).ok());
    c.meanwhile();
    const std::string table_before = testing::ReadFile(path_);
    const std::string index_before = testing::ReadFile(names);
    EXPECT_FALSE(s.Run("<Enter>BAKER<Enter>"));  // the top record, 2
    EXPECT_TRUE(s.ScreenHas(c.alert));
    EXPECT_TRUE(s.ScreenHas("names.ntx"));
    EXPECT_TRUE(s.ScreenHas("nothing was written"));
    EXPECT_FALSE(s.ScreenHas("Can't write the table"));
    EXPECT_EQ(testing::ReadFile(path_), table_before);
    EXPECT_EQ(testing::ReadFile(names), index_before);
  }
}

// A failed write is put on the file it carries, not on the words of its
// reason: a full disk says only "disk full", whether the index's pages or
// the record were being written. An edit of NAME with the names index open
// writes the index's new pages first, then the record.
TEST_F(RecordOpsTest, AFailedWriteIsToldForTheFileThatFailed) {
  struct Case {
    int write;
    std::string first_line;
  };
  // The index's pages, the index's mark of a write in progress, the record.
  const Case cases[] = {
      {0, "Can't write the index"}, {1, "Can't write the index"}, {2, "Can't write the table"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    SetUp();
    {
      Station maker(path_);
      ASSERT_TRUE(CreateIndex(maker.table(), IndexRequest(maker.table(), "names", "NAME")).ok());
    }
    testing::FaultyEnv env;
    Station s(path_, OpenMode::kShared, &env);
    auto names = NtxOrder::Open(s.table(), dir_ + "/names.ntx", &env);
    ASSERT_TRUE(names.ok()) << names.status().message();
    ASSERT_TRUE(s.table().SetOrder(std::move(*names)).ok());
    env.writes_until_failure = c.write;
    EXPECT_FALSE(s.Run("<Enter>BAKER<Enter>"));
    EXPECT_TRUE(s.ScreenHas(c.first_line));
    EXPECT_TRUE(s.ScreenHas("disk full"));
    EXPECT_TRUE(s.ScreenHas("nothing was written"));
  }
}

// The open index a failure is about is the one whose file it carries;
// a failure that carries no file is about none, whatever its message says.
TEST_F(RecordOpsTest, AFailureIsPutOnTheOpenIndexWhoseFileItCarries) {
  Station s(path_);
  ASSERT_TRUE(CreateIndex(s.table(), IndexRequest(s.table(), "names", "NAME")).ok());
  ASSERT_TRUE(CreateIndex(s.table(), IndexRequest(s.table(), "amounts", "AMOUNT")).ok());
  const std::vector<RecordOrder*> open = s.table().OpenIndexes();
  ASSERT_EQ(open.size(), 2u);
  for (const RecordOrder* index : open) {
    EXPECT_EQ(IndexOfFailure(s.table(), Status::IOError("disk full").AboutFile(index->path())), index);
    EXPECT_EQ(IndexOfFailure(s.table(), Status::IOError(index->path() + ": cannot write")), nullptr);
  }
  EXPECT_EQ(IndexOfFailure(s.table(), Status::IOError("disk full").AboutFile(dir_ + "/other.ntx")), nullptr);
  EXPECT_EQ(IndexOfFailure(s.table(), Status::IOError("disk full").AboutFile(path_)), nullptr);
}

TEST_F(RecordOpsTest, IndependentReadersSeeEditsMarksAndAppends) {
  Station s(path_);
  IndexBuildRequest request;
  request.file_name = "names";
  request.key_text = "NAME";
  request.key = *Compile(s.table(), "NAME");
  ASSERT_TRUE(CreateIndex(s.table(), request).ok());
  // Order ADAMS, JONES, SMITH: ADAMS becomes BAKER, JONES gets marked, a
  // new record is appended and named AARON, the paid flag of SMITH cleared.
  EXPECT_FALSE(s.Run("<Enter>BAKER<Enter><Down><F8><F12><Enter>AARON<Enter>"));
  EXPECT_FALSE(s.Run("<C-PgDn><Right><Right><Enter>N<Enter>"));

  const std::string dump = Dump();
  EXPECT_NE(
      dump.find("{\"recno\": 1, \"deleted\": false, \"values\": {\"NAME\": \"SMITH\", \"AMOUNT\": 12.5, "
                "\"PAID\": false, \"DUE\": \"2024-01-31\", \"NOTES\": \"memo text\"}}"),
      std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"recno\": 2, \"deleted\": false, \"values\": {\"NAME\": \"BAKER\""),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"recno\": 3, \"deleted\": true, \"values\": {\"NAME\": \"JONES\""),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"recno\": 4, \"deleted\": false, \"values\": {\"NAME\": \"AARON\""),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"records\": 4}"), std::string::npos);

  const std::string perl = CommandOutput(
      "perl -MXBase -e 'my $t = XBase->new(shift) or die; for my $i (0..$t->last_record) "
      "{ my @r = $t->get_record($i); print join(\"|\", map { defined $_ ? $_ : \"\" } @r), \"\\n\" }' " +
      path_);
  EXPECT_EQ(perl,
            "0|SMITH|12.5|0|20240131|memo text\n"
            "0|BAKER|-3|0||\n"
            "1|JONES|100|1|20231224|\n"
            "0|AARON||||\n");
  EXPECT_EQ(CommandOutput(testing::ToolsDir() + "/ntx-walk " + dir_ + "/names.ntx"),
            "4\tAARON     \n2\tBAKER     \n3\tJONES     \n1\tSMITH     \n");
}

}  // namespace
}  // namespace quillon
