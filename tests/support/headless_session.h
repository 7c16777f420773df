// Runs the whole program on a headless console, as main() runs it on the
// terminal. Tests queue input on `backend` first; when the program waits
// for more input than was queued the run stops there (ScriptExhausted) and
// the backend shows the screen as it stood at that wait.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse_table.h"
#include "support/headless_console.h"
#include "support/test_paths.h"

namespace quillon::testing {

class HeadlessSession : public HeadlessConsole {
 public:
  explicit HeadlessSession(int rows = 25, int cols = 80) : HeadlessConsole(rows, cols, /*take_over=*/false) {}

  // The exit status, or nothing when the input ran out before a quit.
  using HeadlessConsole::Run;
  std::optional<int> Run(const std::vector<std::string>& args) {
    try {
      return RunQuillon(console(), args);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }
};

// A test that runs in a scratch folder of its own, so that tables are named
// as a user types them ("t" for t.dbf).
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchDir();
    ASSERT_EQ(getcwd(old_cwd_, sizeof old_cwd_), old_cwd_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }

  std::string dir_;

 private:
  char old_cwd_[4096];
};

inline constexpr Colour kBlackOnCyan{0, 3};          // "N/BG"
inline constexpr Colour kWhiteOnBlack{7, 0};         // "W/N"
inline constexpr Colour kBrightWhiteOnBlack{15, 0};  // "W+/N"
inline constexpr Colour kBrightGreenOnBlack{10, 0};  // "G+/N"
inline constexpr Colour kFrameColour{11, 1};         // "BG+/B"
inline constexpr Colour kBlackOnWhite{0, 7};         // "N/W"

}  // namespace quillon::testing
