// DbfBuilder: writes small dBase III tables (and their .dbt memo files) byte
// by byte, independently of the engine's own codecs, so that tests start
// from files laid out exactly as other programs write them; with knobs to
// damage them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  // One record of field texts as stored, each padded with blanks to its
  // field's length (N values too); M values are the memo texts as for Row.
  DbfBuilder& StoredRow(std::vector<std::string> values, bool deleted = false);

  // Knobs for damaged files.
  DbfBuilder& Version(uint8_t version);
  DbfBuilder& HeaderCount(uint32_t count);  // count stored in the header
  DbfBuilder& LanguageDriver(uint8_t ldid);
  DbfBuilder& Date(int year_byte, int month, int day);
  // Pads the last memo of the .dbt to a whole block, as most programs do.
  DbfBuilder& WholeMemoBlocks();

  // The .dbf bytes (0x1A after the last record) and the .dbt bytes (empty
  // when no field is a memo).
  std::string DbfBytes() const;
  std::string DbtBytes() const;
  bool has_memo() const;

  // Writes the .dbf at `dbf_path` and, when a field is a memo, the .dbt
  // beside it (the same name with its last four characters made ".dbt").
  void WriteAs(const std::string& dbf_path) const;
  // Writes dir/name.dbf (and dir/name.dbt); returns the .dbf path.
  std::string WriteTo(const std::string& dir, const std::string& name) const;

 private:
  // The memo's block number, once the text is in the .dbt.
  uint64_t AddMemo(const std::string& text);
  DbfBuilder& AddRecord(std::vector<std::string> values, bool deleted, bool as_stored);

  std::vector<FieldDefinition> fields_;
  std::vector<std::string> records_;
  std::string dbt_;
  uint8_t version_;
  std::optional<uint32_t> header_count_;
  uint8_t ldid_ = 0;
  int year_byte_ = 124, month_ = 1, day_ = 31;
  bool whole_memo_blocks_ = false;
};

// A record of field texts as stored (see DbfBuilder::StoredRow).
struct TestRecord {
  std::vector<std::string> values;
  bool deleted = false;
};

// Writes the table at `path` (and its .dbt beside it) with the records'
// stored texts and every memo in whole blocks.
void WriteTestTable(const std::string& path, const std::vector<FieldDefinition>& fields,
                    const std::vector<TestRecord>& records);

// The structure of the worked example used throughout the tests:
// NAME C(10), AMOUNT N(8,2), PAID L, DUE D, NOTES M.
std::vector<FieldDefinition> SampleFields();

// dir/people.dbf (+ .dbt) with SampleFields and five records: SMITH (memo
// "Paid by cheque"), ADAMS (deleted, -3.00), JONES (blank number and
// logical, date 00000000), BROWN (1234.5, 'y', memo "second memo"), WHITE
// ('?' logical, 2000-02-29).
std::string WritePeopleTable(const std::string& dir);

}  // namespace quillon::testing
