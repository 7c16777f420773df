// Helpers shared by the NTX tests: building a tree in memory from entries.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/ntx/ntx_format.h"
#include "platform/engine/ntx/ntx_tree.h"

namespace quillon::ntx::testing {

using Entries = std::vector<std::pair<std::string, uint32_t>>;

// The bytes of an index over `entries` (sorted here), built bottom-up.
std::string BuildBytes(Entries entries, int key_size, int max_keys, bool unique = false);

// An open tree over those bytes.
std::unique_ptr<NtxTree> BuildTreeInMemory(const Entries& entries, int key_size, int max_keys);

// Every entry in key order, by a full walk.
Entries WalkAll(NtxTree& tree);
// Every entry in key order, by cursor steps forward or backward (the
// backward list is returned in key order too).
Entries StepAll(NtxTree& tree, bool backward = false);

// A key of `size` bytes: `text` padded with blanks.
std::string Key(const std::string& text, int size);

}  // namespace quillon::ntx::testing
