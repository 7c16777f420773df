// What the tests of written files need around a folder: its names, links
// planted where a writer will write (as another user of a shared folder
// can plant them), and whether they were written through.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/engine/temporary_names.h"
#include "support/file_bytes.h"

namespace quillon::testing {

// The names in a folder, "." and ".." left out.
inline std::set<std::string> FolderNames(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* listing = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(listing)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(listing);
  }
  return names;
}

inline bool IsLink(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

inline bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Links at the first temporary name of `final_path` and at `final_path`
// itself, each to a file of its own in `bait_dir` holding known bytes.
struct PlantedLinks {
  std::string final_path;
  std::string temporary_target, final_target;
  static constexpr const char* kBait = "bait: must stay as it is";

  PlantedLinks(const std::string& final_path_in, const std::string& bait_dir) : final_path(final_path_in) {
    const std::string stem = bait_dir + "/" + std::to_string(++Count());
    temporary_target = stem + ".temporary-target";
    final_target = stem + ".final-target";
    WriteFile(temporary_target, kBait);
    WriteFile(final_target, kBait);
    static_cast<void>(::symlink(temporary_target.c_str(), TemporaryName(final_path, 0).c_str()));
    static_cast<void>(::symlink(final_target.c_str(), final_path.c_str()));
  }
  // Both link targets hold their bytes still.
  bool TargetsUntouched() const {
    return ReadFile(temporary_target) == kBait && ReadFile(final_target) == kBait;
  }
  std::string planted_temporary() const { return TemporaryName(final_path, 0); }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
};

}  // namespace quillon::testing
