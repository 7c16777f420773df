/*
 * Builds dBase III table and memo images byte by byte for tests, plus a record order over a fixed
 * list of record numbers. DbfBuilder turns each Row into a finished record string at once and
 * appends any memo text to the .dbt image at that moment. DbfBytes assembles the header,
 * descriptors and records only when called, so knobs set after rows still take effect.
 * SequenceOrder finds record numbers by linear search and logs each change hook with field 1's
 * text.
 */
#include <algorithm>

#include "table_builder.h"

namespace quillon::testing {
namespace {

// Writes width bytes of value little-endian from offset at; it assigns rather than appends, so
// bytes must already hold at + width bytes. For example, 0x0201 with width 2 gives 01 02.
void PutLe(std::string& bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::vector<FieldDefinition> SampleFields() {
  return {{"NAME", 'C', 10, 0},
          {"AMOUNT", 'N', 8, 2},
          {"PAID", 'L', 1, 0},
          {"DUE", 'D', 8, 0},
          {"NOTES", 'M', 10, 0}};
}

std::string WritePeopleTable(const std::string& dir) {
  DbfBuilder b(SampleFields());
  b.Row({"SMITH", "12.50", "T", "20240131", "Paid by cheque"})
      .Row({"ADAMS", "-3.00", "F", "", ""}, /*deleted=*/true)
      .Row({"JONES", "", "", "00000000", ""})
      .Row({"BROWN", "1234.5", "y", "19991231", "second memo"})
      .Row({"WHITE", "0.00", "?", "20000229", ""});
  return b.WriteTo(dir, "people");
}

RecordOrder::Step SequenceOrder::First() {
  // An empty sequence gives an empty step, meaning there is no record.
  if (sequence_.empty()) return std::optional<uint32_t>();
  return std::optional<uint32_t>(sequence_.front());
}

RecordOrder::Step SequenceOrder::Last() {
  if (sequence_.empty()) return std::optional<uint32_t>();
  return std::optional<uint32_t>(sequence_.back());
}

RecordOrder::Step SequenceOrder::Next(uint32_t recno) {
  // Only the first occurrence of recno counts; the last element, or a recno not in the sequence,
  // gives no next step.
  for (size_t i = 0; i + 1 < sequence_.size(); ++i)
    if (sequence_[i] == recno) return std::optional<uint32_t>(sequence_[i + 1]);
  return std::optional<uint32_t>();
}

RecordOrder::Step SequenceOrder::Prev(uint32_t recno) {
  for (size_t i = 1; i < sequence_.size(); ++i)
    if (sequence_[i] == recno) return std::optional<uint32_t>(sequence_[i - 1]);
  return std::optional<uint32_t>();
}

Status SequenceOrder::BeforeChange(Table& table, uint32_t recno) {
  log.push_back("before " + std::to_string(recno) + " " + table.FieldGet(1).text);
  return Status::Ok();
}

Status SequenceOrder::PrepareChange(Table& table, uint32_t recno) {
  log.push_back("after " + std::to_string(recno) + " " + table.FieldGet(1).text);
  // Only the newest record number that is not yet in the sequence is added, so hooks repeated for
  // one appended record do not add it twice.
  if (recno == table.RecCount() && std::find(sequence_.begin(), sequence_.end(), recno) == sequence_.end())
    sequence_.push_back(recno);
  return Status::Ok();
}

DbfBuilder::DbfBuilder(std::vector<FieldDefinition> fields) : fields_(std::move(fields)) {
  // 0x83 marks a table that has a memo file and 0x03 one without; Version() can override this.
  version_ = has_memo() ? 0x83 : 0x03;
  if (has_memo()) {
    // The .dbt starts as one 512-byte header block whose first four bytes hold the next free
    // block, 1 at first.
    dbt_.assign(512, '\0');
    PutLe(dbt_, 0, 1, 4);
    dbt_[16] = 0x03;
  }
}

bool DbfBuilder::has_memo() const {
  for (const auto& f : fields_)
    if (f.type == 'M') return true;
  return false;
}

DbfBuilder& DbfBuilder::Row(std::vector<std::string> values, bool deleted) {
  std::string record(1, deleted ? '*' : ' ');
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldDefinition& f = fields_[i];
    std::string v = i < values.size() ? values[i] : "";
    std::string cell;
    size_t width = static_cast<size_t>(f.length);
    if (f.type == 'N' || f.type == 'M') {
      if (f.type == 'M' && !v.empty()) {
        // Append the memo at the next block, as dBase does.
        uint64_t block = (dbt_.size() + 511) / 512;
        dbt_.resize(block * 512, '\0');
        dbt_ += v;
        dbt_ += "\x1A\x1A";
        // The header's next free block becomes the block after this memo's end.
        PutLe(dbt_, 0, (dbt_.size() + 511) / 512, 4);
        // The cell then stores the block number, right-aligned like a number.
        v = std::to_string(block);
      }
      // A value longer than the field keeps only its leftmost width characters.
      cell = v.size() >= width ? v.substr(0, width) : std::string(width - v.size(), ' ') + v;
    } else {
      // C, L, D and any other type are left-aligned and padded with spaces.
      cell = v.substr(0, width);
      cell.resize(width, ' ');
    }
    record += cell;
  }
  records_.push_back(record);
  return *this;
}

DbfBuilder& DbfBuilder::Version(uint8_t version) {
  version_ = version;
  return *this;
}
DbfBuilder& DbfBuilder::HeaderCount(uint32_t count) {
  header_count_ = count;
  return *this;
}
DbfBuilder& DbfBuilder::LanguageDriver(uint8_t ldid) {
  ldid_ = ldid;
  return *this;
}
DbfBuilder& DbfBuilder::Date(int year_byte, int month, int day) {
  year_byte_ = year_byte;
  month_ = month;
  day_ = day;
  return *this;
}

std::string DbfBuilder::DbfBytes() const {
  size_t record_length = 1;
  for (const auto& f : fields_) record_length += static_cast<size_t>(f.length);
  // A 32-byte file header, 32 bytes per field descriptor and the 0x0D terminator; two fields give
  // 97.
  size_t header_length = 32 + 32 * fields_.size() + 1;
  std::string bytes(header_length, '\0');
  bytes[0] = static_cast<char>(version_);
  bytes[1] = static_cast<char>(year_byte_);
  bytes[2] = static_cast<char>(month_);
  bytes[3] = static_cast<char>(day_);
  // HeaderCount replaces the real record count, so a test can make the header disagree with the
  // records.
  PutLe(bytes, 4, header_count_ ? *header_count_ : records_.size(), 4);
  PutLe(bytes, 8, header_length, 2);
  PutLe(bytes, 10, record_length, 2);
  bytes[29] = static_cast<char>(ldid_);
  for (size_t i = 0; i < fields_.size(); ++i) {
    size_t at = 32 + 32 * i;
    const FieldDefinition& f = fields_[i];
    for (size_t c = 0; c < f.name.size() && c < 10; ++c) bytes[at + c] = f.name[c];
    bytes[at + 11] = f.type;
    bytes[at + 16] = static_cast<char>(f.length & 0xFF);
    // For C fields the next byte holds the length's high byte, allowing widths past 255; other
    // types store decimals there.
    bytes[at + 17] = static_cast<char>(f.type == 'C' ? (f.length >> 8) : f.decimals);
  }
  bytes[header_length - 1] = 0x0D;
  for (const auto& r : records_) bytes += r;
  bytes += '\x1A';
  return bytes;
}

std::string DbfBuilder::DbtBytes() const { return dbt_; }

std::string DbfBuilder::WriteTo(const std::string& dir, const std::string& name) const {
  std::string path = dir + "/" + name + ".dbf";
  WriteFile(path, DbfBytes());
  if (has_memo()) WriteFile(dir + "/" + name + ".dbt", DbtBytes());
  return path;
}

}  // namespace quillon::testing
