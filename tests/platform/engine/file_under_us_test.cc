// Another program changes the file while the table is open: rewrites it in
// place with other fields, cuts it short, renames another file over its
// name, or leaves records its header does not count. No write lands at the
// old offsets; the table then takes up what the file holds. And a lock that
// another station holds only for a moment is waited for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/engine/copy_out.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/table_engine.h"
#include "support/changing_env.h"
#include "support/expect_ok.h"
#include "support/fake_clock_env.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::FieldDefinition;
using testing::OpenOk;
using testing::ReadFile;
using testing::WriteFile;

// The starting file: three records in one 8-character field.
std::string ThreeNames() {
  DbfBuilder b({{"NAME", 'C', 8}});
  b.Row({"ONE"}).Row({"TWO"}).Row({"THREE"});
  return b.DbfBytes();
}

// The same three names with a second field, so the structure differs while record 2 still reads
// TWO.
std::string ThreeNamesWithMoreFields() {
  DbfBuilder b({{"NAME", 'C', 8}, {"EXTRA", 'C', 4}});
  b.Row({"ONE", "a"}).Row({"TWO", "b"}).Row({"THREE", "c"});
  return b.DbfBytes();
}

class FileUnderUsTest : public ::testing::Test {
 protected:
  // Each test begins shared-open on record 2 of the three-name file, so an outside change can
  // remove or reshape the current record.
  void SetUp() override {
    path_ = testing::ScratchDir() + "/t.dbf";
    WriteFile(path_, ThreeNames());
    table_ = OpenOk(path_);
    ASSERT_TRUE(table_);
    ASSERT_TRUE(table_->GoTo(2).ok());
  }

  // Every write the table offers, on its current record; each must be
  // refused as kChanged and leave the file as `expected`.
  void ExpectEveryWriteRefused(const std::string& expected, const std::string& what) {
    // FieldPut, Delete and AppendBlank must each see the change before writing. Comparing the
    // whole file afterwards shows none of them wrote a byte.
    EXPECT_EQ(table_->FieldPut(1, Value::Character("NEW")).code(), Status::Code::kChanged) << what;
    EXPECT_EQ(table_->Delete().code(), Status::Code::kChanged) << what;
    EXPECT_EQ(table_->AppendBlank().code(), Status::Code::kChanged) << what;
    EXPECT_EQ(ReadFile(path_), expected) << what;
  }

  std::string path_;
  std::unique_ptr<Table> table_;
};

TEST_F(FileUnderUsTest, RewrittenInPlaceWithAnotherFieldNothingIsWrittenThenTheNewFieldsAreTakenUp) {
  // A record lock is refused as kChanged as well. After Reopen, the record number is kept and an
  // edit lands in the new field layout, which a second open reads back.
  const std::string rewritten = ThreeNamesWithMoreFields();
  WriteFile(path_, rewritten);  // the same file, truncated and written anew
  ExpectEveryWriteRefused(rewritten, "restructured");
  EXPECT_EQ(table_->LockRecord().code(), Status::Code::kChanged);

  // Reopen raises structure_version by one when the field list changed; the same fields leave it
  // as it was.
  const uint32_t version = table_->structure_version();
  ASSERT_TRUE(table_->Reopen().ok());
  EXPECT_EQ(table_->structure_version(), version + 1);
  ASSERT_EQ(table_->FieldCount(), 2);
  EXPECT_EQ(table_->RecNo(), 2u);
  EXPECT_EQ(table_->FieldGet(2).text, "b   ");
  ASSERT_TRUE(table_->FieldPut(2, Value::Character("zz")).ok());
  auto reader = OpenOk(path_);
  ASSERT_TRUE(reader && reader->GoTo(2).ok());
  EXPECT_EQ(reader->FieldGet(1).text, "TWO     ");
  EXPECT_EQ(reader->FieldGet(2).text, "zz  ");
}

TEST_F(FileUnderUsTest, TruncatedToNothingEveryWriteIsRefusedAndTheTableHoldsNoRecords) {
  // Reopen fails on the empty file yet leaves the table at zero records and at the end. Recall
  // then has nothing to write and succeeds, while AppendBlank is still refused.
  WriteFile(path_, "");
  ExpectEveryWriteRefused("", "truncated");
  EXPECT_FALSE(table_->Reopen().ok());
  EXPECT_EQ(table_->RecCount(), 0u);
  EXPECT_TRUE(table_->Eof());
  EXPECT_EQ(table_->Recall().code(), Status::Code::kOk) << "nothing to write on the end position";
  EXPECT_EQ(table_->AppendBlank().code(), Status::Code::kChanged);
  EXPECT_EQ(ReadFile(path_), "");
}

