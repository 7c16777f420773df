// Steps of a test that must succeed.
//
// EXPECT_OK(outcome) is usable wherever an expression is (a for loop's first
// and last parts included): a Status or Result that is not ok records a
// failure at the caller's line with its message; the test goes on.
//
// OpenOk, SkipOk and BlockOk do an engine step the same way and return
// something harmless after a failure, so that a broken setup shows one
// clear failure instead of a crash.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/status.h"
#include "platform/table_engine.h"

namespace quillon::testing {

inline void ExpectOkAt(const Status& status, const char* file, int line) {
  if (!status.ok()) ADD_FAILURE_AT(file, line) << status.message();
}

template <typename T>
void ExpectOkAt(const Result<T>& result, const char* file, int line) {
  if (!result.ok()) ADD_FAILURE_AT(file, line) << result.status().message();
}

// The open table, or null (after a failure) when the open was refused.
std::unique_ptr<Table> OpenOk(const std::string& path, OpenMode mode = OpenMode::kShared, Env* env = nullptr);

// The records table.Skip(n) moved, or 0 (after a failure) when it failed.
int64_t SkipOk(Table& table, int64_t n);

// The expression "{||text}" compiled against the table, or a constant .F.
// (after a failure) when it does not compile.
Evaluator BlockOk(Table& table, const std::string& text);

}  // namespace quillon::testing

#define EXPECT_OK(outcome) ::quillon::testing::ExpectOkAt((outcome), __FILE__, __LINE__)
