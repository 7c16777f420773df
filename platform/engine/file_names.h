// Parts of file paths as plain text, without asking the file system: the
// folder, the file name and its extension.
#pragma once

#include <string>

namespace quillon {

// The folder holding the file: "." for a bare name, "/" for a file at the root.
std::string FolderOf(const std::string& path);
// The file name without its folder.
std::string FileNameOf(const std::string& path);
// The extension of the file name with its dot; "" when it has none.
std::string ExtensionOf(const std::string& path);
// True when `name` is a file name alone: no "/" (no folder, no way out of
// the folder it is meant for), and something other than dots before its
// extension.
bool IsPlainFileName(const std::string& name);
// The path with `extension` (dot included) in place of its own, or added
// when it has none.
std::string ReplaceExtension(const std::string& path, const std::string& extension);

}  // namespace quillon
