// SequenceOrder: a controlling order over a fixed sequence of record
// numbers, for tests of what the engine does through an order. It logs the
// change hooks ("before 3 JONES     " from BeforeChange, "after 3 ZED       "
// from PrepareChange: record number and field 1); an appended record joins
// the end of the sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon::testing {

class SequenceOrder : public RecordOrder {
 public:
  explicit SequenceOrder(std::vector<uint32_t> sequence, std::string key_text = "NAME")
      : sequence_(std::move(sequence)), key_text_(std::move(key_text)) {}
  std::string KeyText() const override { return key_text_; }
  Step First() override;
  Step Last() override;
  Step Next(uint32_t recno) override;
  Step Prev(uint32_t recno) override;
  Status BeforeChange(Table& table, uint32_t recno) override;
  Status PrepareChange(Table& table, uint32_t recno) override;

  std::vector<std::string> log;

 private:
  std::vector<uint32_t> sequence_;
  std::string key_text_;
};

}  // namespace quillon::testing
