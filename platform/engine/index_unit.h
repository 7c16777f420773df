// IndexUnit: the open indexes of a table through the stages of one record
// change (RecordOrder's BeforeChange ... EndChange), so that the table can
// write a record and every index as one unit and back out of all of them
// when any part fails. Every index begun is ended when the unit goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/record_order.h"

namespace quillon {

class Table;

class IndexUnit {
 public:
  explicit IndexUnit(std::vector<RecordOrder*> indexes) : indexes_(std::move(indexes)) {}
  ~IndexUnit();
  IndexUnit(const IndexUnit&) = delete;
  IndexUnit& operator=(const IndexUnit&) = delete;

  bool empty() const { return indexes_.empty(); }

  // Each stage goes through the indexes in turn and stops at the first
  // failure, which it gives, about the file of the index that failed.
  Status Before(Table& table, uint32_t recno);
  Status Prepare(Table& table, uint32_t recno);
  Status Write();
  Status Publish();
  // Undoes every published change; the first failure.
  Status Withdraw();

 private:
  std::vector<RecordOrder*> indexes_;
  size_t begun_ = 0;      // indexes whose BeforeChange succeeded
  size_t published_ = 0;  // indexes whose PublishChange succeeded
};

// `cause` of a failed unit with what became of the change: nothing was
// written when `undo` is ok, else that the old values could not all be put
// back. The code stays the cause's.
Status UnitFailure(const Status& cause, const Status& undo);

}  // namespace quillon
