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

// The record of a write that was cut short against its entries in the
// tree: the spot checks could well miss the one record that is ahead of
// the tree.
Status CheckCutShortRecord(Table& table, NtxOrder& index, const std::vector<ntx::NtxEntry>& held,
                           uint32_t recno) {
  std::vector<ntx::NtxEntry> expected;
  if (recno <= table.RecCount()) {
    if (Status s = table.GoTo(recno); !s.ok()) return s;
    Result<std::optional<ntx::NtxEntry>> entry = index.EntryOf(table);
    if (!entry.ok()) return entry.status();
    if (*entry) expected.push_back(**entry);
  }
  // A unique index holds no entry for a record whose key another holds.
  const bool agrees = held == expected || (index.tree().header().unique && held.empty());
  if (agrees) return Status::Ok();
  return DoesNotFit(index,
                    "a write of record " + std::to_string(recno) +
                        " was cut short (the program making it stopped) and the index does not hold that "
                        "record's key; build the index again");
}

}  // namespace

IndexFitCheck::IndexFitCheck(Table& table, NtxOrder& index) : table_(table), index_(index) {
  index.tree().StartCheck(check_, false, [this](std::string_view key, uint32_t recno) {
    // The first entry of a reading, or of one begun again on a tree
    // another station changed.
    if (!walk_begun_ || check_.restarts() != counted_restarts_) BeginWalk();
    if (recno == 0) return;  // some writers put 0 on inner keys: no entry
    if (recno == watched_) watched_entries_.push_back({std::string(key), recno});
    ++entries_;
    highest_recno_ = std::max(highest_recno_, recno);
  });
}

void IndexFitCheck::BeginWalk() {
  walk_begun_ = true;
  counted_restarts_ = check_.restarts();
  entries_ = 0;
  highest_recno_ = 0;
  watched_entries_.clear();
  // Read while a step holds the index lock: a mark is then a writer's that
  // stopped, never one at work.
  Result<std::optional<uint32_t>> cut_short = index_.tree().CutShortRecord();
  mark_status_ = cut_short.ok() ? Status::Ok() : cut_short.status();
  watched_ = cut_short.ok() && *cut_short ? **cut_short : 0;
}

Status IndexFitCheck::CheckWholeTree() {
  if (!walk_begun_) BeginWalk();  // a tree without entries
  if (!mark_status_.ok()) return mark_status_;
  if (Status s = CheckCounts(table_, index_, entries_, highest_recno_); !s.ok()) return s;
  if (watched_ == 0) return Status::Ok();
  const uint32_t here = table_.RecNo();
  Status fits = CheckCutShortRecord(table_, index_, watched_entries_, watched_);
  if (Status back = table_.GoTo(here); fits.ok()) fits = back;
  if (fits.ok() && index_.writable())
    IgnoreStatus(index_.tree().ClearCutShortMark(),
                 "a mark left behind only has the next start check the record again");
  return fits;
}

Result<std::unique_ptr<IndexFitCheck>> IndexFitCheck::Begin(Table& table, NtxOrder& index) {
  // Under the index lock, so that another station's write is never seen
  // with its record written and its index change still to come.
  const bool take_lock = index.writable() && !index.tree().held();
  if (take_lock) {
    if (Status s = index.tree().Hold(); !s.ok()) return s;
  }
  Status first_screen = CheckKeyShape(table, index);
  if (first_screen.ok()) first_screen = CheckSpread(table, index);
  if (take_lock) index.tree().Release();
  if (!first_screen.ok()) return first_screen;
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
  // Begun again on a tree whose entries were not met yet.
  if (check_.restarts() != counted_restarts_) walk_begun_ = false;
  // The whole tree is checked against the table while the lock still
  // holds, so that the mark of a write cut short is still the one read.
  Result<bool> checked = done;
  if (done.ok() && *done) {
    if (Status s = CheckWholeTree(); !s.ok()) checked = s;
  }
  tree.Release();
  return checked;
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
