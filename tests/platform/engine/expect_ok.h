// Shortcuts for engine tests whose setup must succeed: each one records a
// test failure with the engine's message and returns something harmless, so
// a broken setup shows one clear failure instead of a crash.
#pragma once

#include <memory>
#include <string>

#include "platform/table_engine.h"

namespace quillon::testing {

// The open table, or null (after a failure) when the open was refused.
std::unique_ptr<Table> OpenOk(const std::string& path, OpenMode mode = OpenMode::kShared, Env* env = nullptr);

// The records table.Skip(n) moved, or 0 (after a failure) when it failed.
int64_t SkipOk(Table& table, int64_t n);

// The expression "{||text}" compiled against the table, or a constant .F.
// (after a failure) when it does not compile.
Evaluator BlockOk(Table& table, const std::string& text);

}  // namespace quillon::testing
