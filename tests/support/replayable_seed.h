// The seed of a randomised test: QUILLON_TEST_SEED when it is set (to replay
// a failure), a fresh one otherwise. The test shows it in every failure
// with SCOPED_TRACE(SeedTrace(seed)).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace quillon::testing {

inline uint32_t ReplayableSeed() {
  if (const char* replay = std::getenv("QUILLON_TEST_SEED")) {
    return static_cast<uint32_t>(std::strtoul(replay, nullptr, 10));
  }
  return std::random_device{}();
}

inline std::string SeedTrace(uint32_t seed) {
  return "replay with QUILLON_TEST_SEED=" + std::to_string(seed);
}

}  // namespace quillon::testing
