// NtxOrder: an NTX index file as the controlling order of a table. Moves
// read a handful of pages (go top, go bottom, one skip); every record write
// of the table removes the record's old key and adds its new one under the
// index lock, so that the file stays true for us and for other stations.
//
// Before each write the order checks that the file under its name is still
// the one it holds. When another program renamed a rebuilt index over the
// name, the order takes up that file, if it is an index of the same key and
// condition, and writes there; when the name leads nowhere or to an index
// of another key, the write is refused (kChanged) and nothing is written.
#pragma once

#include <cstdint>
#include <functional>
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

// A check of an index still to be finished (IndexFitCheck).
class PendingCheck {
 public:
  virtual ~PendingCheck() = default;
  // Checks at most about `pages` more pages; true once all is checked.
  virtual Result<bool> Step(uint64_t pages) = 0;
};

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
  Result<std::unique_ptr<Run>> RunAfter(uint32_t recno) override;
  Status BeforeChange(Table& table, uint32_t recno) override;
  Status PrepareChange(Table& table, uint32_t recno) override;
  Status WriteChange() override;
  Status PublishChange() override;
  Status WithdrawChange() override;
  void EndChange() override;

  // Leaves the rest of the file's check to `check`, stepped by CheckStep
  // while the user reads. Every change first finishes the check; once it
  // found a fault, every change is refused with kCorruption and the text
  // `refusal` makes of the fault.
  void SetPendingCheck(std::unique_ptr<PendingCheck> check,
                       std::function<std::string(const Status& fault)> refusal);
  // Runs the pending check for at most about `pages` pages: true when none
  // is left; the refusal when the check found a fault (now or before).
  Result<bool> CheckStep(uint64_t pages);
  bool check_pending() const { return static_cast<bool>(check_); }
  // Ok, or why changes are refused (the pending check found a fault).
  const Status& refusal() const { return refusal_; }

  std::string path() const override { return path_; }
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
           std::optional<Evaluator> condition, bool writable, Env* env, std::optional<FileIdentity> identity);
  // Ok when the file under the name is the one held, or was taken up in
  // its place; kChanged when there is no index of this key under the name.
  Status FollowName();
  Step Answer(const Status& status);
  // Puts the cursor on `recno` (the table's current record), or where its
  // key would stand when the index does not hold it; returns whether the
  // cursor stands on the record itself.
  Result<bool> Place(uint32_t recno);

  class TreeRun;

  Table* table_;
  std::string path_;
  std::unique_ptr<ntx::NtxTree> tree_;
  Evaluator key_;
  std::optional<Evaluator> condition_;
  bool writable_;
  Env* env_;
  // The file held; nothing when the system cannot tell.
  std::optional<FileIdentity> identity_;
  ntx::NtxCursor cursor_;
  // The entry of the record being written, taken before the write.
  std::optional<uint32_t> pending_recno_;
  std::optional<ntx::NtxEntry> pending_entry_;
  // Whether the tree holds a staged change of the unit in progress.
  bool staged_ = false;
  std::unique_ptr<PendingCheck> check_;
  std::function<std::string(const Status&)> refusal_text_;
  // Why changes are refused: the fault the pending check found.
  Status refusal_;
};

// True when `order` is an NTX index on the file `path` leads to.
bool IsIndexOnFile(const RecordOrder* order, const std::string& path, Env* env);

}  // namespace quillon
