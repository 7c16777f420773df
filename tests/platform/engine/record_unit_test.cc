// A record and its indexes change as one unit: a write that fails at any
// point (the record, the date, an index's pages or its header) leaves the
// table and every index as they were; the deletion mark reaches indexes
// whose condition reads it; an index replaced under its name is followed;
// an index that lacks the edited record's entry is refused as damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/engine/dbf_header.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/index_fit.h"
#include "platform/engine/ntx/ntx_format.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/table_engine.h"
#include "support/expect_ok.h"
#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::DbfBuilder;
using testing::FaultyEnv;
using testing::OpenOk;
using testing::ReadFile;
using testing::WriteFile;
using Entries = std::vector<std::pair<std::string, uint32_t>>;

// Every entry of the index file at `path` in key order, after checking the
// whole tree (page fill, order, one depth).
Entries WalkFile(const std::string& path) {
  auto file = Env::Default()->Open(path, false);
  if (!file.ok()) {
    ADD_FAILURE() << file.status().message();
    return {};
  }
  auto tree = ntx::NtxTree::Open(std::move(*file), path);
  if (!tree.ok()) {
    ADD_FAILURE() << tree.status().message();
    return {};
  }
  Result<ntx::VerifyReport> sound = (*tree)->Verify(true);
  EXPECT_TRUE(sound.ok()) << sound.status().message();
  Entries entries;
  Status walked = (*tree)->Walk(
      [&](std::string_view key, uint32_t recno) { entries.emplace_back(std::string(key), recno); });
  EXPECT_TRUE(walked.ok()) << walked.message();
  return entries;
}

struct IndexDef {
  std::string name;
  std::string key;
  std::string for_text;  // empty: every record
  int max_keys;
};

// Small pages, so that a change splits and merges pages over three levels.
const IndexDef kByName{"names", "NAME", "", 4};
const IndexDef kLiveByAmount{"live", "STR(AMOUNT,7,2)+NAME", ".NOT. DELETED()", 2};

void Build(const std::string& table_path, const IndexDef& def) {
  auto t = OpenOk(table_path);
  ASSERT_TRUE(t);
  IndexBuildRequest request;
  request.file_name = def.name;
  request.key_text = def.key;
  request.key = *Compile(*t, def.key);
  if (!def.for_text.empty()) {
    request.for_text = def.for_text;
    request.for_condition = *Compile(*t, def.for_text);
  }
  request.max_keys = def.max_keys;
  Status built = CreateIndex(*t, request);
  ASSERT_TRUE(built.ok()) << built.message();
}

// The entries an index built afresh over the table holds now: what the
// index kept by the writes must hold.
Entries Rebuilt(const std::string& dir, const IndexDef& def) {
  IndexDef fresh = def;
  fresh.name = "fresh_" + def.name;
  Build(dir + "/t.dbf", fresh);
  Entries entries = WalkFile(dir + "/" + fresh.name + ".ntx");
  std::remove((dir + "/" + fresh.name + ".ntx").c_str());
  return entries;
}

// Thirty records, the fourth and the tenth deleted.
std::string PeopleTable(const std::string& dir) {
  const char* names[] = {"SMITH", "ADAMS", "JONES", "BAKER", "COOK",
                         "DAVIS", "EVANS", "FROST", "GRANT", "HILL"};
  DbfBuilder b({{"NAME", 'C', 8}, {"AMOUNT", 'N', 7, 2}});
  for (int i = 0; i < 30; ++i) {
    b.Row({names[i * 7 % 10], std::to_string(i * 37 % 50) + ".25"}, i == 3 || i == 9);
  }
  return b.WriteTo(dir, "t");
}

struct Files {
  std::string dir;
  std::string table() const { return dir + "/t.dbf"; }
  std::string index(const IndexDef& def) const { return dir + "/" + def.name + ".ntx"; }
};

// The table with both indexes, as bytes to start each run from.
struct Pristine {
  std::string table, names, live;
  void Restore(const Files& f) const {
    WriteFile(f.table(), table);
    WriteFile(f.index(kByName), names);
    WriteFile(f.index(kLiveByAmount), live);
  }
};

// The table opened through `env` with `indexes` open on it: the first as
// the controlling order, the others kept beside it.
std::unique_ptr<Table> OpenWith(const Files& f, Env* env, const std::vector<IndexDef>& indexes) {
  auto t = OpenOk(f.table(), OpenMode::kShared, env);
  if (!t) return t;
  for (size_t i = 0; i < indexes.size(); ++i) {
    auto order = NtxOrder::Open(*t, f.index(indexes[i]), env);
    EXPECT_TRUE(order.ok()) << order.status().message();
    if (!order.ok()) return nullptr;
    if (i == 0) {
      EXPECT_TRUE(t->SetOrder(std::move(*order)).ok());
    } else {
      t->AddIndex(std::move(*order));
    }
  }
  return t;
}

