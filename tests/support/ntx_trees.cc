/*
 * Builds NTX index bytes in a MemoryFile from (key, recno) pairs by feeding them, sorted, to
 * BuildTree. It opens an NtxTree over those bytes and reads the entries back, either by a full
 * Walk or by cursor steps in either direction. Tests can then compare both reads with the input.
 */
#include "support/ntx_trees.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/ntx/memory_file.h"
#include "platform/engine/ntx/ntx_builder.h"

namespace quillon::ntx::testing {

// Cuts then pads: Key("AB", 4) is "AB  " and Key("ABCDE", 3) is "ABC".
std::string Key(const std::string& text, int size) {
  std::string key = text.substr(0, size);
  key.resize(size, ' ');
  return key;
}

std::string BuildBytes(Entries entries, int key_size, int max_keys, bool unique) {
  // The pairs sort by key and then by record number, and BuildTree receives them in that order.
  std::sort(entries.begin(), entries.end());
  MemoryFile file;
  NtxHeader header = NtxHeader::ForNewIndex(key_size, 0, "KEY", "", unique, max_keys);
  size_t next = 0;
  // The callback hands out the next entry on each call and returns false once all entries.size()
  // of them are given.
  Status s = BuildTree(file, header, entries.size(), [&](std::string& key, uint32_t& recno) -> Result<bool> {
    if (next == entries.size()) return false;
    key = entries[next].first;
    recno = entries[next].second;
    ++next;
    return true;
  });
  EXPECT_TRUE(s.ok()) << s.message();
  return file.bytes();
}

std::unique_ptr<NtxTree> BuildTreeInMemory(const Entries& entries, int key_size, int max_keys) {
  auto file = std::make_unique<MemoryFile>(BuildBytes(entries, key_size, max_keys));
  Result<std::unique_ptr<NtxTree>> tree = NtxTree::Open(std::move(file), "test.ntx");
  EXPECT_TRUE(tree.ok()) << tree.status().message();
  // A tree that failed to open gives null after the failure is recorded.
  return tree.ok() ? std::move(*tree) : nullptr;
}

Entries WalkAll(NtxTree& tree) {
  Entries out;
  Status s =
      tree.Walk([&](std::string_view key, uint32_t recno) { out.emplace_back(std::string(key), recno); });
  EXPECT_TRUE(s.ok()) << s.message();
  return out;
}

Entries StepAll(NtxTree& tree, bool backward) {
  Entries out;
  NtxCursor cursor;
  Status s = backward ? tree.Last(cursor) : tree.First(cursor);
  while (s.ok() && cursor.valid) {
    out.emplace_back(cursor.entry.key, cursor.entry.recno);
    s = backward ? tree.Prev(cursor) : tree.Next(cursor);
  }
  EXPECT_TRUE(s.ok()) << s.message();
  // Backward steps collect entries from last to first, so reversing puts them in key order.
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace quillon::ntx::testing
