// Bottom-up bulk build of an NTX file from entries in (key, record) order:
// every page is written once, leaves and branches filled evenly between
// half and max keys, the header last.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/ntx/ntx_format.h"

namespace quillon::ntx {

// Yields the next entry (key of exactly key_size bytes) or false at the end.
using EntrySource = std::function<Result<bool>(std::string& key, uint32_t& recno)>;

// Writes a whole index of `entry_count` entries into `out` (an empty file),
// with `header` (its root and counter are set here). The source must yield
// exactly `entry_count` entries in ascending order.
Status BuildTree(File& out, NtxHeader header, uint64_t entry_count, const EntrySource& next);

}  // namespace quillon::ntx
