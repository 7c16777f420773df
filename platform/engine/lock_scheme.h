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

// ---- The schemes of later versions -------------------------------------------
//
// Tables of later versions are locked in our own scheme above (so that
// other stations of this program, and the NTX-era programs, see us) and,
// at the same time, in every scheme the programs of that version are
// documented to use, so that a program using any of them sees our locks and
// we see its own. Where the sources disagree (the FoxPro family), every
// candidate is taken: locks beyond the data stop nobody from reading, and
// a byte more locked costs nothing, while a scheme left out would let two
// programs write one record at once.
//
//   dBase IV and later dBASE engines (one source):
//     record k      4,026,531,838 - k (0xEFFFFFFE - k), length 1
//     header        4,026,531,838; append 4,026,531,839; both taken as the
//                   header lock, which serialises appends and memo writes
//     whole file    3,026,531,838, length 1,000,000,000 (its record bytes)
//   FoxPro 2 and Visual FoxPro (three candidates, one source each):
//     with a .cdx   record k at 0x7FFFFFFE - k, length 1; header 0x7FFFFFFE;
//                   whole file 0x77FFFFFF, length 0x07FFFFFF
//     without .cdx  record at 0x40000000 + the record's byte offset, length 1
//     early         record at 0x7FFFFFFF + the record's byte offset, length
//                   the record length
//     The last two name no whole-file range; ours covers all their record
//     bytes (0x40000000 + 1 GB, 0x7FFFFFFF + 1 GB), which is what such a
//     lock means.
#include <vector>

#include "platform/engine/table_version.h"

namespace quillon::lock_scheme {

struct Range {
  uint64_t offset = 0;
  uint64_t length = 1;
  bool operator==(const Range&) const = default;
};

// The ranges beyond our own that lock record `recno` (at byte
// `record_offset` of the file, `record_length` long) in tables of `version`.
std::vector<Range> VersionRecordRanges(TableVersion version, uint32_t recno, uint64_t record_offset,
                                       uint32_t record_length);
// The same for the header (append) lock and the whole-file lock.
std::vector<Range> VersionHeaderRanges(TableVersion version);
std::vector<Range> VersionFileRanges(TableVersion version);

}  // namespace quillon::lock_scheme
