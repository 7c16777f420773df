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

// What one read of the tree finds: the entries with a record number, the
// highest record number, a spread of samples (every `stride`-th entry met
// and the last), and every entry of the `watched` record (0: none).
class EntrySurvey {
 public:
  EntrySurvey(uint32_t record_count, uint32_t watched)
      : stride_(std::max<uint64_t>(1, record_count / kSpotChecks)), watched_(watched) {}

  void Visit(std::string_view key, uint32_t recno) {
    if (recno == 0) return;  // some writers put 0 on inner keys: no entry
    if (recno == watched_) watched_entries_.push_back({std::string(key), recno});
    if (entries_ % stride_ == 0 && samples_.size() <= kSpotChecks)
      samples_.push_back({std::string(key), recno});
    last_.key.assign(key);  // the buffer is reused from entry to entry
    last_.recno = recno;
    ++entries_;
    highest_recno_ = std::max(highest_recno_, recno);
  }
  uint64_t entries() const { return entries_; }
  const std::vector<ntx::NtxEntry>& watched_entries() const { return watched_entries_; }
  uint32_t highest_recno() const { return highest_recno_; }
  std::vector<ntx::NtxEntry> samples() const {
    std::vector<ntx::NtxEntry> all = samples_;
    if (entries_ > 0 && !(all.back() == last_)) all.push_back(last_);
    return all;
  }

 private:
  uint64_t stride_;
  uint32_t watched_;
  std::vector<ntx::NtxEntry> watched_entries_;
  uint64_t entries_ = 0;
  uint32_t highest_recno_ = 0;
  std::vector<ntx::NtxEntry> samples_;
  ntx::NtxEntry last_;
};

// The walked entries against the table.
Status CheckEntries(Table& table, NtxOrder& index, const EntrySurvey& survey) {
  const ntx::NtxHeader& header = index.tree().header();
  const uint32_t count = table.RecCount();
  if (survey.highest_recno() > count)
    return DoesNotFit(index, "it names record " + std::to_string(survey.highest_recno()) +
                                 " but the table holds " + std::to_string(count) + " records");
  const bool every_record = header.for_expr.empty() && !header.unique;
  if (every_record ? survey.entries() != count : survey.entries() > count)
    return DoesNotFit(index, "it holds " + std::to_string(survey.entries()) + " keys for the table's " +
                                 std::to_string(count) + " records");
  for (const ntx::NtxEntry& sample : survey.samples()) {
    if (Status s = table.GoTo(sample.recno); !s.ok()) return s;
    Result<std::optional<ntx::NtxEntry>> entry = index.EntryOf(table);
    if (!entry.ok() || !*entry || (*entry)->key != sample.key)
      return DoesNotFit(index, "the key it holds for record " + std::to_string(sample.recno) +
                                   " is not the key of that record");
  }
  return Status::Ok();
}

// The record of a write that was cut short against its entries in the
// tree: the spot checks could well miss the one record that is ahead of
// the tree.
Status CheckCutShortRecord(Table& table, NtxOrder& index, const EntrySurvey& survey, uint32_t recno) {
  std::vector<ntx::NtxEntry> expected;
  if (recno <= table.RecCount()) {
    if (Status s = table.GoTo(recno); !s.ok()) return s;
    Result<std::optional<ntx::NtxEntry>> entry = index.EntryOf(table);
    if (!entry.ok()) return entry.status();
    if (*entry) expected.push_back(**entry);
  }
  const std::vector<ntx::NtxEntry>& held = survey.watched_entries();
  // A unique index holds no entry for a record whose key another holds.
  const bool agrees = held == expected || (index.tree().header().unique && held.empty());
  if (agrees) return Status::Ok();
  return DoesNotFit(index,
                    "a write of record " + std::to_string(recno) +
                        " was cut short (the program making it stopped) and the index does not hold that "
                        "record's key; build the index again");
}

}  // namespace

Status CheckIndexFits(Table& table, NtxOrder& index) {
  if (Status s = CheckKeyShape(table, index); !s.ok()) return s;
  ntx::NtxTree& tree = index.tree();
  // A file we may only read cannot be locked for writing; nothing of ours
  // changes it then, and another station's change shows as a fault.
  if (index.writable()) {
    if (Status s = tree.Hold(); !s.ok()) return s;
  }
  // Records appended elsewhere before the lock was taken are counted.
  Status read = table.Refresh();
  // Under the lock a mark is a writer's that stopped, never one at work.
  Result<std::optional<uint32_t>> cut_short = tree.CutShortRecord();
  if (read.ok() && !cut_short.ok()) read = cut_short.status();
  const uint32_t watched = read.ok() && *cut_short ? **cut_short : 0;
  EntrySurvey survey(table.RecCount(), watched);
  if (read.ok())
    read =
        tree.Verify(false, [&](std::string_view key, uint32_t recno) { survey.Visit(key, recno); }).status();
  if (read.ok()) read = CheckEntries(table, index, survey);
  if (read.ok() && watched != 0) read = CheckCutShortRecord(table, index, survey, watched);
  if (read.ok() && watched != 0 && index.writable())
    IgnoreStatus(tree.ClearCutShortMark(),
                 "a mark left behind only has the next start check the record again");
  tree.Release();
  return read;
}

}  // namespace quillon
