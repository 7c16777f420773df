#include "platform/engine/ntx/ntx_order.h"

#include <cctype>

#include "platform/engine/expr/key_text.h"

namespace quillon {
namespace {

// The expression without the alias of its first "ALIAS->" prefix: indexes
// written by other programs name their table under an alias this table
// may not have (a file name that is no valid alias, a renamed file).
std::string WithoutAlias(const std::string& text) {
  size_t arrow = text.find("->");
  if (arrow == std::string::npos) return text;
  size_t start = arrow;
  while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_'))
    --start;
  std::string prefix = text.substr(start, arrow + 2 - start);
  if (prefix.size() <= 2) return text;
  auto upper = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  };
  std::string result;
  std::string haystack = upper(text), needle = upper(prefix);
  size_t at = 0;
  for (size_t found; (found = haystack.find(needle, at)) != std::string::npos; at = found + needle.size())
    result += text.substr(at, found - at);
  return result + text.substr(at);
}

Result<Evaluator> CompileStored(Table& table, const std::string& text) {
  Result<Evaluator> compiled = Compile(table, text);
  if (compiled.ok()) return compiled;
  std::string plain = WithoutAlias(text);
  if (plain == text) return compiled;
  // Without the alias, what is wrong with the rest tells more (a field the
  // table lacks) than the alias does.
  return Compile(table, plain);
}

}  // namespace

NtxOrder::NtxOrder(Table& table, std::string path, std::unique_ptr<ntx::NtxTree> tree, Evaluator key,
                   std::optional<Evaluator> condition, bool writable, Env* env,
                   std::optional<FileIdentity> identity)
    : table_(&table),
      path_(std::move(path)),
      tree_(std::move(tree)),
      key_(std::move(key)),
      condition_(std::move(condition)),
      writable_(writable),
      env_(env),
      identity_(identity) {}

Result<std::unique_ptr<NtxOrder>> NtxOrder::Open(Table& table, const std::string& path, Env* env) {
  bool writable = !table.read_only();
  Result<std::unique_ptr<File>> file = env->Open(path, writable);
  if (!file.ok() && file.status().code() == Status::Code::kReadOnly) {
    writable = false;
    file = env->Open(path, false);
  }
  if (!file.ok()) return file.status();
  const std::optional<FileIdentity> identity = (*file)->Identity();
  Result<std::unique_ptr<ntx::NtxTree>> tree = ntx::NtxTree::Open(std::move(*file), path, env);
  if (!tree.ok()) return tree.status();
  const ntx::NtxHeader& header = (*tree)->header();
  Result<Evaluator> key = CompileStored(table, header.key_expr);
  if (!key.ok())
    return Status::InvalidArgument(path + ": the key expression \"" + header.key_expr +
                                   "\" cannot be used: " + key.status().message());
  std::optional<Evaluator> condition;
  if (!header.for_expr.empty()) {
    Result<Evaluator> compiled = CompileStored(table, header.for_expr);
    if (!compiled.ok())
      return Status::InvalidArgument(path + ": the FOR condition \"" + header.for_expr +
                                     "\" cannot be used: " + compiled.status().message());
    condition = std::move(*compiled);
  }
  return std::unique_ptr<NtxOrder>(new NtxOrder(table, path, std::move(*tree), std::move(*key),
                                                std::move(condition), writable, env, identity));
}

std::string NtxOrder::KeyText() const { return tree_->header().key_expr; }

Result<std::optional<ntx::NtxEntry>> NtxOrder::EntryOf(Table& table) {
  Result<Value> key = key_.TryEvaluate(table);
  if (!key.ok()) return key.status();
  if (condition_) {
    Result<Value> wanted = condition_->TryEvaluate(table);
    if (!wanted.ok()) return wanted.status();
    if (wanted->type != ValueType::kLogical)
      return Status::InvalidArgument(path_ + ": the FOR condition is not a logical expression");
    if (!wanted->logical) return std::optional<ntx::NtxEntry>();
  }
  const ntx::NtxHeader& header = tree_->header();
  return std::optional<ntx::NtxEntry>(
      ntx::NtxEntry{NtxKeyText(*key, header.key_size, header.decimals), table.RecNo()});
}

// The cursor's record after a move, or why the move failed.
RecordOrder::Step NtxOrder::Answer(const Status& status) {
  if (!status.ok()) {
    cursor_.valid = false;
    return status;
  }
  if (!cursor_.valid) return std::optional<uint32_t>();
  return std::optional<uint32_t>(cursor_.entry.recno);
}

