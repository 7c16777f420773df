#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

namespace quillon::testing {
namespace {

std::vector<std::string>& ScratchDirs() {
  // Never destroyed: the remover below runs at exit, after function-local
  // statics made later than it would already be gone.
  static auto* dirs = new std::vector<std::string>;
  return *dirs;
}

struct RemoveScratchAtExit {
  ~RemoveScratchAtExit() {
    std::error_code ignored;
    for (const auto& dir : ScratchDirs()) std::filesystem::remove_all(dir, ignored);
  }
} remove_scratch_at_exit;

}  // namespace

std::string SourceDir() { return QUILLON_SOURCE_DIR; }
std::string BinaryDir() { return QUILLON_BINARY_DIR; }
std::string FixturesDir() { return SourceDir() + "/../shared/fixtures"; }
std::string ToolsDir() { return SourceDir() + "/../shared/tools"; }

std::string ScratchDir() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a scratch folder";
    return "/tmp";
  }
  ScratchDirs().push_back(buffer.data());
  return buffer.data();
}

}  // namespace quillon::testing