TEST_F(FileUnderUsTest, CutBeforeTheCurrentRecordItIsNotWritten) {
  const std::string whole = ThreeNames();
  // The header plus record 1, measured with the table's own sizes, so record 2, the current one,
  // now lies past the end of the file.
  const std::string cut = whole.substr(0, table_->HeaderSize() + table_->RecordSize());  // record 1 only
  WriteFile(path_, cut);
  EXPECT_EQ(table_->FieldPut(1, Value::Character("NEW")).code(), Status::Code::kChanged);
  EXPECT_EQ(table_->Delete().code(), Status::Code::kChanged);
  EXPECT_EQ(ReadFile(path_), cut) << "no hole, no record fragment";
  ASSERT_TRUE(table_->Reopen().ok());
  EXPECT_EQ(table_->RecCount(), 1u);
  EXPECT_EQ(table_->RecNo(), 1u) << "the last record, the current one being gone";
  EXPECT_EQ(table_->structure_version(), 0u);
}

// A rename puts another file with the same single field under the path. Every write is refused and
// the new file keeps its bytes. After Reopen, record 2 of the new file is current and the edit
// reaches it, as a second open confirms.
TEST_F(FileUnderUsTest, ReplacedByRenameTheEditGoesNowhereThenLandsInTheNewFile) {
  DbfBuilder b({{"NAME", 'C', 8}});
  b.Row({"NEW1"}).Row({"NEW2"});
  const std::string replacement = b.DbfBytes();
  const std::string temporary = path_ + ".tmp";
  WriteFile(temporary, replacement);
  ASSERT_EQ(std::rename(temporary.c_str(), path_.c_str()), 0);
  ExpectEveryWriteRefused(replacement, "replaced");

  ASSERT_TRUE(table_->Reopen().ok());
  EXPECT_EQ(table_->structure_version(), 0u) << "the same fields";
  EXPECT_EQ(table_->RecCount(), 2u);
  EXPECT_EQ(table_->FieldGet(1).text, "NEW2    ");
  ASSERT_TRUE(table_->FieldPut(1, Value::Character("EDITED")).ok());
  auto reader = OpenOk(path_);
  ASSERT_TRUE(reader && reader->GoTo(2).ok());
  EXPECT_EQ(reader->FieldGet(1).text, "EDITED  ");
}

TEST_F(FileUnderUsTest, RemovedTheWriteIsRefused) {
  // With the name unlinked, the write is refused and Reopen has nothing to open.
  ASSERT_EQ(unlink(path_.c_str()), 0);
  EXPECT_EQ(table_->FieldPut(1, Value::Character("NEW")).code(), Status::Code::kChanged);
  EXPECT_FALSE(table_->Reopen().ok());
}

// ---- A pass that another program's change meets half-way ---------------------------

constexpr int kPassRecords = 20000;  // three read-ahead blocks and more

// Records N1 to N<count> in an 8-character field, plus an EXTRA field holding x when asked.
std::string Names(int count, bool extra_field) {
  std::vector<FieldDefinition> fields = {{"NAME", 'C', 8}};
  if (extra_field) fields.push_back({"EXTRA", 'C', 4});
  DbfBuilder b(fields);
  for (int i = 1; i <= count; ++i) {
    std::vector<std::string> row = {"N" + std::to_string(i)};
    if (extra_field) row.push_back("x");
    b.Row(row);
  }
  return b.DbfBytes();
}

struct PassChange {
  const char* what;
  // The file's bytes after the change, from those before it.
  std::function<std::string(const std::string&)> change;
};

// The ways the file changes mid-pass: cut short while the header still counts every record, cut
// inside its last records, packed 3000 records shorter, or rewritten with an extra field and the
// same count.
const PassChange kPassChanges[] = {
    {"cut short, the header left counting every record",
     [](const std::string& whole) { return whole.substr(0, 65 + 5000 * 9); }},
    {"cut inside the last records",
     [](const std::string& whole) { return whole.substr(0, whole.size() - 40); }},
    {"packed to fewer records", [](const std::string&) { return Names(kPassRecords - 3000, false); }},
    {"rewritten with one more field and as many records",
     [](const std::string&) { return Names(kPassRecords, true); }},
};

