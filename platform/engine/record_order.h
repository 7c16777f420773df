// RecordOrder: an order over the records of a table (an NTX index). The
// table moves through its controlling order for go top, go bottom and skip,
// and tells every open order (the controlling one and those kept beside it)
// about every change of a record so that each stays true.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/status.h"

namespace quillon {

class Table;

class RecordOrder {
 public:
  virtual ~RecordOrder() = default;

  // Key expression text, as stored in the index.
  virtual std::string KeyText() const = 0;

  // A move gives a record number, nothing when there is none that way, or
  // the status of a damaged (kCorruption) or unreadable (kIOError) index.
  using Step = Result<std::optional<uint32_t>>;

  // Record numbers in key order.
  virtual Step First() = 0;
  virtual Step Last() = 0;
  // The record after / before `recno` in key order. `recno` is the table's
  // current record: the order evaluates its key on it to find its place.
  virtual Step Next(uint32_t recno) = 0;
  virtual Step Prev(uint32_t recno) = 0;

  // Called by the table around every write of a record (field write, append)
  // while the current record is `recno`: before, with the old field values
  // still readable; after, with the new ones. For an append, `recno` is the
  // new record's number: before, the table stands at the end position (blank
  // fields, RecCount() not yet counting it, so there is no old key); after,
  // on the new blank record. The deletion mark is no part of a key, so
  // Delete and Recall do not call these. When the write itself fails,
  // AfterChange is still called, with the old values back in place.
  virtual Status BeforeChange(Table& table, uint32_t recno) = 0;
  virtual Status AfterChange(Table& table, uint32_t recno) = 0;
};

}  // namespace quillon
