// Whether an existing index file belongs to the open table, checked before
// the table keeps it true: a file of another table or another key, or one
// with damaged pages, would otherwise be "kept true" into a worse state and
// steer the browse through the wrong records.
#pragma once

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

}  // namespace quillon