struct Change {
  std::string what;
  std::function<Status(Table&)> make;
  // Whether the name index changes (every change here changes the other).
  bool changes_name_key;
};

const std::vector<Change> kChanges = {
    {"a name",
     [](Table& t) {
       EXPECT_TRUE(t.GoTo(7).ok());
       return t.FieldPut(1, Value::Character("ZACHARY"));
     },
     true},
    {"an amount",
     [](Table& t) {
       EXPECT_TRUE(t.GoTo(12).ok());
       return t.FieldPut(2, Value::Numeric(-5, 7, 2));
     },
     false},
    {"a deletion mark",
     [](Table& t) {
       EXPECT_TRUE(t.GoTo(7).ok());
       return t.Delete();
     },
     false},
    {"a recall",
     [](Table& t) {
       EXPECT_TRUE(t.GoTo(4).ok());
       return t.Recall();
     },
     false},
    {"an append", [](Table& t) { return t.AppendBlank(); }, true},
};

class RecordUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.dir = testing::ScratchDir();
    PeopleTable(files_.dir);
    Build(files_.table(), kByName);
    Build(files_.table(), kLiveByAmount);
    pristine_ = {ReadFile(files_.table()), ReadFile(files_.index(kByName)),
                 ReadFile(files_.index(kLiveByAmount))};
  }
  Files files_;
  Pristine pristine_;
};

// A full disk at every write of a change in turn, with one index open and
// with two: after each failure the table's bytes and every index's entries
// are as before, and the table then takes the change as if nothing had
// happened. Without failure each index holds what a fresh build holds. Each
// failure carries the file that failed: the index whose pages or header
// were being written, none for the record and the date.
TEST_F(RecordUnitTest, AFailureAtAnyWriteLeavesTheTableAndEveryIndexAsTheyWere) {
  const Entries names_before = WalkFile(files_.index(kByName));
  const Entries live_before = WalkFile(files_.index(kLiveByAmount));
  for (const Change& change : kChanges) {
    for (const std::vector<IndexDef>& open : {std::vector<IndexDef>{kByName}, {kLiveByAmount, kByName}}) {
      for (size_t partial : {size_t{0}, size_t{3}}) {
        int failures = 0;
        std::vector<std::string> failed_files;
        for (int write = 0;; ++write) {
          SCOPED_TRACE(change.what + ", " + std::to_string(open.size()) + " indexes, write " +
                       std::to_string(write) + ", partial " + std::to_string(partial));
          pristine_.Restore(files_);
          FaultyEnv env;
          auto t = OpenWith(files_, &env, open);
          ASSERT_TRUE(t);
          env.partial_bytes = partial;
          env.writes_until_failure = write;
          Status made = change.make(*t);
          if (made.ok()) break;  // past the change's last write
          ++failures;
          failed_files.push_back(made.file());
          EXPECT_EQ(made.code(), Status::Code::kIOError) << made.message();
          EXPECT_NE(made.message().find("disk full"), std::string::npos) << made.message();
          EXPECT_NE(made.message().find("nothing was written"), std::string::npos) << made.message();
          const std::string table_now = ReadFile(files_.table());
          // A failed append may leave bytes past the end mark; nothing counts them.
          ASSERT_GE(table_now.size(), pristine_.table.size());
          EXPECT_EQ(table_now.substr(0, pristine_.table.size()), pristine_.table);
          EXPECT_EQ(WalkFile(files_.index(kByName)), names_before);
          EXPECT_EQ(WalkFile(files_.index(kLiveByAmount)), live_before);
          // The same open table then makes the change whole.
          Status again = change.make(*t);
          ASSERT_TRUE(again.ok()) << again.message();
          for (const IndexDef& def : open) EXPECT_EQ(WalkFile(files_.index(def)), Rebuilt(files_.dir, def));
        }
        // The record, the date (the table was written on another day) and
        // the pages, the mark of a write in progress and the header of each
        // index whose key changed each had their turn to fail.
        int changed_indexes = 0;
        std::vector<std::string> changed_files;
        for (const IndexDef& def : open) {
          if (def.name == kByName.name && !change.changes_name_key) continue;
          ++changed_indexes;
          changed_files.push_back(files_.index(def));
        }
        EXPECT_EQ(failures, 2 + 3 * changed_indexes) << change.what << ", " << open.size() << " indexes";
        // The pages and the mark of each index, the record and the date, each
        // index's header.
        std::vector<std::string> expected_files;
        for (const std::string& file : changed_files)
          expected_files.insert(expected_files.end(), {file, file});
        expected_files.insert(expected_files.end(), {"", ""});
        expected_files.insert(expected_files.end(), changed_files.begin(), changed_files.end());
        EXPECT_EQ(failed_files, expected_files) << change.what << ", " << open.size() << " indexes";
      }
      pristine_.Restore(files_);
      auto t = OpenWith(files_, Env::Default(), open);
      ASSERT_TRUE(t);
      ASSERT_TRUE(change.make(*t).ok()) << change.what;
      for (const IndexDef& def : open)
        EXPECT_EQ(WalkFile(files_.index(def)), Rebuilt(files_.dir, def)) << change.what;
    }
  }
}

