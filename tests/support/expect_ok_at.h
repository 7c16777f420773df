// EXPECT_OK(outcome): a step of a test that must succeed, usable wherever an
// expression is (a for loop's first and last parts included). A Status or
// Result that is not ok records a failure at the caller's line with its
// message; the test goes on.
#pragma once

#include <gtest/gtest.h>

#include "platform/base/status.h"

namespace quillon::testing {

inline void ExpectOkAt(const Status& status, const char* file, int line) {
  if (!status.ok()) ADD_FAILURE_AT(file, line) << status.message();
}

template <typename T>
void ExpectOkAt(const Result<T>& result, const char* file, int line) {
  if (!result.ok()) ADD_FAILURE_AT(file, line) << result.status().message();
}

}  // namespace quillon::testing

#define EXPECT_OK(outcome) ::quillon::testing::ExpectOkAt((outcome), __FILE__, __LINE__)
