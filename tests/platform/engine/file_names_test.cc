// Folder, file name and extension of paths, as plain text.
#include "platform/engine/file_names.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// One path and what each function must give for it, the last being the path with .dbt in place of
// its extension.
struct NameCase {
  std::string path, folder, name, extension, as_dbt;
};

// A bare name has folder ".". The extension is the file name's last dot and what follows, so a dot
// in a folder never counts and a trailing dot alone does. ReplaceExtension swaps just that part.
TEST(FileNames, PartsOfPaths) {
  const NameCase cases[] = {
      {"/data/people.dbf", "/data", "people.dbf", ".dbf", "/data/people.dbt"},
      {"people.DBF", ".", "people.DBF", ".DBF", "people.dbt"},
      {"/people", "/", "people", "", "/people.dbt"},
      {"/x.y/data", "/x.y", "data", "", "/x.y/data.dbt"},  // a dot in the folder is no extension
      {"a/b.c.d", "a", "b.c.d", ".d", "a/b.c.dbt"},
      {"dir/name.", "dir", "name.", ".", "dir/name.dbt"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
    EXPECT_EQ(ReplaceExtension(c.path, ".dbt"), c.as_dbt) << c.path;
  }
}

// A plain name has no slash and does not start with a dot. Spaces and a trailing dot are allowed;
// empty text is refused.
TEST(FileNames, PlainNamesHoldNoFolderAndMoreThanAnExtension) {
  const std::pair<std::string, bool> cases[] = {
      {"OUT", true},    {"OUT.TXT", true}, {"A.", true},   {"A B", true},  {"..X", false},
      {"../UP", false}, {"/Q2", false},    {"/", false},   {"A/B", false}, {".NTX", false},
      {".", false},     {"..", false},     {"...", false}, {"", false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(IsPlainFileName(name), plain) << name;
}

}  // namespace
}  // namespace quillon
