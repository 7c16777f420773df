// Where the table's locks live: the traditional byte-range scheme of
// NTX-indexed dBase tables, so that other programs using the same
// convention see our locks and we see theirs. The bytes lie beyond any real
// data (tables stay below one billion bytes), so locks never stop reading.
#pragma once

#include <cstdint>

namespace quillon::lock_scheme {

inline constexpr uint64_t kBase = 1'000'000'000;
// The header / append lock.
inline constexpr uint64_t kHeaderOffset = kBase;
inline constexpr uint64_t kHeaderLength = 1;
// The whole-table lock covers every record byte but not the header byte.
inline constexpr uint64_t kFileOffset = kBase + 1;
inline constexpr uint64_t kFileLength = 1'000'000'000;
inline constexpr uint64_t RecordOffset(uint32_t recno) { return kBase + recno; }
// Record numbers must stay below this for their lock bytes to be distinct.
inline constexpr uint32_t kMaxRecordNumber = 999'999'999;
// Table files may not reach into the lock region.
inline constexpr uint64_t kMaxTableBytes = kBase;

// Our own marker of an open table, beyond the ranges above and those of the
// other xBase schemes: every open holds a read lock on it, an exclusive open
// a write lock. Only this program looks at it.
inline constexpr uint64_t kOpenMarkerOffset = 2'000'000'100;

}  // namespace quillon::lock_scheme
