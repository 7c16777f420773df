/*
 * Every function splits the path at its last slash through NameStart, and an extension is looked
 * for only after that point, so a dot in a folder name never counts.
 */
#include "platform/engine/file_names.h"

namespace quillon {
namespace {

size_t NameStart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t start = NameStart(path);
  if (start == 0) return ".";
  return start == 1 ? "/" : path.substr(0, start - 1);
}

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string ExtensionOf(const std::string& path) {
  size_t dot = path.find_last_of('.');
  // In "x.y/z" the last dot lies in the folder, so the result is "".
  if (dot == std::string::npos || dot < NameStart(path)) return "";
  return path.substr(dot);
}

bool IsPlainFileName(const std::string& name) {
  if (name.find('/') != std::string::npos) return false;
  const std::string stem = ReplaceExtension(name, "");
  // An empty name, ".", ".." and "..txt" (stem ".") all give false.
  return stem.find_first_not_of('.') != std::string::npos;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  return path.substr(0, path.size() - ExtensionOf(path).size()) + extension;
}

}  // namespace quillon
