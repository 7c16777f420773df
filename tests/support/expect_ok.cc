/*
 * Each helper runs one engine step and, on failure, records a non-fatal test failure naming its
 * input and the engine's message. It then returns null, 0 or an evaluator that is always .F., so
 * the test goes on without crashing.
 */
#include "support/expect_ok.h"

#include <gtest/gtest.h>

namespace quillon::testing {

std::unique_ptr<Table> OpenOk(const std::string& path, OpenMode mode, Env* env) {
  auto table = Table::Open(path, mode, env);
  EXPECT_TRUE(table.ok()) << path << ": " << table.status().message();
  return table.ok() ? std::move(*table) : nullptr;
}

int64_t SkipOk(Table& table, int64_t n) {
  Result<int64_t> moved = table.Skip(n);
  EXPECT_TRUE(moved.ok()) << "skip " << n << ": " << moved.status().message();
  return moved.ok() ? *moved : 0;
}

Evaluator BlockOk(Table& table, const std::string& text) {
  // The text is wrapped as a code block with no parameters before it is compiled.
  Result<Evaluator> e = Compile(table, "{||" + text + "}");
  EXPECT_TRUE(e.ok()) << text << ": " << e.status().message();
  return e.ok() ? *e : Evaluator::Constant(Value::Logical(false));
}

}  // namespace quillon::testing
