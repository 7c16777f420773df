// RecordOrder: an order over the records of a table (an NTX index). The
// table moves through its controlling order for go top, go bottom and skip,
// and tells every open order (the controlling one and those kept beside it)
// about every change of a record so that each stays true.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/status.h"

namespace quillon {

class Table;

class RecordOrder {
 public:
  virtual ~RecordOrder() = default;

  // Key expression text, as stored in the index.
  virtual std::string KeyText() const = 0;
  // The file the order is kept in, which its failures are about; empty for
  // an order kept only in memory.
  virtual std::string path() const { return {}; }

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

  // The record numbers that Next would give one by one, handed out many at
  // a time, for passes over many records. The run keeps its own place, so
  // the table may move between two batches; what other stations change
  // meanwhile is taken up as Next would.
  class Run {
   public:
    virtual ~Run() = default;
    // Appends up to `max` record numbers to `recnos`, fewer only at the end
    // of the order; a damaged (kCorruption) or unreadable (kIOError) index
    // ends the run with its status.
    virtual Status Take(size_t max, std::vector<uint32_t>& recnos) = 0;
  };
  // The records after `recno` (the table's current record, as for Next).
  // Nothing when this order has no runs: the caller then steps with Next.
  virtual Result<std::unique_ptr<Run>> RunAfter(uint32_t recno) {
    static_cast<void>(recno);
    return std::unique_ptr<Run>();
  }

  // A change of one record (a field write, a deletion mark, an append) and
  // of every open order is one unit: the table calls each order through
  // these stages, and when any of them or the record write fails, it backs
  // out of them all, so that the record and every order stay as they were.
  //
  // BeforeChange: the current record is `recno`, with its old values (an
  // append: the end position, with blank fields and no old key). The order
  // takes its lock and notes the record's old entry; on refusal it holds
  // nothing. PrepareChange: the new values are readable (the record of an
  // append stands at `recno`, blank), though not yet in the file; the order
  // works out its change and refuses when it cannot make it (a damaged
  // index: the old entry is not where it should be). WriteChange puts down
  // what no reader reaches yet; PublishChange makes the change seen in one
  // step; WithdrawChange undoes a published change when a later part of
  // the unit failed. EndChange closes the unit (after success or failure)
  // and lets the lock go. Only BeforeChange and PrepareChange are called
  // with a table to read.
  virtual Status BeforeChange(Table& table, uint32_t recno) = 0;
  virtual Status PrepareChange(Table& table, uint32_t recno) = 0;
  virtual Status WriteChange() { return Status::Ok(); }
  virtual Status PublishChange() { return Status::Ok(); }
  virtual Status WithdrawChange() { return Status::Ok(); }
  virtual void EndChange() {}
};

}  // namespace quillon
