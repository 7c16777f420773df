/*
 * Collects index entries as fixed records (key bytes, then the record number big-endian) in one
 * in-memory batch, which is ordered through an array of Items holding each record's first 8 bytes
 * and its place. When batch and items reach the budget, Add sorts the batch and spills it to a new
 * run file. Finish spills the last batch if runs exist, counts the entries, and StartMerge primes
 * a heap of runs. Next then serves records from the batch or the heap, dropping repeated keys when
 * unique.
 */
#include "platform/engine/ntx/key_sorter.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/engine/temporary_names.h"

namespace quillon::ntx {
namespace {

// The first 8 bytes are read big-endian and zero-filled past `size`, so comparing prefixes as
// numbers orders records as memcmp would. A 6-byte record pads with two zeros; SortBatch then has
// no rest to compare, so equal prefixes mean equal records.
uint64_t Prefix(const char* record, size_t size) {
  uint64_t p = 0;
  for (size_t i = 0; i < 8; ++i) p = (p << 8) | (i < size ? static_cast<unsigned char>(record[i]) : 0);
  return p;
}

// Run files are temporary files of this name in the sort's folder.
std::string RunFileStem(const std::string& dir) { return dir + "/quillon-sort"; }

// A new run file, under the next name that nothing holds.
Result<std::unique_ptr<File>> CreateRunFile(Env* env, const std::string& dir, std::string& path) {
  // The serial is shared by every sorter in the process, so two sorts in one folder start from
  // different names. A name already held on disk is skipped.
  static std::atomic<int> serial{0};
  for (int attempt = 0;; ++attempt) {
    path = TemporaryName(RunFileStem(dir), serial++);
    Result<std::unique_ptr<File>> file = env->CreateNew(path);
    if (file.ok() || attempt >= 100 || !env->NameInUse(path)) return file;
  }
}

}  // namespace

// A sorted run in a temporary file, read back through a buffer.
struct KeySorter::Run {
  std::string path;
  std::unique_ptr<File> file;
  uint64_t size = 0;
  uint64_t read_pos = 0;
  std::string buffer;
  size_t buffer_pos = 0;
  const char* current = nullptr;
};

KeySorter::KeySorter(size_t key_size, bool unique, std::string temp_dir, size_t memory_budget, Env* env)
    : key_size_(key_size),
      record_size_(key_size + 4),
      unique_(unique),
      temp_dir_(std::move(temp_dir)),
      budget_(memory_budget),
      env_(env) {}

KeySorter::~KeySorter() {
  for (auto& run : runs_) {
    run->file.reset();
    // What cannot be removed now goes with a later sort's clean-up.
    IgnoreStatus(env_->Remove(run->path), "a run file left behind goes with a later sort's clean-up");
  }
}

void KeySorter::Reserve(uint64_t expected) {
  // Records and items the budget holds, plus one: Add spills only once the sizes reach the budget,
  // after storing the record that crosses it.
  uint64_t fit = budget_ / (record_size_ + sizeof(Item)) + 1;
  uint64_t records = std::min(expected, fit);
  batch_.Reserve(static_cast<size_t>(records * record_size_));
  items_.Reserve(static_cast<size_t>(records * sizeof(Item)));
}

Status KeySorter::Add(std::string_view key, uint32_t recno) {
  size_t at = batch_.size();
  char number[4];
  // Big-endian, so memcmp over whole records orders equal keys by record number: 258 becomes 00 00
  // 01 02, after 1 as 00 00 00 01.
  for (int b = 0; b < 4; ++b) number[b] = static_cast<char>(recno >> (24 - 8 * b));
  batch_.Append(key.data(), key_size_);
  batch_.Append(number, 4);
  Item item{Prefix(batch_.data() + at, record_size_), static_cast<uint32_t>(at / record_size_)};
  items_.Append(&item, sizeof item);
  if (batch_.size() + items_.size() >= budget_) return SpillBatch();
  return Status::Ok();
}

// Orders the batch by its 8-byte prefixes, then by the rest of the records.
Status KeySorter::SortBatch() {
  const char* base = batch_.data();
  const size_t rest = record_size_ > 8 ? record_size_ - 8 : 0;
  const size_t size = record_size_;
  // Only the items move. Ties in the prefix fall to memcmp from byte 8 on, and a record of 8 bytes
  // or fewer lies wholly in its prefix.
  std::sort(items(), items() + item_count(), [&](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (rest == 0) return false;
    return std::memcmp(base + a.index * size + 8, base + b.index * size + 8, rest) < 0;
  });
  batch_pos_ = 0;
  return Status::Ok();
}

Status KeySorter::SpillBatch() {
  Status s = SortBatch();
  if (!s.ok()) return s;
  auto run = std::make_unique<Run>();
  // The runs of a sort that was killed are found beside the first one.
  if (runs_.empty()) RemoveDeadTemporaries(env_, RunFileStem(temp_dir_));
  Result<std::unique_ptr<File>> file = CreateRunFile(env_, temp_dir_, run->path);
  if (!file.ok()) return file.status();
  run->file = std::move(*file);
  runs_.push_back(std::move(run));
  Run& r = *runs_.back();
  std::string out;
  out.reserve(1 << 20);
  const char* previous = nullptr;
  for (size_t i = 0; i < item_count(); ++i) {
    const char* record = batch_.data() + items()[i].index * record_size_;
    // With unique, only the first record of each key in sorted order is written, which is its
    // lowest record number. Repeats spread over several runs are dropped again by Next.
    if (unique_ && previous && std::memcmp(previous, record, key_size_) == 0) continue;
    previous = record;
    out.append(record, record_size_);
    if (out.size() >= (1 << 20)) {
      s = r.file->WriteAt(r.size, out);
      if (!s.ok()) return s;
      r.size += out.size();
      out.clear();
    }
  }
  if (!out.empty()) {
    s = r.file->WriteAt(r.size, out);
    if (!s.ok()) return s;
    r.size += out.size();
  }
  // The buffers keep their memory for the next batch.
  batch_.clear();
  items_.clear();
  return Status::Ok();
}

Status KeySorter::Finish() {
  uint64_t total = 0;
  // With runs, the last batch must go to a run too, so the merge sees every entry. Without runs,
  // the batch is sorted and served from memory and never written.
  if (!runs_.empty() && !batch_.empty()) {
    Status s = SpillBatch();
    if (!s.ok()) return s;
  }
  if (runs_.empty()) {
    Status s = SortBatch();
    if (!s.ok()) return s;
    total = item_count();
  } else {
    for (auto& run : runs_) total += run->size / record_size_;
  }
  Status s = StartMerge();
  if (!s.ok()) return s;
  if (!unique_) {
    count_ = total;
    return Status::Ok();
  }
  // Count the distinct keys in one pass, then start over.
  uint64_t distinct = 0;
  std::string key;
  uint32_t recno;
  for (;;) {
    // Next drops keys repeated across runs, so each true result is one distinct key.
    Result<bool> more = Next(key, recno);
    if (!more.ok()) return more.status();
    if (!*more) break;
    ++distinct;
  }
  count_ = distinct;
  return StartMerge();
}

Status KeySorter::StartMerge() {
  have_last_ = false;
  batch_pos_ = 0;
  memory_run_active_ = runs_.empty();
  heap_.clear();
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = *runs_[i];
    run.read_pos = 0;
    run.buffer.clear();
    run.buffer_pos = 0;
    run.current = nullptr;
  }
  for (size_t i = 0; i < runs_.size(); ++i) {
    Status s = AdvanceRun(*runs_[i]);
    if (!s.ok()) return s;
    if (runs_[i]->current) heap_.push_back(i);
  }
  // A standard heap keeps its greatest element first, so ordering by "comes after" puts the run
  // with the smallest current record at the front.
  auto greater = [this](size_t a, size_t b) { return RunAfter(a, b); };
  std::make_heap(heap_.begin(), heap_.end(), greater);
  return Status::Ok();
}

