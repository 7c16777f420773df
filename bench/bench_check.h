// Benchmarks run on tables they made themselves: a step that fails there
// makes every figure wrong, so it ends the run with the reason.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/base/status.h"

inline void MustSucceed(const quillon::Status& status) {
  if (status.ok()) return;
  std::fprintf(stderr, "benchmark step failed: %s\n", status.message().c_str());
  std::exit(1);
}

template <typename T>
void MustSucceed(const quillon::Result<T>& result) {
  MustSucceed(result.ok() ? quillon::Status::Ok() : result.status());
}
