/*
 * Builds dBase tables in memory from field definitions and rows, then writes the .dbf and, when
 * any field is a memo, the .dbt beside it. Each row becomes a fixed-width record string as it is
 * added, and its memo texts go straight into the growing .dbt buffer, with their block numbers
 * stored in the fields. DbfBytes assembles the header, field descriptors and records only at write
 * time, so the knob setters apply whenever they are called before writing.
 */
#include "support/table_builder.h"

#include "support/file_bytes.h"

namespace quillon::testing {
namespace {

constexpr size_t kMemoBlock = 512;

// Stores the low `width` bytes of value little-endian at `at`; the bytes must already exist, since
// it writes through operator[] without growing the string.
void PutLe(std::string& bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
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

void WriteTestTable(const std::string& path, const std::vector<FieldDefinition>& fields,
                    const std::vector<TestRecord>& records) {
  DbfBuilder b(fields);
  // Memos padded to whole blocks, and values kept as stored text rather than aligned by type.
  b.WholeMemoBlocks();
  for (const TestRecord& record : records) b.StoredRow(record.values, record.deleted);
  b.WriteAs(path);
}

DbfBuilder::DbfBuilder(std::vector<FieldDefinition> fields) : fields_(std::move(fields)) {
  // Version() may overwrite this later; DbtBytes and WriteAs look at the fields, not at the
  // version byte.
  version_ = has_memo() ? 0x83 : 0x03;
  if (has_memo()) {
    // Block 0 of the .dbt is its header: the next free block, 1, at offset 0 and 0x03 at byte 16.
    dbt_.assign(kMemoBlock, '\0');
    PutLe(dbt_, 0, 1, 4);
    dbt_[16] = 0x03;
  }
}

bool DbfBuilder::has_memo() const {
  for (const auto& f : fields_)
    if (f.type == 'M') return true;
  return false;
}

uint64_t DbfBuilder::AddMemo(const std::string& text) {
  // Each memo starts a block after the one before, as dBase writes them.
  const uint64_t block = (dbt_.size() + kMemoBlock - 1) / kMemoBlock;
  dbt_.resize(block * kMemoBlock, '\0');
  dbt_ += text;
  dbt_ += "\x1A\x1A";
  // Keeps the header's next free block current after each memo.
  PutLe(dbt_, 0, (dbt_.size() + kMemoBlock - 1) / kMemoBlock, 4);
  return block;
}

DbfBuilder& DbfBuilder::Row(std::vector<std::string> values, bool deleted) {
  return AddRecord(std::move(values), deleted, /*as_stored=*/false);
}

DbfBuilder& DbfBuilder::StoredRow(std::vector<std::string> values, bool deleted) {
  return AddRecord(std::move(values), deleted, /*as_stored=*/true);
}

DbfBuilder& DbfBuilder::AddRecord(std::vector<std::string> values, bool deleted, bool as_stored) {
  std::string record(1, deleted ? '*' : ' ');
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldDefinition& f = fields_[i];
    std::string v = i < values.size() ? values[i] : "";
    const size_t width = static_cast<size_t>(f.length);
    // Stored rows leave N values left-aligned and blank-padded; memo fields always hold a
    // right-aligned block number, and an empty memo leaves the field all blanks.
    bool right_aligned = f.type == 'N' && !as_stored;
    if (f.type == 'M') {
      right_aligned = true;
      if (!v.empty()) v = std::to_string(AddMemo(v));
    }
    std::string cell;
    if (right_aligned) {
      // A value that is too long keeps its first `width` characters, even when right-aligned.
      cell = v.size() >= width ? v.substr(0, width) : std::string(width - v.size(), ' ') + v;
    } else {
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
DbfBuilder& DbfBuilder::WholeMemoBlocks() {
  whole_memo_blocks_ = true;
  return *this;
}

std::string DbfBuilder::DbfBytes() const {
  size_t record_length = 1;
  for (const auto& f : fields_) record_length += static_cast<size_t>(f.length);
  size_t header_length = 32 + 32 * fields_.size() + 1;
  std::string bytes(header_length, '\0');
  bytes[0] = static_cast<char>(version_);
  bytes[1] = static_cast<char>(year_byte_);
  bytes[2] = static_cast<char>(month_);
  bytes[3] = static_cast<char>(day_);
  // The real record count unless HeaderCount() set another.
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
    // For C fields byte 17 carries the high byte of the length, so character fields can exceed
    // 255; other types keep their decimals there.
    bytes[at + 17] = static_cast<char>(f.type == 'C' ? (f.length >> 8) : f.decimals);
  }
  // 0x0D ends the descriptors, which is why header_length counts one byte past them.
  bytes[header_length - 1] = 0x0D;
  for (const auto& r : records_) bytes += r;
  bytes += '\x1A';
  return bytes;
}

std::string DbfBuilder::DbtBytes() const {
  // Without WholeMemoBlocks the file ends right after the last memo's 0x1A bytes.
  if (!whole_memo_blocks_) return dbt_;
  std::string padded = dbt_;
  padded.resize((padded.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock, '\0');
  return padded;
}

void DbfBuilder::WriteAs(const std::string& dbf_path) const {
  WriteFile(dbf_path, DbfBytes());
  // The .dbt name replaces the last four characters of the path, so the path must end in a
  // four-character extension such as ".dbf".
  if (has_memo()) WriteFile(dbf_path.substr(0, dbf_path.size() - 4) + ".dbt", DbtBytes());
}

std::string DbfBuilder::WriteTo(const std::string& dir, const std::string& name) const {
  std::string path = dir + "/" + name + ".dbf";
  WriteAs(path);
  return path;
}

}  // namespace quillon::testing
