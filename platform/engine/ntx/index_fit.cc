#include "platform/engine/ntx/index_fit.h"

#include <vector>

#include "platform/engine/expr/key_text.h"

namespace quillon {
namespace {

// Entries compared with their records, spread over the index.
constexpr uint32_t kSpotChecks = 32;

Status DoesNotFit(const NtxOrder& index, const std::string& why) {
  return Status::InvalidArgument(index.path() + ": " + why);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The key's size and decimals on the first record against the file's.
Status CheckKeyShape(Table& table, NtxOrder& index) {
  const ntx::NtxHeader& header = index.tree().header();
  if (Status first = table.GoTo(1); !first.ok()) return first;  // the blank end position in an empty table
  Result<Value> key = index.KeyOf(table);
  if (!key.ok())
    return DoesNotFit(index, "the key " + Quoted(header.key_expr) +
                                 " cannot be evaluated on this table: " + key.status().message());
  const int size = NaturalKeySize(*key);
  if (size == 0 || key->type == ValueType::kMemo)
    return DoesNotFit(index, "the key " + Quoted(header.key_expr) + " gives no value an index can hold");
  if (size != header.key_size)
    return DoesNotFit(index, "the key " + Quoted(header.key_expr) + " gives keys of " + std::to_string(size) +
                                 " characters on this table, but the index holds keys of " +
                                 std::to_string(header.key_size));
  if (key->type == ValueType::kNumeric && key->decimals != header.decimals)
    return DoesNotFit(
        index, "the key " + Quoted(header.key_expr) + " gives numbers with " + std::to_string(key->decimals) +
                   " decimals on this table, but the index holds " + std::to_string(header.decimals));
  return Status::Ok();
}

// A spread of entries over the whole tree against their records.
Status CheckSpread(Table& table, NtxOrder& index) {
  std::vector<ntx::NtxEntry> samples;
  if (Status s = index.tree().SpreadEntries(kSpotChecks, samples); !s.ok()) return s;
  for (const ntx::NtxEntry& sample : samples) {
    // An entry past the table's records is told when the whole tree is read.
    if (sample.recno > table.RecCount()) continue;
    if (Status s = table.GoTo(sample.recno); !s.ok()) return s;
    Result<std::optional<ntx::NtxEntry>> entry = index.EntryOf(table);
    if (!entry.ok() || !*entry || (*entry)->key != sample.key)
      return DoesNotFit(index, "the key it holds for record " + std::to_string(sample.recno) +
                                   " is not the key of that record");
  }
  return Status::Ok();
}

// The entries counted over the whole tree against the table's records.
Status CheckCounts(Table& table, NtxOrder& index, uint64_t entries, uint32_t highest_recno) {
  const ntx::NtxHeader& header = index.tree().header();
  const bool every_record = header.for_expr.empty() && !header.unique;
  // Records appended elsewhere since the table last counted are counted.
  if (entries != table.RecCount() || highest_recno > table.RecCount()) {
    if (Status s = table.Refresh(); !s.ok()) return s;
  }
  const uint32_t count = table.RecCount();
  if (highest_recno > count)
    return DoesNotFit(index, "it names record " + std::to_string(highest_recno) + " but the table holds " +
                                 std::to_string(count) + " records");
  if (every_record ? entries != count : entries > count)
    return DoesNotFit(index, "it holds " + std::to_string(entries) + " keys for the table's " +
                                 std::to_string(count) + " records");
  return Status::Ok();
}

}  // namespace

IndexFitCheck::IndexFitCheck(Table& table, NtxOrder& index) : table_(table), index_(index) {
  index.tree().StartCheck(check_, false, [this](std::string_view, uint32_t recno) {
    if (check_.restarts() != counted_restarts_) {
      // The reading began again on a tree another station changed.
      counted_restarts_ = check_.restarts();
      entries_ = 0;
      highest_recno_ = 0;
    }
    if (recno == 0) return;  // some writers put 0 on inner keys: no entry
    ++entries_;
    highest_recno_ = std::max(highest_recno_, recno);
  });
}

Result<std::unique_ptr<IndexFitCheck>> IndexFitCheck::Begin(Table& table, NtxOrder& index) {
  if (Status s = CheckKeyShape(table, index); !s.ok()) return s;
  if (Status s = CheckSpread(table, index); !s.ok()) return s;
  return std::unique_ptr<IndexFitCheck>(new IndexFitCheck(table, index));
}

Result<bool> IndexFitCheck::Step(uint64_t pages) {
  ntx::NtxTree& tree = index_.tree();
  // A file we may only read cannot be locked for writing; nothing of ours
  // changes it then, and another station's change shows as a fault or
  // starts the reading again.
  if (index_.writable()) {
    if (Status s = tree.Hold(); !s.ok()) return s;
  }
  Result<bool> done = tree.CheckSome(check_, pages);
  tree.Release();
  if (check_.restarts() != counted_restarts_) {
    // Begun again on a tree whose entries were not met yet.
    counted_restarts_ = check_.restarts();
    entries_ = 0;
    highest_recno_ = 0;
  }
  if (!done.ok()) return done.status();
  if (!*done) return false;
  if (Status s = CheckCounts(table_, index_, entries_, highest_recno_); !s.ok()) return s;
  return true;
}

Status CheckIndexFits(Table& table, NtxOrder& index) {
  Result<std::unique_ptr<IndexFitCheck>> check = IndexFitCheck::Begin(table, index);
  if (!check.ok()) return check.status();
  for (;;) {
    Result<bool> done = (*check)->Step(UINT64_MAX);
    if (!done.ok()) return done.status();
    if (*done) return Status::Ok();
  }
}

}  // namespace quillon
