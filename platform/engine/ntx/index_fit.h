// Whether an existing index file belongs to the open table, checked before
// the table keeps it true: a file of another table or another key, or one
// with damaged pages, would otherwise be "kept true" into a worse state and
// steer the browse through the wrong records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/engine/table.h"

namespace quillon {

// Ok when `index` fits `table`:
// - its key, evaluated on the first record (or the blank end position),
//   gives keys of the size (and a number the decimals) the file holds;
// - its tree is sound (every page in bounds, keys in byte order, one depth
//   for all leaves), read under the index lock so that no other station's
//   change is seen half done;
// - every entry names a record of the table; a plain index (no FOR
//   condition, not unique) holds one entry per record;
// - a spread of about 33 entries over the whole tree are the keys their
//   records give.
// The tree is read once. Otherwise kInvalidArgument (does not fit),
// kCorruption (damaged pages) or kLocked (another station holds the index
// lock), each naming the file. Moves the record pointer; reads only; holds
// no more than a bit per index page and the samples.
Status CheckIndexFits(Table& table, NtxOrder& index);

// The same checks in two parts, so that a large index can be shown at once
// and checked while the user reads: Begin checks what the first screen
// needs (the key's shape, and the spread of entries, taken from the top
// of the tree), then each Step reads a bounded part of the tree under the
// index lock (entry count and record numbers are checked once the whole
// tree is read). A tree another station changes between two steps is read
// again from its start.
class IndexFitCheck final : public PendingCheck {
 public:
  // Moves the record pointer.
  static Result<std::unique_ptr<IndexFitCheck>> Begin(Table& table, NtxOrder& index);
  // Reads at most `pages` more pages of the tree (at least one); true once
  // all of it is checked. Never moves the record pointer. The faults are
  // those of CheckIndexFits.
  Result<bool> Step(uint64_t pages) override;

 private:
  IndexFitCheck(Table& table, NtxOrder& index);
  // Starts counting a reading of the tree from its first entry and reads
  // the mark of a write cut short (under the step's index lock).
  void BeginWalk();
  // Once every page was read: the counts, and the record of a write cut
  // short against its entries (the mark then goes). Keeps the record
  // pointer where it was.
  Status CheckWholeTree();

  Table& table_;
  NtxOrder& index_;
  ntx::TreeCheck check_;
  uint64_t entries_ = 0;
  uint32_t highest_recno_ = 0;
  uint32_t counted_restarts_ = 0;
  bool walk_begun_ = false;
  // The record of a write cut short (0: none) and its entries met so far.
  uint32_t watched_ = 0;
  std::vector<ntx::NtxEntry> watched_entries_;
  Status mark_status_;
};

}  // namespace quillon
