// The open indexes of a table: the controlling order and those kept beside
// it, all told about every record write so that each stays true.
#include <algorithm>

#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {

void Table::AddIndex(std::unique_ptr<RecordOrder> index) {
  if (index) kept_.push_back(std::move(index));
}

void Table::DropIndexes(const std::function<bool(const RecordOrder&)>& drop) {
  std::erase_if(kept_, [&](const std::unique_ptr<RecordOrder>& index) { return drop(*index); });
}

Status Table::IndexesBeforeChange(uint32_t recno) {
  std::vector<RecordOrder*> asked;
  auto ask = [&](RecordOrder* index) -> Status {
    Status s = index->BeforeChange(*this, recno);
    if (s.ok()) {
      asked.push_back(index);
      return s;
    }
    // The record is not written: the indexes already asked find it as it
    // was, change nothing and let their locks go.
    for (RecordOrder* earlier : asked) s = WithUndo(s, earlier->AfterChange(*this, recno));
    return s;
  };
  if (order_) {
    if (Status s = ask(order_.get()); !s.ok()) return s;
  }
  for (const std::unique_ptr<RecordOrder>& index : kept_) {
    if (Status s = ask(index.get()); !s.ok()) return s;
  }
  return Status::Ok();
}

Status Table::IndexesAfterChange(uint32_t recno) {
  Status first;
  auto tell = [&](RecordOrder& index) {
    Status s = index.AfterChange(*this, recno);
    if (first.ok() && !s.ok()) first = s;
  };
  if (order_) tell(*order_);
  for (const std::unique_ptr<RecordOrder>& index : kept_) tell(*index);
  return first;
}

}  // namespace quillon
