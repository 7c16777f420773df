// The NTX B-tree: bulk build, navigation, maintenance against a model, and
// the external sort that feeds the build.
#include "platform/engine/ntx/ntx_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <set>

#include "platform/engine/ntx/key_sorter.h"
#include "platform/engine/ntx/memory_file.h"
#include "platform/engine/ntx/ntx_builder.h"
#include "support/fake_clock_env.h"
#include "support/file_bytes.h"
#include "support/forwarding_env.h"
#include "support/ntx_trees.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon::ntx {
namespace {

using testing::BuildTreeInMemory;
using testing::Entries;
using testing::Key;
using testing::StepAll;
using testing::WalkAll;

// Builds n entries sorted by key, then by record number. Record numbers run 1..n. The key is "K"
// plus i*7919 % distinct, fitted by Key to key_size. Once n exceeds distinct, keys repeat, and
// record numbers tell them apart. For example, with distinct 37, i=1 gives 7919 % 37 = 1, so the
// key is "K1".
Entries Numbered(size_t n, int key_size, int distinct) {
  Entries entries;
  for (size_t i = 0; i < n; ++i)
    entries.emplace_back(Key("K" + std::to_string(i * 7919 % distinct), key_size),
                         static_cast<uint32_t>(i + 1));
  // The tests compare results with == against this vector, so it must already be in the order that
  // walks and steps return.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Each page capacity is crossed with counts from 0 upward. Every tree must verify, report n
// entries, and give back exactly the input through WalkAll, StepAll and StepAll with true.
TEST(NtxBuild, EveryCountMakesAValidBalancedTree) {
  for (int max_keys : {2, 4, 6}) {
    for (size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 24, 25, 26, 100, 1000, 1201}) {
      SCOPED_TRACE("max " + std::to_string(max_keys) + " entries " + std::to_string(n));
      Entries entries = Numbered(n, 5, 37);
      auto tree = BuildTreeInMemory(entries, 5, max_keys);
      ASSERT_TRUE(tree);
      Result<VerifyReport> report = tree->Verify(true);
      ASSERT_TRUE(report.ok()) << report.status().message();
      EXPECT_EQ(report->entries, n);
      EXPECT_EQ(WalkAll(*tree), entries);
      EXPECT_EQ(StepAll(*tree), entries);
      EXPECT_EQ(StepAll(*tree, true), entries);
    }
  }
}

// BuildTree is told to expect 11 entries, but the source runs dry after 10. The build has to fail
// instead of writing a short tree.
TEST(NtxBuild, BuildRefusesAMiscountedSource) {
  Entries entries = Numbered(10, 4, 10);
  MemoryFile file;
  size_t next = 0;
  Status s = BuildTree(file, NtxHeader::ForNewIndex(4, 0, "K", "", false, 4), 11,
                       [&](std::string& key, uint32_t& recno) -> Result<bool> {
                         // Returning false tells the builder that the source is exhausted.
                         if (next == entries.size()) return false;
                         key = entries[next].first;
                         recno = entries[next++].second;
                         return true;
                       });
  EXPECT_FALSE(s.ok());
}

// Keys here are K0..K49, 10 record numbers each. "A" lands on the first entry. "Z" and "K99" sort
// past "K49", so the cursor must come back invalid.
TEST(NtxNavigation, SeekFindsTheLowerBoundAlsoForPartialKeys) {
  Entries entries = Numbered(500, 6, 50);
  auto tree = BuildTreeInMemory(entries, 6, 4);
  NtxCursor cursor;
  for (std::string probe : {"K1", "K25", "K25   ", "K99", "A", "Z", "K3"}) {
    ASSERT_TRUE(tree->Seek(cursor, probe).ok());
    // The expected hit is the first entry whose leading probe.size() characters compare >= the
    // probe. This is the lower bound a partial key gives.
    auto expected = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return e.first.compare(0, probe.size(), probe) >= 0; });
    if (expected == entries.end()) {
      EXPECT_FALSE(cursor.valid) << probe;
    } else {
      ASSERT_TRUE(cursor.valid) << probe;
      EXPECT_EQ(cursor.entry.key, expected->first) << probe;
      EXPECT_EQ(cursor.entry.recno, expected->second) << probe;
    }
  }
  // Exact entries, including ones that sit in branch pages.
  for (size_t i = 0; i < entries.size(); i += 13) {
    // Find matches key and record number together, so it lands on that exact duplicate.
    ASSERT_TRUE(tree->Find(cursor, entries[i].first, entries[i].second).ok());
    ASSERT_TRUE(cursor.valid);
    EXPECT_EQ(cursor.entry.recno, entries[i].second);
  }
  // The key "K1" exists but record 99999 does not, and Find must not settle on a neighbour.
  ASSERT_TRUE(tree->Find(cursor, Key("K1", 6), 99999).ok());
  EXPECT_FALSE(cursor.valid);
}