// Each change writes its pages to pages of their own; those it leaves out
// of the tree are used again by the next change, so that many edits grow
// the index by a few pages, not by a path of pages each.
TEST_F(RecordUnitTest, RepeatedEditsUseAgainThePagesTheyLeaveBehind) {
  auto t = OpenWith(files_, Env::Default(), {kByName, kLiveByAmount});
  ASSERT_TRUE(t);
  constexpr int kEdits = 120;
  for (int i = 0; i < kEdits; ++i) {
    ASSERT_TRUE(t->GoTo(1 + i * 7 % 30).ok());
    ASSERT_TRUE(t->FieldPut(1, Value::Character(i % 2 ? "AAA" : "ZZZ")).ok()) << i;
  }
  for (const IndexDef& def : {kByName, kLiveByAmount}) {
    const size_t grown = ReadFile(files_.index(def)).size() -
                         (def.name == kByName.name ? pristine_.names : pristine_.live).size();
    EXPECT_LE(grown, 24 * ntx::kPageSize) << def.name;
    EXPECT_EQ(WalkFile(files_.index(def)), Rebuilt(files_.dir, def)) << def.name;
  }
}

// Another program wrote over a page of the second index: the change is
// refused as a damaged index, and neither the table nor the first index
// (whose change was worked out already) is touched.
TEST_F(RecordUnitTest, AnIndexFoundDamagedAtTheWriteRefusesTheWholeChange) {
  auto t = OpenWith(files_, Env::Default(), {kByName, kLiveByAmount});
  ASSERT_TRUE(t);
  const Entries names_before = WalkFile(files_.index(kByName));
  std::string live = ReadFile(files_.index(kLiveByAmount));
  PutU16(live, ReadU32(live, ntx::kRootOffset), 0xFFFF);  // more keys than a page holds
  WriteFile(files_.index(kLiveByAmount), live);
  ASSERT_TRUE(t->GoTo(7).ok());
  Status refused = t->FieldPut(2, Value::Numeric(44, 7, 2));
  EXPECT_EQ(refused.code(), Status::Code::kCorruption);
  EXPECT_NE(refused.message().find(files_.index(kLiveByAmount)), std::string::npos) << refused.message();
  EXPECT_NE(refused.message().find("nothing was written"), std::string::npos) << refused.message();
  EXPECT_EQ(ReadFile(files_.table()), pristine_.table);
  EXPECT_EQ(WalkFile(files_.index(kByName)), names_before);
  EXPECT_EQ(ReadFile(files_.index(kLiveByAmount)), live);
  EXPECT_EQ(t->FieldGet(2).number, 22.25);  // the record as it is in the file
}

// An index built FOR .NOT. DELETED() loses a record when it is marked and
// gets it back when it is recalled.
TEST_F(RecordUnitTest, TheDeletionMarkKeepsAConditionOnDeletedTrue) {
  auto t = OpenWith(files_, Env::Default(), {kByName, kLiveByAmount});
  ASSERT_TRUE(t);
  auto holds = [&](uint32_t recno) {
    for (const auto& [key, r] : WalkFile(files_.index(kLiveByAmount)))
      if (r == recno) return true;
    return false;
  };
  ASSERT_TRUE(holds(7));
  ASSERT_FALSE(holds(4));
  ASSERT_TRUE(t->GoTo(7).ok());
  ASSERT_TRUE(t->Delete().ok());
  EXPECT_FALSE(holds(7));
  ASSERT_TRUE(t->GoTo(4).ok());
  ASSERT_TRUE(t->Recall().ok());
  EXPECT_TRUE(holds(4));
  ASSERT_TRUE(t->GoTo(7).ok());
  ASSERT_TRUE(t->Recall().ok());
  EXPECT_TRUE(holds(7));
  EXPECT_EQ(WalkFile(files_.index(kLiveByAmount)), Rebuilt(files_.dir, kLiveByAmount));
  EXPECT_EQ(WalkFile(files_.index(kByName)), Rebuilt(files_.dir, kByName));
}

