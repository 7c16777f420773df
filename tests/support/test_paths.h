// Paths the tests need: the source tree (fixtures, demo table), the build
// tree (the quillon binary) and a fresh scratch folder per test.
#pragma once

#include <string>

namespace quillon::testing {

// Root of the source tree.
std::string SourceDir();
// Root of the build tree; the quillon binary is at BinaryDir() + "/quillon".
std::string BinaryDir();
// The shared folder (fixtures and tools): beside the checkout, or $QUILLON_SHARED.
std::string SharedDir();
// The shared fixtures written by other programs (read-only).
std::string FixturesDir();
// The shared interop tools (dbf-dump, ntx-walk).
std::string ToolsDir();
// A new empty folder, unique to the calling test; removed when the process ends.
std::string ScratchDir();

}  // namespace quillon::testing
