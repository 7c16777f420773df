#include "find/record_scan.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ordered_records.h"
#include "platform/engine/record_blocks.h"
#include "platform/engine/record_order.h"

namespace quillon {
namespace {

// Reading the clock for every record would cost as much as the comparison.
constexpr uint32_t kRecordsPerClockCheck = 256;

// In key order, the records this near the start are read and compared
// themselves; past them, all the records are compared in file order first.
constexpr uint32_t kNearRecords = 4096;

// Record numbers handed out at a time by the order, once the matches are
// known.
constexpr size_t kRecnoBatch = 16384;

// Decides before each record whether the watch's tick is due.
class Ticker {
 public:
  explicit Ticker(const ScanWatch& watch) : watch_(watch) {}

  // True: the scan stops once this record has been examined.
  bool Before(uint32_t recno) {
    if (started_ && ++since_check_ < kRecordsPerClockCheck) return false;
    since_check_ = 0;
    const auto now = watch_.now();
    if (started_ && now - last_tick_ < watch_.interval) return false;
    started_ = true;
    last_tick_ = now;
    return watch_.tick(recno);
  }

 private:
  const ScanWatch& watch_;
  bool started_ = false;
  uint32_t since_check_ = 0;
  std::chrono::steady_clock::time_point last_tick_;
};

using Matcher = std::function<bool(std::string_view)>;

Result<ScanOutcome> ScanInFileOrder(Table& table, const Matcher& matches, Ticker& ticker) {
  ScanOutcome outcome;
  RecordBlocks blocks(table, table.RecNo());
  for (;;) {
    Result<uint32_t> got = blocks.Next();
    if (!got.ok()) return got.status();
    if (*got == 0) return outcome;
    for (uint32_t i = 0; i < *got; ++i) {
      const uint32_t recno = blocks.first() + i;
      const bool stop = ticker.Before(recno);
      outcome.last_examined = recno;
      if (matches(blocks.record(i))) {
        outcome.found = recno;
        return outcome;
      }
      if (stop) {
        outcome.stopped = true;
        outcome.next = recno + 1 <= table.RecCount() ? recno + 1 : 0;
        return outcome;
      }
    }
  }
}

// The scan in key order. The records near the start are read in batches
// and compared (a match is often near); then every record is compared once
// in file order, which reads the file at full speed, and the order's
// record numbers are walked to the first that matched, without reading a
// record again.
class KeyOrderScan {
 public:
  KeyOrderScan(Table& table, const Matcher& matches, Ticker& ticker)
      : table_(table), matches_(matches), ticker_(ticker) {}

  Result<ScanOutcome> Run(std::unique_ptr<RecordOrder::Run> run) {
    Result<bool> done = Examine(table_.RecNo());
    if (!done.ok()) return done.status();
    if (*done) return Finish(run.get());
    OrderedRecords records(table_, std::move(run), {.most_records = kNearRecords});
    while (examined_ < kNearRecords) {
      Result<uint32_t> got = records.Next();
      if (!got.ok()) return got.status();
      for (uint32_t i = 0; i < *got; ++i) {
        if (Consider(records.recno(i), matches_(records.record(i)))) {
          if (outcome_.stopped) outcome_.next = i + 1 < *got ? records.recno(i + 1) : 0;
          if (outcome_.stopped && i + 1 == *got && !records.ended()) return Finish(&records.run());
          return outcome_;
        }
      }
      if (records.ended()) return outcome_;
    }
    return ScanMatches(records.run());
  }

 private:
  // Examines record `recno` read on its own; true when the scan ends there.
  Result<bool> Examine(uint32_t recno) {
    Result<uint32_t> got = table_.ReadRecords(recno, 1, record_);
    if (!got.ok()) return got.status();
    if (*got == 0) return true;  // the file ends before the record (cut short elsewhere)
    return Consider(recno, matches_(record_));
  }

  // True when the scan ends at record `recno`, which `matched` or not: it
  // matched, or the watch stopped the scan (outcome_.next is then still to
  // be set).
  bool Consider(uint32_t recno, bool matched) {
    ++examined_;
    const bool stop = ticker_.Before(recno);
    outcome_.last_examined = recno;
    if (matched) {
      outcome_.found = recno;
      return true;
    }
    outcome_.stopped = stop;
    return stop;
  }