TEST(NtxNavigation, TopBottomAndSkipReadALogarithmicNumberOfPages) {
  // 60000 distinct 10-byte keys. With the page size BuildBytes picks for 0, this gives a tree
  // three levels deep.
  Entries entries = Numbered(60000, 10, 60000);
  std::string bytes = testing::BuildBytes(entries, 10, 0);
  // Each call opens a new handle over the same bytes, so page_reads starts again from an empty
  // cache.
  auto open = [&] {
    auto tree = NtxTree::Open(std::make_unique<MemoryFile>(bytes), "big.ntx");
    EXPECT_TRUE(tree.ok());
    return std::move(*tree);
  };
  auto tree = open();
  Result<VerifyReport> report = tree->Verify(true);
  ASSERT_TRUE(report.ok()) << report.status().message();
  const uint64_t depth = report->depth;
  EXPECT_EQ(depth, 3u);

  tree = open();
  NtxCursor cursor;
  ASSERT_TRUE(tree->Last(cursor).ok());
  EXPECT_EQ(cursor.entry, (NtxEntry{entries.back().first, entries.back().second}));
  // Reaching the last entry reads one page per level: 3 reads.
  EXPECT_EQ(tree->page_reads(), depth);
  ASSERT_TRUE(tree->First(cursor).ok());
  EXPECT_EQ(cursor.entry.recno, entries.front().second);
  // The count is cumulative. Going down to the first entry adds at most another depth, so the
  // limit is 6.
  EXPECT_LE(tree->page_reads(), 2 * depth);
  // A thousand single steps from the top touch a few dozen pages, not one per entry.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tree->Next(cursor).ok());
  EXPECT_EQ(cursor.entry.recno, entries[1000].second);
  // The bound is 6 + 1000/16 + 6 = 74 pages for 1000 steps. Stepping must reuse the pages it
  // already holds.
  EXPECT_LT(tree->page_reads(), 2 * depth + 1000 / 16 + 2 * depth);
  // One seek in the middle, from a fresh cache.
  tree = open();
  ASSERT_TRUE(tree->Find(cursor, entries[34567].first, entries[34567].second).ok());
  ASSERT_TRUE(cursor.valid);
  // A single exact Find from cold reads no more than one page per level.
  EXPECT_LE(tree->page_reads(), depth);
}

// Random inserts and erases mirrored in a std::set; the tree is verified
// after every change and compared with the model in full.
void RunModel(uint32_t seed, int max_keys, int steps, int key_space) {
  // The seed is printed so a failing run can be replayed.
  std::cout << "model seed " << seed << " max " << max_keys << "\n";
  SCOPED_TRACE("seed " + std::to_string(seed) + " max " + std::to_string(max_keys));
  std::mt19937 random(seed);
  std::set<std::pair<std::string, uint32_t>> model;
  // The tree starts empty with 3-byte keys. Inserts then grow it from nothing.
  auto tree = BuildTreeInMemory({}, 3, max_keys);
  ASSERT_TRUE(tree);
  uint32_t next_recno = 1;
  for (int step = 0; step < steps; ++step) {
    // Inserts win 65% of the time in the first half and 35% in the second, so the tree grows and
    // then shrinks. An empty model forces an insert, because there is nothing to erase.
    bool insert = model.empty() || random() % 100 < (step < steps / 2 ? 65 : 35);
    if (insert) {
      // A small key space makes duplicate keys common. Record numbers never repeat, so each model
      // pair is distinct.
      std::string key = Key(std::to_string(random() % key_space), 3);
      uint32_t recno = next_recno++;
      ASSERT_TRUE(tree->Insert(key, recno).ok());
      model.emplace(key, recno);
    } else {
      // The victim is picked uniformly from entries that exist, so Erase must report true.
      auto it = model.begin();
      std::advance(it, random() % model.size());
      Result<bool> erased = tree->Erase(it->first, it->second);
      ASSERT_TRUE(erased.ok()) << erased.status().message();
      ASSERT_TRUE(*erased);
      model.erase(it);
    }
    Result<VerifyReport> report = tree->Verify(true);
    ASSERT_TRUE(report.ok()) << "step " << step << ": " << report.status().message();
    ASSERT_EQ(report->entries, model.size()) << "step " << step;
    // Full comparisons run every 16 steps and on the last step. Every 32nd step uses StepAll with
    // true.
    if (step % 16 == 0 || step == steps - 1) {
      Entries expected(model.begin(), model.end());
      ASSERT_EQ(WalkAll(*tree), expected) << "step " << step;
      ASSERT_EQ(StepAll(*tree, step % 32 == 0), expected) << "step " << step;
    }
  }
  // Erasing an entry that is not there changes nothing.
  Result<bool> missing = tree->Erase(Key("zz", 3), 1);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(*missing);
}