RecordOrder::Step NtxOrder::First() {
  Result<bool> refreshed = tree_->Refresh();
  if (!refreshed.ok()) return Answer(refreshed.status());
  return Answer(tree_->First(cursor_));
}

RecordOrder::Step NtxOrder::Last() {
  Result<bool> refreshed = tree_->Refresh();
  if (!refreshed.ok()) return Answer(refreshed.status());
  return Answer(tree_->Last(cursor_));
}

Result<bool> NtxOrder::Place(uint32_t recno) {
  Result<bool> changed = tree_->Refresh();
  if (!changed.ok()) return changed.status();
  if (cursor_.valid && cursor_.entry.recno == recno && !*changed) return true;
  if (table_->RecNo() != recno || table_->Eof()) {
    // Only the cursor knows where this record stands.
    if (cursor_.valid && cursor_.entry.recno == recno) return true;
    return Status::InvalidArgument(path_ + ": record " + std::to_string(recno) +
                                   " is not the current record");
  }
  Result<Value> key = key_.TryEvaluate(*table_);
  if (!key.ok()) return key.status();
  const ntx::NtxHeader& header = tree_->header();
  std::string text = NtxKeyText(*key, header.key_size, header.decimals);
  Status s = tree_->Find(cursor_, text, recno);
  if (!s.ok()) return s;
  if (cursor_.valid) return true;
  s = tree_->Seek(cursor_, text, recno);
  if (!s.ok()) return s;
  return false;
}

RecordOrder::Step NtxOrder::Next(uint32_t recno) {
  Result<bool> placed = Place(recno);
  if (!placed.ok()) return Answer(placed.status());
  // A record the index leaves out has the cursor on the entry after it.
  if (!*placed) return Answer(Status::Ok());
  return Answer(tree_->Next(cursor_));
}

RecordOrder::Step NtxOrder::Prev(uint32_t recno) {
  Result<bool> placed = Place(recno);
  if (!placed.ok()) return Answer(placed.status());
  if (!*placed && !cursor_.valid) return Answer(tree_->Last(cursor_));
  return Answer(tree_->Prev(cursor_));
}

// Walks the tree with a cursor of its own, reading the header once a
// batch: a change by another station shows there, and the cursor is then
// placed again by its entry (NtxTree::Next).
class NtxOrder::TreeRun final : public RecordOrder::Run {
 public:
  TreeRun(NtxOrder& order, ntx::NtxCursor cursor, bool on_first)
      : order_(order), tree_(order.tree_.get()), cursor_(std::move(cursor)), on_first_(on_first) {}

  Status Take(size_t max, std::vector<uint32_t>& recnos) override {
    if (order_.tree_.get() != tree_) {
      // The order took up another file under its name: the path is of the
      // old one, the entry still says where the run stands.
      tree_ = order_.tree_.get();
      cursor_.path.clear();
    }
    Result<bool> refreshed = tree_->Refresh();
    if (!refreshed.ok()) return refreshed.status();
    const size_t end = recnos.size() + max;
    while (recnos.size() < end && cursor_.valid) {
      if (!on_first_) {
        // The rest of a leaf in one go, then a step out of it.
        if (Status s = tree_->NextInLeaf(cursor_, end - recnos.size(), recnos); !s.ok()) return s;
        if (recnos.size() >= end) break;
        if (Status s = tree_->Next(cursor_); !s.ok()) return s;
        if (!cursor_.valid) break;
      }
      on_first_ = false;
      recnos.push_back(cursor_.entry.recno);
    }
    return Status::Ok();
  }

 private:
  NtxOrder& order_;
  ntx::NtxTree* tree_;
  ntx::NtxCursor cursor_;
  // The cursor stands on the run's first entry, not on the one before it.
  bool on_first_;
};

Result<std::unique_ptr<RecordOrder::Run>> NtxOrder::RunAfter(uint32_t recno) {
  Result<bool> placed = Place(recno);
  if (!placed.ok()) return placed.status();
  // A record the index leaves out has the cursor on the entry after it.
  return std::unique_ptr<Run>(new TreeRun(*this, cursor_, !*placed));
}

