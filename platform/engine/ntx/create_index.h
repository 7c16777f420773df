// Creating an NTX index over a table: the keys of the records are sorted
// (an external merge beyond the memory budget) and the tree is written in
// one bottom-up pass under a temporary name, then renamed into place and
// made the table's controlling order.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/table.h"

namespace quillon {

struct IndexBuildRequest {
  // ".ntx" is appended when the name has no extension; a name without a
  // folder is placed beside the table.
  std::string file_name;
  // The key expression as typed (stored in the header, outer blanks
  // trimmed) and its evaluator. The key's type (C, N, D, L) and length are
  // those of its value on the first record of the scan.
  std::string key_text;
  Evaluator key = Evaluator::Constant(Value::Undefined());
  // The FOR condition: only records meeting it enter. Its text is stored
  // in the header, unless it is blank or ".t.".
  std::string for_text;
  Evaluator for_condition = Evaluator::Constant(Value::Logical(true));
  // The scan (in the current order, from the top) stops at the first record
  // for which it is false.
  Evaluator while_condition = Evaluator::Constant(Value::Logical(true));
  // Only the first record (lowest number) of each key value enters.
  bool unique = false;

  // Sort memory; keys beyond it are merged from run files beside the index.
  size_t memory_budget = 64u << 20;
  // Keys per page; 0 takes the most that fit (tests use small pages).
  int max_keys = 0;
};

// The path CreateIndex writes for `file_name` next to `table_path`.
std::string IndexPathFor(const std::string& table_path, const std::string& file_name);

// Builds the index and installs it as the table's controlling order (the
// table then stands on its first record in key order). The order it takes
// control from stays open and kept true beside it (Table::AddIndex), unless
// the new file replaced it. On failure nothing
// is left under the index name or beside it, the table's order is
// unchanged, and the status says why: kInvalidArgument for a bad name, key
// or condition (or a name that is the table's own file), kIOError for a
// full disk or an unwritable folder.
Status CreateIndex(Table& table, const IndexBuildRequest& request, Env* env = Env::Default());

}  // namespace quillon
