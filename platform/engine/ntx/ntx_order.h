// NtxOrder: an NTX index file as the controlling order of a table. Moves
// read a handful of pages (go top, go bottom, one skip); every record write
// of the table removes the record's old key and adds its new one under the
// index lock, so that the file stays true for us and for other stations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/ntx_tree.h"
#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {

class NtxOrder final : public RecordOrder {
 public:
  // Opens an existing index of `table`: its key (and FOR) expression is
  // compiled against the table. Errors: the file is missing or damaged, or
  // its expression does not compile. A file this user cannot write is
  // opened for reading; record writes are then refused (kReadOnly) rather
  // than leave the index stale. The order must not outlive the table.
  static Result<std::unique_ptr<NtxOrder>> Open(Table& table, const std::string& path,
                                                Env* env = Env::Default());

  std::string KeyText() const override;
  Step First() override;
  Step Last() override;
  Step Next(uint32_t recno) override;
  Step Prev(uint32_t recno) override;
  Status BeforeChange(Table& table, uint32_t recno) override;
  Status AfterChange(Table& table, uint32_t recno) override;

  const std::string& path() const { return path_; }
  ntx::NtxTree& tree() { return *tree_; }
  // False when the file could only be opened for reading.
  bool writable() const { return writable_; }
  // The key expression's value on the table's current record.
  Result<Value> KeyOf(Table& table) const { return key_.TryEvaluate(table); }
  // The index entry of the table's current record, or nothing when the
  // record is left out (FOR condition) or its key cannot be evaluated.
  Result<std::optional<ntx::NtxEntry>> EntryOf(Table& table);

 private:
  NtxOrder(Table& table, std::string path, std::unique_ptr<ntx::NtxTree> tree, Evaluator key,
           std::optional<Evaluator> condition, bool writable);
  Step Answer(const Status& status);
  // Puts the cursor on `recno` (the table's current record), or where its
  // key would stand when the index does not hold it; returns whether the
  // cursor stands on the record itself.
  Result<bool> Place(uint32_t recno);

  Table* table_;
  std::string path_;
  std::unique_ptr<ntx::NtxTree> tree_;
  Evaluator key_;
  std::optional<Evaluator> condition_;
  bool writable_;
  ntx::NtxCursor cursor_;
  // The entry of the record being written, taken before the write.
  std::optional<uint32_t> pending_recno_;
  std::optional<ntx::NtxEntry> pending_entry_;
};

// True when `order` is an NTX index on the file `path` leads to.
bool IsIndexOnFile(const RecordOrder* order, const std::string& path, Env* env);

}  // namespace quillon