struct PassRun {
  const char* what;
  // Runs the pass; its outcome. `dir` takes the files it writes.
  std::function<Status(Table&, const std::string& dir)> run;
  // The file the pass writes, which must not be there after a refusal.
  const char* output;
};

// Passes that read the whole table: checking each record, reading blocks of up to 1000 records,
// copying to SDF text, and building an index on NAME. The last two write into dir, so a refused
// pass must leave no such file.
const PassRun kPassRuns[] = {
    {"record pass",
     [](Table& t, const std::string&) {
       // Any record whose name does not read as text fails with corruption, a code distinct from
       // the kChanged this test expects.
       return EvaluateRecords(t, PassScope{}, [](Table& on) {
         return on.FieldGet(1).is_text() ? Status::Ok() : Status::Corruption("no name");
       });
     },
     nullptr},
    {"block reads",
     [](Table& t, const std::string&) -> Status {
       std::string block;
       // ReadRecords gives how many records it put in block, zero at the end. first advances by
       // that count, so each call continues where the last stopped.
       for (uint32_t first = 1;;) {
         Result<uint32_t> got = t.ReadRecords(first, 1000, block);
         if (!got.ok()) return got.status();
         if (*got == 0) return Status::Ok();
         first += *got;
       }
     },
     nullptr},
    {"text copy",
     [](Table& t, const std::string& dir) {
       CopyOptions options;
       options.file = dir + "/OUT.txt";
       options.kind = CopyKind::kSdf;
       return CopyOut(t, options).status();
     },
     "OUT.txt"},
    {"index build",
     [](Table& t, const std::string& dir) {
       IndexBuildRequest request;
       request.file_name = dir + "/BYNAME.ntx";
       request.key_text = "NAME";
       Result<Evaluator> key = Compile(t, "{||NAME}");
       if (!key.ok()) return key.status();
       request.key = *key;
       return CreateIndex(t, request);
     },
     "BYNAME.ntx"},
};

// Every pass crossed with every change, each met at two byte offsets: one inside a middle read
// block and one in the last. The pass must end with kChanged and the engine's wording, and the
// folder must hold only the table.
TEST(PassUnderChange, EveryPassStopsWithChangedAndWritesNothing) {
  const std::string whole = Names(kPassRecords, false);
  for (const PassRun& pass : kPassRuns) {
    for (const PassChange& change : kPassChanges) {
      // Met in a middle block, and in the last one.
      for (uint64_t at : {uint64_t{65 + 12000 * 9}, uint64_t{whole.size() - 100}}) {
        const std::string dir = testing::ScratchDir();
        const std::string path = dir + "/t.dbf";
        WriteFile(path, whole);
        // The env gets the offset and the change to make. changed() below confirms the change
        // really happened during the pass.
        testing::ChangingEnv env(at, [&] { WriteFile(path, change.change(whole)); });
        auto opened = Table::Open(path, OpenMode::kShared, &env);
        ASSERT_TRUE(opened.ok());
        const Status outcome = pass.run(**opened, dir);
        const std::string label = std::string(pass.what) + ", " + change.what + ", at " + std::to_string(at);
        EXPECT_TRUE(env.changed()) << label;
        EXPECT_EQ(outcome.code(), Status::Code::kChanged) << label << ": " << outcome.message();
        EXPECT_NE(outcome.message().find("was changed by another program"), std::string::npos) << label;
        if (pass.output != nullptr) {
          EXPECT_FALSE(std::filesystem::exists(dir + "/" + pass.output)) << label;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
            << label << ": only the table";
      }
    }
  }
}

// The same env and offset with a change that does nothing, so every pass must succeed. This shows
// the refusals above come from the change itself.
TEST(PassUnderChange, AnUnchangedFileIsPassedWhole) {
  const std::string whole = Names(kPassRecords, false);
  for (const PassRun& pass : kPassRuns) {
    const std::string dir = testing::ScratchDir();
    const std::string path = dir + "/t.dbf";
    WriteFile(path, whole);
    testing::ChangingEnv env(65 + 12000 * 9, [] {});
    auto opened = Table::Open(path, OpenMode::kShared, &env);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(pass.run(**opened, dir).ok()) << pass.what;
  }
}

// The grid's moves read fresh: a record cut away is found at once, not
// shown from what was read before the cut.
TEST(PassUnderChange, FreshMovesFindACutAndTheCountFollowsTheFile) {
  struct Move {
    const char* what;
    std::function<Status(Table&)> run;
  };
  // With Reading::kFresh, the skips must read the file rather than the read-ahead block. GoTo and
  // GoBottom are expected to notice the cut as well.
  const Move moves[] = {
      {"one record forward", [](Table& t) { return t.Skip(1, Table::Reading::kFresh).status(); }},
      {"a page forward", [](Table& t) { return t.Skip(18, Table::Reading::kFresh).status(); }},
      {"to the record", [](Table& t) { return t.GoTo(21); }},
      {"to the bottom", [](Table& t) { return t.GoBottom(); }},
  };
  for (const Move& move : moves) {
    const std::string path = testing::ScratchDir() + "/t.dbf";
    const std::string whole = Names(40, false);
    WriteFile(path, whole);
    auto t = OpenOk(path);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->GoTo(20).ok());
    ASSERT_TRUE(t->Skip(-1).ok());
    ASSERT_TRUE(t->Skip(1).ok());  // the read-ahead block now holds records 20 to 40
    // Cut to twenty records while the table sits on record 20. Its position stays put until it
    // moves.
    WriteFile(path, whole.substr(0, 65 + 20 * 9));
    EXPECT_EQ(t->RecNo(), 20u);
    const Status moved = move.run(*t);
    EXPECT_EQ(moved.code(), Status::Code::kChanged) << move.what << ": " << moved.message();
    // Reopen takes up the cut, and RecCount follows the file's twenty records.
    ASSERT_TRUE(t->Reopen().ok()) << move.what;
    EXPECT_EQ(t->RecCount(), 20u) << move.what;
  }
}

