// Shift+F2: the distinct values of the grid's current column with the
// number of records holding each, most frequent first, in a pick list.
// Enter on a value sets the grid's filter to the records holding it. The
// count reads the whole table, with a window telling how far it has come;
// Esc stops it and nothing is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "screens/session.h"

namespace quillon {

// The values counted, each by its bytes as the record stores them. Memory
// is bounded: past `max_distinct` different values, a value not met
// before is counted among the others.
class ValueTally {
 public:
  explicit ValueTally(size_t max_distinct = kDefaultMaxDistinct) : max_distinct_(max_distinct) {}
  static constexpr size_t kDefaultMaxDistinct = 100000;

  void Add(std::string_view value);
  // The values with their counts, most frequent first; values of the same
  // count in byte order.
  std::vector<std::pair<std::string, uint64_t>> MostFrequent() const;
  // Records whose value came after the limit.
  uint64_t others() const { return others_; }

 private:
  size_t max_distinct_;
  std::unordered_map<std::string, uint64_t> counts_;
  uint64_t others_ = 0;
};

// Every record's value of `field` into `tally`, in record-number order,
// telling `progress` (records read, records to read) now and then; false
// when `progress` stopped the count by giving true.
Result<bool> CountColumnValues(Table& table, const FieldInfo& field, ValueTally& tally,
                               const std::function<bool(uint64_t read, uint64_t total)>& progress);

void ShowColumnValues(Session& session);

}  // namespace quillon
