// The temporary names new files are written under: whose they are, read
// back from a folder entry, and which leftovers a new run removes.
#include "platform/engine/temporary_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryNames, TheOwnerIsReadBackOnlyFromANameOfTheFinalFile) {
  // The owner is parsed from a folder entry, so only the file-name part of the temporary path is
  // passed on.
  const std::string own = fs::path(TemporaryName("/data/OUT.txt", 3)).filename().string();
  std::optional<TemporaryOwner> owner = TemporaryNameOwner(own, "OUT.txt");
  ASSERT_TRUE(owner);
  // A name made by this process reads back this host and this process's pid.
  EXPECT_EQ(owner->host, TemporaryNameHost());
  EXPECT_EQ(owner->pid, ::getpid());
  // The temporary sits in the final file's own folder; only the last path part differs.
  EXPECT_EQ(TemporaryName("/data/OUT.txt", 3), "/data/" + own);
  // A bare file name gains "./", and the temporary starts with a dot and the final name, so its
  // first 10 characters are "./.OUT.txt".
  EXPECT_EQ(TemporaryName("OUT.txt", 0).substr(0, 10), "./.OUT.txt");

  // The accepted shape is a dot, the final name, host, pid, counter and "tmp", joined by dots; a
  // missing or non-digit part, a dotted host, trailing text or another final name is refused.
  const std::pair<std::string, bool> cases[] = {
      {".OUT.txt.box.42.0.tmp", true},
      {".OUT.txt.box.42.17.tmp", true},
      {".OUT.txt.42.0.tmp", false},      // no host
      {".OUT.txt.b.x.42.0.tmp", false},  // a host holds no dot
      {".OUT.txt.box.4x.0.tmp", false},
      {".OUT.txt.box.42.0.tmpx", false},
      {"OUT.txt.box.42.0.tmp", false},
      {".OUT.txt2.box.42.0.tmp", false},
      {".OUT.txt.box..0.tmp", false},
      {".OUT.txt.box.42..tmp", false},
      {".OUT.txt", false},
      {"OUT.txt", false},
  };
  for (const auto& [entry, ours] : cases) {
    std::optional<TemporaryOwner> found = TemporaryNameOwner(entry, "OUT.txt");
    EXPECT_EQ(found.has_value(), ours) << entry;
    // Every accepted case carries pid 42, and a refused one falls back to 42, so this passes only
    // if the pid is parsed correctly.
    EXPECT_EQ(found ? found->pid : 42, 42) << entry;
  }
}

TEST(TemporaryNames, OnlyLeftoversOfDeadProcessesOfThisHostAreRemoved) {
  const std::string dir = testing::ScratchDir();
  // The child exits at once and is reaped, so its pid belongs to a process that has ended.
  const pid_t child = ::fork();
  if (child == 0) _exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string& host = TemporaryNameHost();
  auto name = [&](const std::string& file, const std::string& on, int pid) {
    return "." + file + "." + on + "." + std::to_string(pid) + ".0.tmp";
  };
  const std::string dead = name("OUT.txt", host, child);
  // Every one of these must survive: a live parent, this process, another host, another output, a
  // name without a host, and the final file itself.
  const std::set<std::string> staying = {
      name("OUT.txt", host, ::getppid()),              // a running process
      name("OUT.txt", host, ::getpid()),               // this one
      name("OUT.txt", "elsewhere", child),             // another station's
      name("OTHER.txt", host, child),                  // another output's
      ".OUT.txt." + std::to_string(child) + ".0.tmp",  // not of the pattern
      "OUT.txt"};
  for (const std::string& file : staying) testing::WriteFile(dir + "/" + file, "x");
  testing::WriteFile(dir + "/" + dead, "x");
  RemoveDeadTemporaries(Env::Default(), dir + "/OUT.txt");
  std::set<std::string> left;
  for (auto& entry : fs::directory_iterator(dir)) left.insert(entry.path().filename().string());
  // Only the dead child's temporary on this host is gone.
  EXPECT_EQ(left, staying);
}

}  // namespace
}  // namespace quillon
