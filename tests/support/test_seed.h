// Seeds of the tests that draw random numbers. Every such test takes its
// seed from here and says it in its output, so that a failure seen once can
// be run again: QUILLON_TEST_SEED=<seed> replays it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>

namespace quillon::testing {

// The seed in $QUILLON_TEST_SEED (decimal, 0 to 2^32 - 1); nothing when it
// is unset, empty or not such a number.
inline std::optional<uint32_t> SeedFromEnvironment() {
  const char* text = std::getenv("QUILLON_TEST_SEED");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0' || text[0] == '-' || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The seed of the running test: $QUILLON_TEST_SEED when set, otherwise
// `usual` (a test that runs the same draws each time), or a fresh one per
// run when `usual` is empty. Printed and recorded with the test's result.
inline uint32_t TestSeed(std::optional<uint32_t> usual = std::nullopt) {
  std::optional<uint32_t> seed = SeedFromEnvironment();
  if (!seed) seed = usual ? *usual : std::random_device{}();
  std::cout << "random seed " << *seed << " (QUILLON_TEST_SEED=" << *seed << " replays it)\n";
  ::testing::Test::RecordProperty("seed", std::to_string(*seed));
  return *seed;
}

// What a failure shows, so that it can be run again with its draws.
inline std::string SeedTrace(uint32_t seed) {
  return "replay with QUILLON_TEST_SEED=" + std::to_string(seed);
}

}  // namespace quillon::testing
