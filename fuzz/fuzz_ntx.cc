// Opens, checks, walks, seeks in and changes an NTX index made of arbitrary
// bytes. A damaged or foreign index must give statuses, never a crash or a
// hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/ntx/memory_file.h"
#include "platform/engine/ntx/ntx_tree.h"

using quillon::ntx::MemoryFile;
using quillon::ntx::NtxCursor;
using quillon::ntx::NtxEntry;
using quillon::ntx::NtxTree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto opened = NtxTree::Open(std::make_unique<MemoryFile>(bytes), "fuzz.ntx");
  if (!opened.ok()) return 0;
  NtxTree& tree = **opened;
  tree.set_lock_wait_ms(0);
  (void)tree.Verify(false);
  (void)tree.Verify(true);
  uint64_t walked = 0;
  (void)tree.Walk([&](std::string_view, uint32_t) { ++walked; });

  NtxCursor cursor;
  int steps = 0;
  for (auto s = tree.First(cursor); s.ok() && cursor.valid && steps < 2000; ++steps) s = tree.Next(cursor);
  steps = 0;
  for (auto s = tree.Last(cursor); s.ok() && cursor.valid && steps < 2000; ++steps) s = tree.Prev(cursor);

  // A probe key from the tail of the input.
  size_t key_size = tree.header().key_size;
  std::string probe = bytes.substr(bytes.size() > key_size ? bytes.size() - key_size : 0);
  probe.resize(key_size, ' ');
  (void)tree.Seek(cursor, probe.substr(0, key_size / 2 + 1), 0);
  (void)tree.Find(cursor, probe, 3);

  // Changes on a damaged file must fail cleanly or leave a readable file.
  (void)tree.Insert(probe, 3);
  (void)tree.Change(NtxEntry{probe, 3}, NtxEntry{std::string(key_size, 'A'), 9});
  if (cursor.valid) (void)tree.Erase(cursor.entry.key, cursor.entry.recno);
  (void)tree.Verify(false);
  return 0;
}