TEST(NtxMaintenance, RandomChangesKeepAValidTreeThatMatchesTheModel) {
  // Each run takes its own seed, page capacity and key space. The spaces range from 20 keys, dense
  // with duplicates, to 200.
  const uint32_t seed = quillon::testing::TestSeed();
  RunModel(seed, 2, 700, 40);
  RunModel(seed + 1, 4, 1200, 200);
  RunModel(seed + 2, 6, 700, 20);
}

TEST(NtxMaintenance, ChangesToABuiltTreeAndTheCounter) {
  Entries entries = Numbered(300, 3, 40);
  auto tree = BuildTreeInMemory(entries, 3, 4);
  // The counter is read before any change so the expected total can be computed.
  uint16_t counter = tree->header().counter;
  std::set<std::pair<std::string, uint32_t>> model(entries.begin(), entries.end());
  // Erase every third entry (many sit in branch pages), then add new ones.
  for (size_t i = 0; i < entries.size(); i += 3) {
    Result<bool> erased = tree->Erase(entries[i].first, entries[i].second);
    ASSERT_TRUE(erased.ok() && *erased);
    model.erase(entries[i]);
    ASSERT_TRUE(tree->Verify(true).ok());
  }
  for (uint32_t r = 1000; r < 1100; ++r) {
    std::string key = Key(std::to_string(r % 17), 3);
    ASSERT_TRUE(tree->Insert(key, r).ok());
    model.emplace(key, r);
  }
  ASSERT_TRUE(tree->Verify(true).ok());
  EXPECT_EQ(WalkAll(*tree), Entries(model.begin(), model.end()));
  // i = 0, 3, …, 297 gives 100 erases, and the insert loop adds 100 more. Each change raises the
  // counter by one, and the cast lets the 16-bit value wrap.
  EXPECT_EQ(tree->header().counter, static_cast<uint16_t>(counter + 100 + 100));
}

TEST(NtxMaintenance, ChangeMovesAnEntryAndUniqueHidesDuplicates) {
  MemoryFile* file = nullptr;
  // The raw pointer keeps access to the bytes after ownership moves into the tree. The final true
  // makes a unique index, which the next assertion checks.
  auto owned = std::make_unique<MemoryFile>(testing::BuildBytes({{"AA", 1}, {"BB", 2}}, 2, 4, true));
  file = owned.get();
  auto opened = NtxTree::Open(std::move(owned), "u.ntx");
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  auto tree = std::move(*opened);
  ASSERT_TRUE(tree->header().unique);
  // Record 3 with key AA stays out of a unique index.
  ASSERT_TRUE(tree->Change(std::nullopt, NtxEntry{"AA", 3}).ok());
  EXPECT_EQ(WalkAll(*tree), (Entries{{"AA", 1}, {"BB", 2}}));
  // Record 2 moves from BB to CC.
  ASSERT_TRUE(tree->Change(NtxEntry{"BB", 2}, NtxEntry{"CC", 2}).ok());
  EXPECT_EQ(WalkAll(*tree), (Entries{{"AA", 1}, {"CC", 2}}));
  // Another handle on the same bytes sees the change through the counter.
  auto reopened = NtxTree::Open(std::make_unique<MemoryFile>(file->bytes()), "u.ntx");
  ASSERT_TRUE(reopened.ok()) << reopened.status().message();
  auto other = std::move(*reopened);
  EXPECT_EQ(WalkAll(*other), (Entries{{"AA", 1}, {"CC", 2}}));
}

TEST(NtxMaintenance, ACursorFollowsChangesMadeBehindIt) {
  Entries entries = Numbered(100, 3, 100);
  auto tree = BuildTreeInMemory(entries, 3, 4);
  NtxCursor cursor;
  // The cursor sits on entries[50] before that entry is erased under it.
  ASSERT_TRUE(tree->Find(cursor, entries[50].first, entries[50].second).ok());
  // The entry under the cursor goes away: the next step lands after it.
  ASSERT_TRUE(*tree->Erase(entries[50].first, entries[50].second));
  ASSERT_TRUE(tree->Next(cursor).ok());
  EXPECT_EQ(cursor.entry.recno, entries[51].second);
  // "000" sorts before every "K…" key, so this insert lands ahead of the cursor. Prev must still
  // reach entries[49].
  ASSERT_TRUE(tree->Insert(Key("000", 3), 999).ok());
  ASSERT_TRUE(tree->Prev(cursor).ok());
  EXPECT_EQ(cursor.entry.recno, entries[49].second);
}