bool KeySorter::RunAfter(size_t a, size_t b) const {
  // The whole record is compared, key then record number, so equal keys leave the merge in record
  // number order.
  return std::memcmp(runs_[a]->current, runs_[b]->current, record_size_) > 0;
}

// Moves a run to its next record (null at its end), refilling its buffer.
Status KeySorter::AdvanceRun(Run& run) {
  if (run.buffer_pos + record_size_ > run.buffer.size()) {
    // The merge memory is split among runs, never below one record each. With 3 runs of 14-byte
    // records, 4194304 / 3 = 1398101, which is cut to 1398096, exactly 99864 records.
    size_t chunk = std::max<size_t>(record_size_, kMergeBufferBytes / std::max<size_t>(1, runs_.size()));
    chunk -= chunk % record_size_;
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, run.size - run.read_pos));
    run.buffer.resize(want);
    run.buffer_pos = 0;
    if (want == 0) {
      run.current = nullptr;
      return Status::Ok();
    }
    Result<size_t> got = run.file->ReadAt(run.read_pos, run.buffer.data(), want);
    if (!got.ok()) return got.status();
    if (*got != want) return Status::IOError(run.path + ": sort run is cut short");
    run.read_pos += want;
  }
  run.current = run.buffer.data() + run.buffer_pos;
  run.buffer_pos += record_size_;
  return Status::Ok();
}

Result<const char*> KeySorter::NextRecord() {
  if (memory_run_active_) {
    if (batch_pos_ >= item_count()) return static_cast<const char*>(nullptr);
    return batch_.data() + items()[batch_pos_++].index * record_size_;
  }
  if (heap_.empty()) return static_cast<const char*>(nullptr);
  auto greater = [this](size_t a, size_t b) { return RunAfter(a, b); };
  // pop_heap moves the run with the smallest record to the back, where it is copied, advanced, and
  // then pushed back or dropped at its end.
  std::pop_heap(heap_.begin(), heap_.end(), greater);
  size_t index = heap_.back();
  Run& run = *runs_[index];
  // The record must outlive the buffer refill below.
  last_record_.assign(run.current, record_size_);
  Status s = AdvanceRun(run);
  if (!s.ok()) return s;
  if (run.current) {
    std::push_heap(heap_.begin(), heap_.end(), greater);
  } else {
    heap_.pop_back();
  }
  return last_record_.data();
}

Result<bool> KeySorter::Next(std::string& key, uint32_t& recno) {
  for (;;) {
    Result<const char*> record = NextRecord();
    if (!record.ok()) return record.status();
    const char* r = *record;
    if (!r) return false;
    // Records of one key arrive in record number order, so skipping those equal to the last served
    // key keeps the lowest record number.
    if (unique_ && have_last_ && std::memcmp(last_key_.data(), r, key_size_) == 0) continue;
    if (unique_) {
      last_key_.assign(r, key_size_);
      have_last_ = true;
    }
    key.assign(r, key_size_);
    recno = 0;
    for (int b = 0; b < 4; ++b) recno = (recno << 8) | static_cast<unsigned char>(r[key_size_ + b]);
    return true;
  }
}

}  // namespace quillon::ntx
