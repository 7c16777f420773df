/*
 * Builds the temporary names a file is written under before it takes its final name, reads the
 * owner back out of such a name, and removes the leftovers of dead processes. TemporaryName joins
 * the folder, a dot, the final name, the host, the pid, the attempt and ".tmp". TemporaryNameOwner
 * takes such an entry apart from the right. RemoveDeadTemporaries lists the folder and removes
 * only entries of this host whose process is neither this one nor still running. The host text is
 * made once and kept, so names built and names parsed in one run agree.
 */
#include "platform/engine/temporary_names.h"

#include <unistd.h>

#include <cctype>
#include <charconv>

#include "platform/engine/file_names.h"

namespace quillon {
namespace {

// Longer host names are cut to this many characters.
constexpr size_t kMostHostChars = 32;
constexpr std::string_view kTemporaryEnd = ".tmp";

// The host name with only letters, digits and "-": no dot, so that the
// parts of a temporary name can be told apart from the right.
std::string NameOfThisHost() {
  // Zero-filled and given one byte less than its size, so the text still ends in a NUL when
  // gethostname truncates it without one.
  char name[256] = {};
  std::string host;
  // On failure the host stays empty and becomes "host" below.
  if (::gethostname(name, sizeof name - 1) == 0) host = name;
  for (char& c : host) {
    // "my.box_1" becomes "my-box-1"; the cast keeps isalnum defined for bytes above 127.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '-';
  }
  if (host.size() > kMostHostChars) host.resize(kMostHostChars);
  return host.empty() ? "host" : host;
}

std::optional<int> Number(std::string_view digits) {
  int value = 0;
  // Nine digits at most always fit in an int, so from_chars cannot overflow here; the whole text
  // must be consumed, so "12a" gives nothing.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The part of `text` after its last dot, which `text` then loses.
std::string_view TakeLastPart(std::string_view& text) {
  // "box.42.0" gives "0" and leaves "box.42"; with no dot the whole text is taken and nothing is
  // left.
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) {
    std::string_view whole = text;
    text = {};
    return whole;
  }
  std::string_view last = text.substr(dot + 1);
  text = text.substr(0, dot);
  return last;
}

}  // namespace

const std::string& TemporaryNameHost() {
  // Made on first use and kept for the rest of the process.
  static const std::string host = NameOfThisHost();
  return host;
}

std::string TemporaryName(const std::string& final_path, int attempt) {
  const std::string folder = FolderOf(final_path);
  // With folder "/data", name "t.dbf", host "box", pid 42 and attempt 0 this gives
  // "/data/.t.dbf.box.42.0.tmp"; a root folder drops its "/" so the name does not start with "//".
  return (folder == "/" ? "" : folder) + "/." + FileNameOf(final_path) + "." + TemporaryNameHost() + "." +
         std::to_string(::getpid()) + "." + std::to_string(attempt) + std::string(kTemporaryEnd);
}

std::optional<TemporaryOwner> TemporaryNameOwner(const std::string& entry, const std::string& final_name) {
  const std::string start = "." + final_name + ".";
  std::string_view rest(entry);
  // Strictly longer, so at least one character lies between the start and ".tmp".
  if (rest.size() <= start.size() + kTemporaryEnd.size() || !rest.starts_with(start) ||
      !rest.ends_with(kTemporaryEnd))
    return std::nullopt;
  rest = rest.substr(start.size(), rest.size() - start.size() - kTemporaryEnd.size());
  const std::optional<int> attempt = Number(TakeLastPart(rest));
  const std::optional<int> pid = Number(TakeLastPart(rest));
  // A host holds no dot, so ".t.dbf.bak.box.42.0.tmp" leaves "bak.box" and is not taken for a
  // temporary of "t.dbf".
  if (!attempt || !pid || rest.empty() || rest.find('.') != std::string_view::npos) return std::nullopt;
  return TemporaryOwner{std::string(rest), *pid};
}

void RemoveDeadTemporaries(Env* env, const std::string& final_path) {
  const std::string folder = FolderOf(final_path);
  const std::string name = FileNameOf(final_path);
  Result<std::vector<std::string>> entries = env->FolderEntries(folder);
  if (!entries.ok()) return;
  for (const std::string& entry : *entries) {
    const std::optional<TemporaryOwner> owner = TemporaryNameOwner(entry, name);
    // This process's own entries stay, as it may still be writing them; a pid of another host says
    // nothing about processes here.
    if (!owner || owner->host != TemporaryNameHost() || owner->pid == ::getpid() ||
        env->ProcessRunning(owner->pid))
      continue;
    // A leftover that cannot be removed is only left as it was.
    static_cast<void>(env->Remove((folder == "/" ? "" : folder) + "/" + entry));
  }
}

}  // namespace quillon