TEST(NtxMaintenance, AChangeWaitsForTheIndexLockByTheClockThenGivesUp) {
  // A real file on disk lets two separate handles contend for its lock.
  std::string path = quillon::testing::ScratchDir() + "/w.ntx";
  quillon::testing::WriteFile(path, testing::BuildBytes({{"AA", 1}, {"BB", 2}}, 2, 4));
  auto open = [&](Env* env) -> std::unique_ptr<NtxTree> {
    auto file = Env::Default()->Open(path, true);
    EXPECT_TRUE(file.ok()) << file.status().message();
    if (!file.ok()) return nullptr;
    auto tree = NtxTree::Open(std::move(*file), path, env);
    EXPECT_TRUE(tree.ok()) << tree.status().message();
    return tree.ok() ? std::move(*tree) : nullptr;
  };
  auto holder = open(Env::Default());
  quillon::testing::FakeClockEnv clock;
  // The waiter's pauses go through FakeClockEnv. No real time passes, and the clock counts pauses
  // and the total time waited.
  auto waiter = open(&clock);
  ASSERT_TRUE(holder && waiter);
  waiter->set_lock_wait_ms(50);
  ASSERT_TRUE(holder->Hold().ok());
  Status refused = waiter->Insert("CC", 3);
  EXPECT_EQ(refused.code(), Status::Code::kLocked) << refused.message();
  // It tried again in short pauses until the wait was used up, not beyond.
  EXPECT_GT(clock.pauses, 1);
  EXPECT_GE(clock.waited, std::chrono::milliseconds(50));
  // Waiting at least 50 ms but under 60 ms shows the retries stop once the wait is used up.
  EXPECT_LT(clock.waited, std::chrono::milliseconds(60));
  EXPECT_EQ(WalkAll(*waiter), (Entries{{"AA", 1}, {"BB", 2}}));
  // Once the lock is free the change goes through without a pause.
  holder->Release();
  // The pause count is reset so the next check covers only the second insert.
  clock.pauses = 0;
  ASSERT_TRUE(waiter->Insert("CC", 3).ok());
  EXPECT_EQ(clock.pauses, 0);
  // The holder's handle sees the waiter's insert.
  EXPECT_EQ(WalkAll(*holder), (Entries{{"AA", 1}, {"BB", 2}, {"CC", 3}}));
}

TEST(NtxSorter, SortsWithinTheBudgetThroughRunFiles) {
  std::mt19937 random(quillon::testing::TestSeed(7));
  for (bool unique : {false, true}) {
    // A budget of 1<<30 keeps everything in memory. A budget of 4096 forces spills, so more than
    // 10 run files must appear.
    for (size_t budget : {size_t{1} << 30, size_t{4096}}) {
      KeySorter sorter(5, unique, quillon::testing::ScratchDir(), budget);
      Entries input;
      for (uint32_t r = 1; r <= 5000; ++r) {
        // 5000 records over 700 keys give heavy duplication, which tests the unique mode.
        std::string key = Key(std::to_string(random() % 700), 5);
        input.emplace_back(key, r);
        ASSERT_TRUE(sorter.Add(key, r).ok());
      }
      ASSERT_TRUE(sorter.Finish().ok());
      if (budget < 10000) {
        EXPECT_GT(sorter.run_files(), 10u);
      }
      std::sort(input.begin(), input.end());
      Entries expected;
      for (const auto& e : input) {
        // In unique mode, the expected output keeps the first entry per key after sorting. Records
        // were added in ascending order, so that is the lowest record number.
        if (!unique || expected.empty() || expected.back().first != e.first) expected.push_back(e);
      }
      Entries got;
      std::string key;
      uint32_t recno;
      for (;;) {
        Result<bool> more = sorter.Next(key, recno);
        ASSERT_TRUE(more.ok());
        if (!*more) break;
        got.emplace_back(key, recno);
      }
      // count() must agree with what Next actually delivered.
      EXPECT_EQ(sorter.count(), expected.size());
      EXPECT_EQ(got, expected);
    }
  }
}

}  // namespace
}  // namespace quillon::ntx