// The fixture's header counts one record while the file holds three. The append is refused as
// corruption rather than written, the message names both counts, and the file bytes are unchanged.
TEST(AppendMismatch, MoreRecordsThanTheHeaderCountsRefusesTheAppendAndNamesTheMismatch) {
  const std::string fixture = testing::FixturesDir() + "/go-dbf/lessThanActualRecords.dbf";
  const std::string path = testing::ScratchDir() + "/less.dbf";
  WriteFile(path, ReadFile(fixture));
  const std::string before = ReadFile(path);
  auto table = OpenOk(path);
  ASSERT_TRUE(table);
  Status appended = table->AppendBlank();
  EXPECT_EQ(appended.code(), Status::Code::kCorruption);
  EXPECT_NE(appended.message().find("record count 1 but the file holds 3 records"), std::string::npos)
      << appended.message();
  EXPECT_EQ(ReadFile(path), before);
}

// Another open holds a record lock and lets go after a moment. The clock is
// the engine's own: it moves only while the engine waits, so the test holds
// on any machine load.
TEST(LockWait, ABriefHoldIsWaitedForALongOneRefused) {
  using std::chrono::milliseconds;
  const std::string path = testing::ScratchDir() + "/t.dbf";
  WriteFile(path, ThreeNames());
  testing::FakeClockEnv clock;
  // Only ours waits on the fake clock. theirs is a second open of the same file that holds the
  // lock.
  auto ours = OpenOk(path, OpenMode::kShared, &clock), theirs = OpenOk(path);
  ASSERT_TRUE(ours && theirs);
  ASSERT_TRUE(theirs->LockRecord(1).ok());
  // Called at each pause in ours' wait. Once 150 ms of fake time have passed, theirs lets go, so
  // ours takes the lock at a later try before 200 ms.
  clock.on_pause = [&] {
    if (clock.waited >= milliseconds(150)) theirs->UnlockAll();
  };
  EXPECT_TRUE(ours->LockRecord(1).ok());
  EXPECT_GE(clock.waited, milliseconds(150));
  EXPECT_LT(clock.waited, milliseconds(200)) << "taken soon after the other let go";
  ours->UnlockAll();

  // Second half: no release this time and a 100 ms limit, so LockRecord gives kLocked after
  // between 100 and 150 ms of fake time.
  clock.on_pause = nullptr;
  clock.waited = milliseconds(0);
  ASSERT_TRUE(theirs->LockRecord(1).ok());
  ours->set_lock_wait(milliseconds(100));
  EXPECT_EQ(ours->LockRecord(1).code(), Status::Code::kLocked);
  EXPECT_GE(clock.waited, milliseconds(100));
  EXPECT_LT(clock.waited, milliseconds(150)) << "refused once the wait had passed";
}

}  // namespace
}  // namespace quillon
