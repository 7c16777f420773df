// Fuzz target: a sequence of inserts, erases and key changes on an NTX tree
// held against a model (a sorted set of entries). After every step the tree
// must pass the strict Verify, and at the end a walk and cursor steps both
// ways must give exactly the model's entries.
//
// Input: byte 0 chooses the page size (max keys 2..16, even, so that few
// keys split pages and several levels appear), the key size (1..4) and
// whether the index is unique; then 4 bytes per step: the operation, a key
// byte, a second key byte and the record number (1..64). Keys come from a
// small alphabet so that equal keys are common.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/engine/ntx/memory_file.h"
#include "platform/engine/ntx/ntx_builder.h"
#include "platform/engine/ntx/ntx_tree.h"

using quillon::Result;
using quillon::Status;
using quillon::ntx::MemoryFile;
using quillon::ntx::NtxCursor;
using quillon::ntx::NtxEntry;
using quillon::ntx::NtxHeader;
using quillon::ntx::NtxTree;

namespace {

using quillon::fuzzing::Check;
constexpr char kTarget[] = "ntx model";

using Entry = std::pair<std::string, uint32_t>;

std::string MakeKey(uint8_t a, uint8_t b, size_t key_size) {
  std::string key(key_size, ' ');
  key[0] = static_cast<char>('A' + a % 6);
  if (key_size > 1) key[1] = static_cast<char>('a' + b % 3);
  if (key_size > 2 && (b & 0x80)) key[key_size - 1] = '\xE9';
  return key;
}

// In a unique index a key is held by the first record that had it; the
// model keeps one entry per key.
bool HoldsKey(const std::set<Entry>& model, const std::string& key) {
  auto at = model.lower_bound(Entry{key, 0});
  return at != model.end() && at->first == key;
}

void ModelAdd(std::set<Entry>& model, const Entry& entry, bool unique) {
  if (unique && HoldsKey(model, entry.first)) return;
  model.insert(entry);
}

std::vector<Entry> Walked(NtxTree& tree) {
  std::vector<Entry> out;
  Status s =
      tree.Walk([&](std::string_view key, uint32_t recno) { out.emplace_back(std::string(key), recno); });
  Check(kTarget, s.ok(), "walk failed:", s.message());
  return out;
}

std::vector<Entry> Stepped(NtxTree& tree, bool backward) {
  std::vector<Entry> out;
  NtxCursor cursor;
  Status s = backward ? tree.Last(cursor) : tree.First(cursor);
  while (s.ok() && cursor.valid) {
    out.emplace_back(cursor.entry.key, cursor.entry.recno);
    s = backward ? tree.Prev(cursor) : tree.Next(cursor);
  }
  Check(kTarget, s.ok(), "step failed:", s.message());
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int max_keys = 2 + 2 * (data[0] & 7);
  const size_t key_size = 1 + ((data[0] >> 3) & 3);
  const bool unique = (data[0] & 0x20) != 0;

  MemoryFile empty;
  NtxHeader header = NtxHeader::ForNewIndex(static_cast<int>(key_size), 0, "KEY", "", unique, max_keys);
  Status built = quillon::ntx::BuildTree(empty, header, 0,
                                         [](std::string&, uint32_t&) -> Result<bool> { return false; });
  Check(kTarget, built.ok(), "empty build failed:", built.message());
  auto opened = NtxTree::Open(std::make_unique<MemoryFile>(empty.bytes()), "model.ntx");
  Check(kTarget, opened.ok(), "open failed:", opened.ok() ? "" : opened.status().message());
  NtxTree& tree = **opened;
  tree.set_lock_wait_ms(0);

  std::set<Entry> model;
  for (size_t at = 1; at + 4 <= size; at += 4) {
    const uint8_t op = data[at] % 4;
    const std::string key = MakeKey(data[at + 1], data[at + 2], key_size);
    const uint32_t recno = 1 + data[at + 3] % 64;
    switch (op) {
      case 0:
      case 1: {
        Status s = tree.Insert(key, recno);
        Check(kTarget, s.ok(), "insert failed:", s.message());
        ModelAdd(model, {key, recno}, unique);
        break;
      }
      case 2: {
        // Erase an entry the model holds (picked by the key byte) or one it
        // does not: the tree must say which.
        Entry target{key, recno};
        if (!model.empty() && (data[at + 2] & 1))
          target = *std::next(model.begin(), data[at + 1] % model.size());
        Result<bool> erased = tree.Erase(target.first, target.second);
        Check(kTarget, erased.ok(), "erase failed:", erased.ok() ? "" : erased.status().message());
        Check(kTarget, *erased == (model.erase(target) == 1), "erase disagrees with the model");
        break;
      }
      case 3: {
        // A key change: an entry of the model moves to the new key.
        if (model.empty()) break;
        const Entry old = *std::next(model.begin(), data[at + 1] % model.size());
        Status s = tree.Change(NtxEntry{old.first, old.second}, NtxEntry{key, old.second});
        Check(kTarget, s.ok(), "change failed:", s.message());
        model.erase(old);
        ModelAdd(model, {key, old.second}, unique);
        break;
      }
    }
    Result<quillon::ntx::VerifyReport> report = tree.Verify(true);
    Check(kTarget, report.ok(), "verify failed:", report.ok() ? "" : report.status().message());
    Check(kTarget, report->entries == model.size(), "entry count differs from the model");
  }
  const std::vector<Entry> expected(model.begin(), model.end());
  Check(kTarget, Walked(tree) == expected, "walk differs from the model");
  Check(kTarget, Stepped(tree, false) == expected, "forward steps differ from the model");
  Check(kTarget, Stepped(tree, true) == expected, "backward steps differ from the model");
  return 0;
}
