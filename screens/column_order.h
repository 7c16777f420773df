// ColumnOrder: the table ordered by one field's values for the grid, kept
// in an index file of the system's temporary folder, never beside the
// table. The keys are those an index on the field alone would hold (text
// byte by byte in the table's code page, numbers and dates by value), so the
// order is the one such an index gives. While it lives every record write of
// the table keeps it true (it is one of the table's open indexes); when it
// goes it leaves the table's open indexes and its file is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {

class ColumnOrder {
 public:
  // Told the records read so far and the records to read, now and then;
  // true stops the build.
  using Progress = std::function<bool(uint64_t read, uint64_t total)>;

  // Builds the order of field `field` in `folder`. Nothing (and no file)
  // when `progress` stopped it. kInvalidArgument for a memo or unknown
  // field; a read or write failure as the table or the system gave it. The
  // table's record pointer and order are left alone.
  static Result<std::unique_ptr<ColumnOrder>> Build(Table& table, int field, const Progress& progress,
                                                    const std::string& folder, Env* env = Env::Default());
  // The folder Build uses by default: the system's temporary folder.
  static std::string TemporaryFolder();

  ~ColumnOrder();
  ColumnOrder(const ColumnOrder&) = delete;
  ColumnOrder& operator=(const ColumnOrder&) = delete;

  int field() const { return field_; }
  const std::string& path() const { return path_; }
  // The order's moves; the table must stand on the record a step is given.
  RecordOrder& order() { return *order_; }

 private:
  ColumnOrder(Table& table, int field, std::string path, RecordOrder* order, Env* env)
      : table_(table), field_(field), path_(std::move(path)), order_(order), env_(env) {}

  Table& table_;
  int field_;
  std::string path_;
  RecordOrder* order_;  // owned by the table's open indexes
  Env* env_;
};

}  // namespace quillon
