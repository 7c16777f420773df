// An order that hands out its records only one step at a time: the inner
// order's moves and changes, without its runs, so that a pass or a scan
// through it takes the one-record-at-a-time path, against which the
// batched path is checked.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/engine/record_order.h"

namespace quillon::testing {

class SteppingOrder final : public RecordOrder {
 public:
  explicit SteppingOrder(std::unique_ptr<RecordOrder> inner) : inner_(std::move(inner)) {}

  std::string KeyText() const override { return inner_->KeyText(); }
  Step First() override { return inner_->First(); }
  Step Last() override { return inner_->Last(); }
  Step Next(uint32_t recno) override { return inner_->Next(recno); }
  Step Prev(uint32_t recno) override { return inner_->Prev(recno); }
  Status BeforeChange(Table& table, uint32_t recno) override { return inner_->BeforeChange(table, recno); }
  Status PrepareChange(Table& table, uint32_t recno) override { return inner_->PrepareChange(table, recno); }
  Status WriteChange() override { return inner_->WriteChange(); }
  Status PublishChange() override { return inner_->PublishChange(); }
  Status WithdrawChange() override { return inner_->WithdrawChange(); }
  void EndChange() override { inner_->EndChange(); }

 private:
  std::unique_ptr<RecordOrder> inner_;
};

}  // namespace quillon::testing
