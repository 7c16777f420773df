/*
 * Finds and reads the .cpg file of a table, its name taken from the table's with the letter case
 * of its extension, and returns its path and at most kMaxCodePageFileBytes of its text.
 */
#include "platform/engine/code_page_file.h"

#include <cctype>

#include "platform/engine/file_names.h"

namespace quillon {
namespace {

// ".CPG" beside "PEOPLE.DBF", ".cpg" beside "people.dbf" or "data".
std::string PreferredName(const std::string& table_path) {
  std::string extension = ExtensionOf(table_path);
  // The extension includes its dot, so [1] is its first letter: ".DBF" gives ".CPG", while ".dbf"
  // or no extension gives ".cpg".
  bool capitals = extension.size() > 1 && std::isupper(static_cast<unsigned char>(extension[1]));
  return ReplaceExtension(table_path, capitals ? ".CPG" : ".cpg");
}

}  // namespace

std::optional<CodePageFile> ReadCodePageFile(Env& env, const std::string& table_path) {
  // An empty path means no file matches in any letter case.
  std::string path = env.FindIgnoringCase(PreferredName(table_path));
  if (path.empty()) return std::nullopt;
  Result<std::unique_ptr<File>> file = env.Open(path, false);
  if (!file.ok()) return std::nullopt;
  std::string text(kMaxCodePageFileBytes, '\0');
  Result<size_t> got = (*file)->ReadAt(0, text.data(), text.size());
  if (!got.ok()) return std::nullopt;
  // The text is cut to the bytes actually read, so a short file leaves no trailing NULs.
  text.resize(*got);
  return CodePageFile{path, std::move(text)};
}

}  // namespace quillon
