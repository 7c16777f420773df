#include "find/record_scan.h"

#include <string>

#include "platform/engine/record_blocks.h"
#include "platform/engine/record_order.h"

namespace quillon {
namespace {

// Reading the clock for every record would cost as much as the comparison.
constexpr uint32_t kRecordsPerClockCheck = 256;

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

Result<ScanOutcome> ScanInFileOrder(Table& table, const std::function<bool(std::string_view)>& matches,
                                    Ticker& ticker) {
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

Result<ScanOutcome> ScanInOrder(Table& table, RecordOrder& order,
                                const std::function<bool(std::string_view)>& matches, Ticker& ticker) {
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
  if (table.order() != nullptr) return ScanInOrder(table, *table.order(), matches, ticker);
  return ScanInFileOrder(table, matches, ticker);
}

}  // namespace quillon