// Another program builds the index again and renames it over the name: the
// next write goes into the file under the name. A file of another key, or
// none, under the name refuses the write.
TEST_F(RecordUnitTest, AnIndexRenamedOverItsNameIsTakenUpOrRefused) {
  auto t = OpenWith(files_, Env::Default(), {kByName});
  ASSERT_TRUE(t);
  const std::string names = files_.index(kByName);
  WriteFile(files_.dir + "/rebuilt.ntx", ReadFile(names));
  ASSERT_EQ(std::rename((files_.dir + "/rebuilt.ntx").c_str(), names.c_str()), 0);
  ASSERT_TRUE(t->GoTo(7).ok());
  ASSERT_TRUE(t->FieldPut(1, Value::Character("ZACHARY")).ok());
  EXPECT_EQ(WalkFile(names), Rebuilt(files_.dir, kByName));
  EXPECT_EQ(WalkFile(names).back(), std::make_pair(std::string("ZACHARY "), uint32_t{7}));

  // An index of another key takes the name; then no file has it.
  Build(files_.table(), kLiveByAmount);
  const std::string table_before = ReadFile(files_.table());
  ASSERT_EQ(std::rename(files_.index(kLiveByAmount).c_str(), names.c_str()), 0);
  for (const char* after : {"another key", "no file"}) {
    SCOPED_TRACE(after);
    Status refused = t->FieldPut(1, Value::Character("YOUNG"));
    EXPECT_EQ(refused.code(), Status::Code::kChanged);
    EXPECT_NE(refused.message().find(names), std::string::npos) << refused.message();
    EXPECT_NE(refused.message().find("nothing was written"), std::string::npos) << refused.message();
    EXPECT_EQ(ReadFile(files_.table()), table_before);
    std::remove(names.c_str());
  }
}

// Two entries of the index hold each other's record numbers, where the
// start-up check's samples do not look: the edit of either record finds no
// entry of its own and is refused as a damaged index, writing nothing.
TEST(RecordUnit, AnIndexWithSwappedRecordNumbersRefusesTheEdit) {
  const std::string dir = testing::ScratchDir();
  DbfBuilder b({{"NAME", 'C', 8}});
  for (int i = 0; i < 200; ++i) b.Row({"N" + std::to_string(1000 + i)});
  const std::string path = b.WriteTo(dir, "t");
  Build(path, {"names", "NAME", "", 0});
  const std::string ntx = dir + "/names.ntx";
  uint32_t first, second;
  {
    auto file = Env::Default()->Open(ntx, true);
    ASSERT_TRUE(file.ok());
    auto tree = ntx::NtxTree::Open(std::move(*file), ntx);
    ASSERT_TRUE(tree.ok());
    ntx::NtxCursor cursor;
    ASSERT_TRUE((*tree)->First(cursor).ok());
    const uint32_t leaf = cursor.path.back().page;
    std::string bytes = ReadFile(ntx);
    auto page =
        ntx::DecodePage(bytes.substr(leaf, ntx::kPageSize), (*tree)->header(), leaf, bytes.size(), ntx);
    ASSERT_TRUE(page.ok()) << page.status().message();
    ASSERT_GE(page->count(), 3u);
    // Entries 1 and 2: the samples are every sixth entry and the last.
    first = page->recnos[1];
    second = page->recnos[2];
    std::swap(page->recnos[1], page->recnos[2]);
    bytes.replace(leaf, ntx::kPageSize, ntx::EncodePage(*page, (*tree)->header()));
    WriteFile(ntx, bytes);
  }
  auto t = OpenOk(path);
  ASSERT_TRUE(t);
  auto order = NtxOrder::Open(*t, ntx);
  ASSERT_TRUE(order.ok());
  EXPECT_TRUE(CheckIndexFits(*t, **order).ok()) << "the start-up check samples; it is not meant to see this";
  ASSERT_TRUE(t->SetOrder(std::move(*order)).ok());
  const std::string table_before = ReadFile(path);
  const std::string index_before = ReadFile(ntx);
  for (uint32_t recno : {first, second}) {
    ASSERT_TRUE(t->GoTo(recno).ok());
    Status refused = t->FieldPut(1, Value::Character("ZED"));
    EXPECT_EQ(refused.code(), Status::Code::kCorruption) << refused.message();
    EXPECT_NE(refused.message().find("holds no entry for record " + std::to_string(recno)), std::string::npos)
        << refused.message();
    EXPECT_NE(refused.message().find("nothing was written"), std::string::npos) << refused.message();
    EXPECT_EQ(ReadFile(path), table_before);
    EXPECT_EQ(ReadFile(ntx), index_before);
    EXPECT_EQ(t->FieldGet(1).text, "N" + std::to_string(999 + recno) + "   ");
  }
}

}  // namespace
}  // namespace quillon