  // The outcome, with the record after the last one examined taken from
  // the run when the scan was stopped.
  Result<ScanOutcome> Finish(RecordOrder::Run* run) {
    if (outcome_.stopped && run != nullptr) {
      std::vector<uint32_t> next;
      if (Status s = run->Take(1, next); !s.ok()) return s;
      outcome_.next = next.empty() ? 0 : next.front();
    }
    return outcome_;
  }

  // Compares every record in file order; false when the watch stopped it.
  Result<bool> MarkMatches() {
    matched_.assign(static_cast<size_t>(table_.RecCount()) + 1, false);
    RecordBlocks blocks(table_, 1);
    for (;;) {
      Result<uint32_t> got = blocks.Next();
      if (!got.ok()) return got.status();
      if (*got == 0) return true;
      bool stop = false;
      for (uint32_t i = 0; i < *got; ++i) {
        const uint32_t recno = blocks.first() + i;
        stop = ticker_.Before(recno) || stop;
        if (recno >= matched_.size()) continue;
        const bool matched = matches_(blocks.record(i));
        matched_[recno] = matched;
        any_matched_ = any_matched_ || matched;
      }
      if (stop) return false;
    }
  }

  Result<ScanOutcome> ScanMatches(RecordOrder::Run& run) {
    Result<bool> marked = MarkMatches();
    if (!marked.ok()) return marked.status();
    if (!*marked) {
      outcome_.stopped = true;
      return Finish(&run);
    }
    if (!any_matched_) {
      // No record of the file matched, so none after this one in key order
      // does: the scan ends on the order's last record, as a walk would.
      RecordOrder::Step last = table_.order()->Last();
      if (!last.ok()) return last.status();
      // A record counted since the marks were made, or an entry past the
      // file's records, is read on its own by the walk below.
      if (table_.RecCount() + 1 == matched_.size() && last->has_value() && **last < matched_.size()) {
        outcome_.last_examined = **last;
        return outcome_;
      }
    }
    std::vector<uint32_t> recnos;
    for (;;) {
      recnos.clear();
      if (Status s = run.Take(kRecnoBatch, recnos); !s.ok()) return s;
      for (size_t i = 0; i < recnos.size(); ++i) {
        const uint32_t recno = recnos[i];
        Result<bool> done =
            recno < matched_.size() ? Result<bool>(Consider(recno, matched_[recno])) : Examine(recno);
        if (!done.ok()) return done.status();
        if (!*done) continue;
        if (outcome_.stopped && !outcome_.found) {
          if (i + 1 < recnos.size()) {
            outcome_.next = recnos[i + 1];
            return outcome_;
          }
          return Finish(&run);
        }
        return outcome_;
      }
      if (recnos.size() < kRecnoBatch) return outcome_;
    }
  }

  Table& table_;
  const Matcher& matches_;
  Ticker& ticker_;
  ScanOutcome outcome_;
  uint64_t examined_ = 0;
  std::string record_;
  // One flag per record number (0 unused): whether the record matched.
  std::vector<bool> matched_;
  bool any_matched_ = false;
};

// One record at a time, each next one asked of the order.
Result<ScanOutcome> ScanStepping(Table& table, RecordOrder& order, const Matcher& matches, Ticker& ticker) {
  ScanOutcome outcome;
  std::string record;
  for (uint32_t recno = table.RecNo();;) {
    Result<uint32_t> got = table.ReadRecords(recno, 1, record);
    if (!got.ok()) return got.status();
    if (*got == 0) return outcome;  // the file ends before the record (cut short elsewhere)
    const bool stop = ticker.Before(recno);
    outcome.last_examined = recno;
    if (matches(record)) {
      outcome.found = recno;
      return outcome;
    }
    RecordOrder::Step next = order.Next(recno);
    if (!next.ok()) return next.status();
    if (stop) {
      outcome.stopped = true;
      outcome.next = next->value_or(0);
      return outcome;
    }
    if (!next->has_value()) return outcome;
    recno = **next;
  }
}

}  // namespace

Result<ScanOutcome> ScanForward(Table& table, const std::function<bool(std::string_view record)>& matches,
                                const ScanWatch& watch) {
  if (table.Eof()) return ScanOutcome{};
  Ticker ticker(watch);
  RecordOrder* order = table.order();
  if (order == nullptr) return ScanInFileOrder(table, matches, ticker);
  Result<std::unique_ptr<RecordOrder::Run>> run = order->RunAfter(table.RecNo());
  if (!run.ok()) return run.status();
  if (!*run) return ScanStepping(table, *order, matches, ticker);
  return KeyOrderScan(table, matches, ticker).Run(std::move(*run));
}

}  // namespace quillon
