/*
 * Builds a temporary NTX index that orders the table by one field and adds it to the table's open
 * indexes. Build reads the records in blocks, turns each field's bytes into the key an index on
 * that field alone would store, sorts the keys, writes the tree through a StagedFile under a name
 * unique to this process and run, and opens it as an NtxOrder. The destructor undoes this: it
 * drops exactly that order from the table, then removes its file.
 */
#include "screens/column_order.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "platform/engine/binary_field_text.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/expr/key_text.h"
#include "platform/engine/ntx/key_sorter.h"
#include "platform/engine/ntx/ntx_builder.h"
#include "platform/engine/ntx/ntx_format.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/engine/staged_file.h"

namespace quillon {
namespace {

constexpr uint32_t kRecordsPerRead = 4096;

// A file name of this process that no other order of the run has used.
std::string NewOrderPath(const std::string& folder) {
  // Atomic, so orders built at once by several threads still get distinct numbers; the pid keeps
  // runs sharing a folder apart.
  static std::atomic<int> serial{0};
  return (std::filesystem::path(folder) /
          ("quillon-order-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".ntx"))
      .string();
}

// The key of a field's bytes, as an index on the field alone stores it.
class FieldKey {
 public:
  // Numbers, dates, logicals, floats and binary fields are keyed by decoded value; every other
  // type by its raw bytes.
  explicit FieldKey(const FieldInfo& field)
      : field_(field),
        by_value_(field.type == FieldType::kNumeric || field.type == FieldType::kDate ||
                  field.type == FieldType::kLogical || field.type == FieldType::kFloat ||
                  IsStoredBinary(field.type)) {}
  // A binary field is keyed by its value's text, which may be wider.
  size_t size() const { return static_cast<size_t>(ShownWidth(field_)); }
  // Text is keyed by its bytes; numbers, dates and logicals by their value.
  void Of(std::string_view bytes, std::string& key) const {
    if (by_value_) {
      // Decoded, then written back as key text of the field's shown width and decimals.
      key = NtxKeyText(DecodeFieldValue(field_, bytes), ShownWidth(field_), field_.decimals);
    } else {
      key.assign(bytes);
    }
  }

 private:
  const FieldInfo& field_;
  bool by_value_;
};

// Every record's key into the sorter, in record-number order.
Result<bool> CollectKeys(Table& table, const FieldInfo& field, ntx::KeySorter& sorter,
                         const ColumnOrder::Progress& progress) {
  const FieldKey keys(field);
  const uint64_t total = table.RecCount();
  const size_t record_size = table.RecordSize();
  std::string block, key;
  uint32_t recno = 1;
  while (recno <= total) {
    // Asked before each block; a true answer ends the build with false, which Build turns into no
    // order.
    if (progress(recno - 1, total)) return false;
    // The last block may be short: 10000 records are read as 4096, 4096 and 1808.
    const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(kRecordsPerRead, total - recno + 1));
    Result<uint32_t> read = table.ReadRecords(recno, wanted, block);
    if (!read.ok()) return read.status();
    // A read of no records ends the loop, so it cannot spin when the file holds fewer records than
    // RecCount gave.
    if (*read == 0) break;
    for (uint32_t i = 0; i < *read; ++i) {
      // Records lie back to back in the block, record_size bytes each.
      std::string_view record(block.data() + i * record_size, record_size);
      keys.Of(record.substr(static_cast<size_t>(field.offset), keys.size()), key);
      if (Status s = sorter.Add(key, recno + i); !s.ok()) return s;
    }
    recno += *read;
  }
  // The final report tells that all records are read; its answer is not used.
  progress(total, total);
  return true;
}

Status WriteOrderFile(const std::string& path, const FieldInfo& field, ntx::KeySorter& sorter, Env* env) {
  Result<std::unique_ptr<StagedFile>> staged = StagedFile::Create(env, path);
  if (!staged.ok()) return staged.status();
  StagedFile& out = **staged;
  const ntx::NtxHeader header =
      ntx::NtxHeader::ForNewIndex(ShownWidth(field), field.decimals, field.name, "", false);
  // The tree is fed from the sorter in sorted order, one key and record number per call.
  Status s = ntx::BuildTree(out.file(), header, sorter.count(),
                            [&](std::string& key, uint32_t& recno) { return sorter.Next(key, recno); });
  // A file of this run only: nothing is lost if the system goes down.
  if (s.ok()) s = out.Complete(false);
  if (s.ok()) s = out.Commit(false);
  return s;
}

}  // namespace

std::string ColumnOrder::TemporaryFolder() {
  std::error_code error;
  // The error_code form does not throw, so a missing temporary folder falls back to "/tmp".
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : folder.string();
}

Result<std::unique_ptr<ColumnOrder>> ColumnOrder::Build(Table& table, int field_pos, const Progress& progress,
                                                        const std::string& folder, Env* env) {
  const FieldInfo* field = table.Field(field_pos);
  if (field == nullptr) return Status::InvalidArgument("there is no field " + std::to_string(field_pos));
  if (table.TypeOfField(field_pos) == FieldType::kMemo)
    return Status::InvalidArgument("A memo column cannot be sorted");
  const int width = ShownWidth(*field);
  // A key must hold at least one character and fit the NTX key size.
  if (width < 1 || width > ntx::kMaxKeySize)
    return Status::InvalidArgument("a column of " + std::to_string(width) + " characters cannot be sorted");

  ntx::KeySorter sorter(static_cast<size_t>(width), false, folder, ntx::KeySorter::kDefaultBudget, env);
  sorter.Reserve(table.RecCount());
  Result<bool> collected = CollectKeys(table, *field, sorter, progress);
  if (!collected.ok()) return collected.status();
  // A stopped build gives an empty pointer, not an error, and has written no file yet.
  if (!*collected) return std::unique_ptr<ColumnOrder>();
  if (Status s = sorter.Finish(); !s.ok()) return s;

  const std::string path = NewOrderPath(folder);
  if (Status s = WriteOrderFile(path, *field, sorter, env); !s.ok()) return s;
  Result<std::unique_ptr<NtxOrder>> opened = NtxOrder::Open(table, path, env);
  if (!opened.ok()) {
    // The file is already written, so it goes when it cannot be opened as an order.
    IgnoreStatus(env->Remove(path), "the order could not be opened; its file goes as far as it can");
    return opened.status();
  }
  // The raw pointer is taken before the order moves into the table, which owns it from then on.
  RecordOrder* order = opened->get();
  table.AddIndex(std::move(*opened));
  return std::unique_ptr<ColumnOrder>(new ColumnOrder(table, field_pos, path, order, env));
}

ColumnOrder::~ColumnOrder() {
  // Matched by address, so only this order leaves, even if another open index covers the same
  // field.
  table_.DropIndexes([this](const RecordOrder& index) { return &index == order_; });
  // The order leaves first, so no open index still uses the file when it is removed.
  IgnoreStatus(env_->Remove(path_), "a file of the temporary folder that cannot be removed harms no table");
}

}  // namespace quillon
