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
// The shared folder stands beside the checkout; QUILLON_SHARED points
// elsewhere when it does not.
std::string SharedDir() {
  const char* configured = getenv("QUILLON_SHARED");
  std::string dir = configured && *configured ? configured : SourceDir() + "/../shared";
  std::error_code ignored;
  if (!std::filesystem::is_directory(dir + "/fixtures", ignored)) {
    ADD_FAILURE() << "the shared folder (fixtures and interop tools) is not at " << dir
                  << ": put it beside the checkout as ../shared, or set QUILLON_SHARED to its path";
  }
  return dir;
}

std::string FixturesDir() { return SharedDir() + "/fixtures"; }
std::string ToolsDir() { return SharedDir() + "/tools"; }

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