Status NtxOrder::FollowName() {
  if (!identity_) return Status::Ok();
  Result<FileIdentity> now = env_->IdentityOf(path_);
  // A name the system cannot look up leaves the file held.
  if (now.ok() && *now == *identity_) return Status::Ok();
  const std::string refused = path_ + " was changed by another program: ";
  if (now.status().code() == Status::Code::kNotFound)
    return Status::Changed(refused + "the index was removed or renamed; nothing was written");
  if (!now.ok()) return Status::Ok();
  Result<std::unique_ptr<File>> file = env_->Open(path_, true);
  if (!file.ok()) return Status::Changed(refused + file.status().message() + "; nothing was written");
  const std::optional<FileIdentity> identity = (*file)->Identity();
  Result<std::unique_ptr<ntx::NtxTree>> tree = ntx::NtxTree::Open(std::move(*file), path_, env_);
  if (!tree.ok()) return Status::Changed(refused + tree.status().message() + "; nothing was written");
  // An index built again over the name, with the same key, is the index
  // the user named: ours is no longer what other programs read.
  const ntx::NtxHeader& held = tree_->header();
  const ntx::NtxHeader& found = (*tree)->header();
  if (found.key_expr != held.key_expr || found.for_expr != held.for_expr || found.key_size != held.key_size ||
      found.decimals != held.decimals || found.unique != held.unique)
    return Status::Changed(refused + "another index has taken its name; nothing was written");
  tree_ = std::move(*tree);
  identity_ = identity;
  cursor_.valid = false;
  return Status::Ok();
}

void NtxOrder::SetPendingCheck(std::unique_ptr<PendingCheck> check,
                               std::function<std::string(const Status& fault)> refusal) {
  check_ = std::move(check);
  refusal_text_ = std::move(refusal);
}

Result<bool> NtxOrder::CheckStep(uint64_t pages) {
  if (!refusal_.ok()) return refusal_;
  if (!check_) return true;
  Result<bool> done = check_->Step(pages);
  // Another station's brief hold of the index lock is no fault: the check
  // goes on later.
  if (!done.ok() && done.status().code() == Status::Code::kLocked) return done.status();
  if (!done.ok()) {
    check_.reset();
    refusal_ = Status::Corruption(refusal_text_ ? refusal_text_(done.status()) : done.status().message());
    return refusal_;
  }
  if (*done) check_.reset();
  return *done;
}

Status NtxOrder::BeforeChange(Table& table, uint32_t recno) {
  if (!writable_)
    return Status::ReadOnly(path_ + ": the index cannot be written, so the record is not changed");
  // Nothing is written into a tree not yet read whole.
  for (;;) {
    Result<bool> checked = CheckStep(UINT64_MAX);
    if (!checked.ok()) return checked.status();
    if (*checked) break;
  }
  if (Status s = FollowName(); !s.ok()) return s;
  Status s = tree_->Hold();
  if (!s.ok()) return s;
  pending_recno_ = recno;
  pending_entry_.reset();
  staged_ = false;
  // An append has no old key; a key that cannot be evaluated has no entry.
  if (!table.Eof()) {
    Result<std::optional<ntx::NtxEntry>> entry = EntryOf(table);
    if (entry.ok()) pending_entry_ = std::move(*entry);
  }
  return Status::Ok();
}

Status NtxOrder::PrepareChange(Table& table, uint32_t recno) {
  std::optional<ntx::NtxEntry> old;
  if (pending_recno_ == recno) old = std::move(pending_entry_);
  pending_recno_.reset();
  pending_entry_.reset();
  // A key that cannot be evaluated on the new values leaves the record out
  // of the index, like a FOR condition it does not meet.
  std::optional<ntx::NtxEntry> now;
  if (!table.Eof()) {
    Result<std::optional<ntx::NtxEntry>> entry = EntryOf(table);
    if (entry.ok()) now = std::move(*entry);
  }
  if (old == now) return Status::Ok();
  Status s = tree_->StageChange(old, now, true);
  staged_ = s.ok();
  return s;
}

Status NtxOrder::WriteChange() { return staged_ ? tree_->WriteStaged() : Status::Ok(); }
Status NtxOrder::PublishChange() { return staged_ ? tree_->PublishStaged() : Status::Ok(); }
Status NtxOrder::WithdrawChange() { return staged_ ? tree_->WithdrawPublished() : Status::Ok(); }

void NtxOrder::EndChange() {
  if (staged_) tree_->EndStaged();
  staged_ = false;
  pending_recno_.reset();
  pending_entry_.reset();
  tree_->Release();
  cursor_.valid = false;
}

bool IsIndexOnFile(const RecordOrder* order, const std::string& path, Env* env) {
  const auto* index = dynamic_cast<const NtxOrder*>(order);
  return index != nullptr && env->SameFile(index->path(), path);
}

}  // namespace quillon
