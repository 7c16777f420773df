// DbfBuilder: writes small dBase III tables byte by byte for the engine's
// tests, independently of the engine's own codecs, with knobs to damage
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/record_order.h"
#include "platform/engine/table.h"
#include "support/file_bytes.h"

namespace quillon::testing {

struct FieldDefinition {
  std::string name;
  char type = 'C';
  int length = 10;
  int decimals = 0;
};

class DbfBuilder {
 public:
  explicit DbfBuilder(std::vector<FieldDefinition> fields);

  // One record; values are given as they appear on screen and stored the
  // way dBase does: C left-aligned, N right-aligned, D as YYYYMMDD, L one
  // letter, M the memo text (stored in the .dbt; empty = no memo).
  DbfBuilder& Row(std::vector<std::string> values, bool deleted = false);

  // Knobs for damaged files.
  DbfBuilder& Version(uint8_t version);
  DbfBuilder& HeaderCount(uint32_t count);  // count stored in the header
  DbfBuilder& LanguageDriver(uint8_t ldid);
  DbfBuilder& Date(int year_byte, int month, int day);

  // The .dbf bytes (0x1A after the last record) and the .dbt bytes (empty
  // when no field is a memo).
  std::string DbfBytes() const;
  std::string DbtBytes() const;
  bool has_memo() const;

  // Writes dir/name.dbf (and dir/name.dbt); returns the .dbf path.
  std::string WriteTo(const std::string& dir, const std::string& name) const;

 private:
  std::vector<FieldDefinition> fields_;
  std::vector<std::string> records_;
  std::string dbt_;
  uint8_t version_;
  std::optional<uint32_t> header_count_;
  uint8_t ldid_ = 0;
  int year_byte_ = 124, month_ = 1, day_ = 31;
};

// The structure of the worked example used throughout the tests:
// NAME C(10), AMOUNT N(8,2), PAID L, DUE D, NOTES M.
std::vector<FieldDefinition> SampleFields();

// dir/people.dbf (+ .dbt) with SampleFields and five records: SMITH (memo
// "Paid by cheque"), ADAMS (deleted, -3.00), JONES (blank number and
// logical, date 00000000), BROWN (1234.5, 'y', memo "second memo"), WHITE
// ('?' logical, 2000-02-29).
std::string WritePeopleTable(const std::string& dir);

// A controlling order over a fixed sequence of record numbers, logging the
// change hooks ("before 3 JONES     " from BeforeChange, "after 3 ZED       "
// from PrepareChange: record number and field 1); an appended record joins
// the end of the sequence.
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
