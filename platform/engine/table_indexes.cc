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

std::vector<RecordOrder*> Table::OpenIndexes() const {
  std::vector<RecordOrder*> all;
  if (order_) all.push_back(order_.get());
  for (const std::unique_ptr<RecordOrder>& index : kept_) all.push_back(index.get());
  return all;
}

}  // namespace quillon
