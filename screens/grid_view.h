// GridView: what the main grid shows of the table beyond its own order: a
// column order (ascending or descending) and a filter, each optional. The
// grid moves through the view; with neither in force it moves through the
// table as it always has. Nothing of the view is written beside the table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/status.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/table.h"
#include "screens/column_order.h"
#include "screens/record_sequence.h"

namespace quillon {

// The records that meet a filter, counted a block at a time in record-number
// order so that the count never keeps the user waiting.
struct FilterCount {
  uint32_t next_recno = 1;  // the first record not counted yet
  uint64_t meeting = 0;     // records counted that meet the condition
  bool done = false;
};

class GridView {
 public:
  GridView() = default;
  GridView(const GridView&) = delete;
  GridView& operator=(const GridView&) = delete;

  // ---- The grid's moves: through the view when one is in force ----------------
  Status GoTop(Table& table);
  Status GoBottom(Table& table);
  // Moves n records (negative: back) as far as the view allows, never
  // resting on the end position; gives the records moved.
  Result<long> Skip(Table& table, long n);
  // Whether any of the view is in force.
  bool active() const { return sort_ != nullptr || filter_.has_value(); }

  // ---- Column order ----------------------------------------------------------
  // Takes over `order`, ascending or descending; nothing: the table's order.
  void SetSort(std::unique_ptr<ColumnOrder> order, bool descending);
  // The column order in force, from now on descending.
  void SetDescending() { descending_ = sort_ != nullptr; }
  const ColumnOrder* sort() const { return sort_.get(); }
  bool descending() const { return descending_; }

  // ---- Filter -----------------------------------------------------------------
  // Shows only the records for which `condition` (compiled on `table`,
  // giving a logical) is true; its text names it on the screen.
  void SetFilter(std::string text, Evaluator condition);
  void ClearFilter();
  const std::optional<std::string>& filter_text() const { return filter_text_; }
  // Whether the current record of `table` meets the filter (true without one).
  Result<bool> Meets(Table& table) const;
  // Counts on for about `records` more records; the count starts over after
  // Recount (a record changed). Nothing to do without a filter.
  Status CountSome(Table& table, uint32_t records);
  void Recount() { count_ = FilterCount{}; }
  const FilterCount& count() const { return count_; }

  // The column order in force ("NAME descending"); empty without one.
  std::string SortText(const Table& table) const;
  // The view in force in a few words ("NAME ascending", "filter CITY = "Zürich"",
  // both joined with ", "); empty without one.
  std::string Description(const Table& table) const;

 private:
  // The sequence the grid walks now; `holder` keeps its parts alive.
  struct Walk;
  std::unique_ptr<Walk> Sequence(Table& table);

  std::unique_ptr<ColumnOrder> sort_;
  bool descending_ = false;
  std::optional<Evaluator> filter_;
  std::optional<std::string> filter_text_;
  FilterCount count_;
};

}  // namespace quillon
