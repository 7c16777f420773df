// Finding and reading the .cpg file beside a table: letter cases of the
// name, no file, a file that cannot be read, and what its bytes hold.
#include "platform/engine/code_page_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/forwarding_env.h"
#include "support/forwarding_file.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

// A file's name and bytes; it describes both a file to write before the lookup and the file the
// lookup is expected to find.
struct SidecarFile {
  std::string name;
  std::string bytes;
};

struct Case {
  const char* what;
  std::string table;                 // relative to a fresh folder
  std::vector<SidecarFile> files;    // written beside it first
  // Empty when the lookup must return nothing.
  std::optional<SidecarFile> found;  // the file read and its text
};

TEST(CodePageFile, FoundByTheTablesNameInAnyLetterCase) {
  // 300 bytes; the expected text is cut to its first kMaxCodePageFileBytes bytes.
  const std::string long_text(300, '9');
  const Case cases[] = {
      {"lower case", "t.dbf", {{"t.cpg", "UTF-8"}}, SidecarFile{"t.cpg", "UTF-8"}},
      {"trailing newline kept", "t.dbf", {{"t.cpg", "1252\r\n"}}, SidecarFile{"t.cpg", "1252\r\n"}},
      {"capitals", "T.DBF", {{"T.CPG", "866"}}, SidecarFile{"T.CPG", "866"}},
      {"capitals beside a lower-case table", "t.dbf", {{"t.CPG", "866"}}, SidecarFile{"t.CPG", "866"}},
      {"mixed case", "Data.Dbf", {{"data.cPg", "866"}}, SidecarFile{"data.cPg", "866"}},
      {"lower case beside a capital table", "T.DBF", {{"t.cpg", "866"}}, SidecarFile{"t.cpg", "866"}},
      {"both: the table's case wins", "T.DBF", {{"T.CPG", "A"}, {"t.cpg", "B"}}, SidecarFile{"T.CPG", "A"}},
      {"both: lower case wins", "t.dbf", {{"T.CPG", "A"}, {"t.cpg", "B"}}, SidecarFile{"t.cpg", "B"}},
      {"table without extension", "data", {{"data.cpg", "UTF-8"}}, SidecarFile{"data.cpg", "UTF-8"}},
      {"empty file", "t.dbf", {{"t.cpg", ""}}, SidecarFile{"t.cpg", ""}},
      {"long file read in part",
       "t.dbf",
       {{"t.cpg", long_text}},
       SidecarFile{"t.cpg", long_text.substr(0, kMaxCodePageFileBytes)}},
      {"missing", "t.dbf", {}, std::nullopt},
      {"another table's", "t.dbf", {{"u.cpg", "866"}, {"t.dbf.cpg", "866"}}, std::nullopt},
      {"a longer name", "t.dbf", {{"tt.cpg", "866"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets its own folder, so files written for one case cannot be found by another.
    std::string dir = testing::ScratchDir();
    for (const SidecarFile& f : c.files) testing::WriteFile(dir + "/" + f.name, f.bytes);
    // Only the sidecar files are written; the table file itself never exists, so the lookup goes
    // by the table's name alone.
    std::optional<CodePageFile> got = ReadCodePageFile(*Env::Default(), dir + "/" + c.table);
    ASSERT_EQ(got.has_value(), c.found.has_value()) << c.what;
    // When nothing was found and nothing was expected, there is no path or text to compare.
    if (!got) continue;
    // The path names the file as it lies on disk, in its own letter case, which may differ from
    // the table's.
    EXPECT_EQ(got->path, dir + "/" + c.found->name) << c.what;
    EXPECT_EQ(got->text, c.found->bytes) << c.what;
  }
}

TEST(CodePageFile, AFolderOfThatNameIsNoFile) {
  std::string dir = testing::ScratchDir();
  // A folder takes the name the lookup would try first.
  ASSERT_EQ(::mkdir((dir + "/t.cpg").c_str(), 0777), 0);
  EXPECT_FALSE(ReadCodePageFile(*Env::Default(), dir + "/t.dbf"));
}

// The .cpg file opens or reads with an error.
class UnreadableEnv final : public testing::ForwardingEnv {
 public:
  // True fails at Open; false lets the open through and fails every read instead.
  bool fail_open = false;

  Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) override {
    if (fail_open) return Status::IOError(path + ": cannot open: Permission denied");
    return ForwardingEnv::Open(path, writable);
  }

 protected:
  // Every file handed here comes back wrapped so that each ReadAt fails, which tests the case
  // where the file opens but cannot be read.
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    struct FailingReads final : testing::ForwardingFile {
      using ForwardingFile::ForwardingFile;
      Result<size_t> ReadAt(uint64_t, char*, size_t) override { return Status::IOError("cannot read: EIO"); }
    };
    return std::make_unique<FailingReads>(std::move(file));
  }
};

TEST(CodePageFile, UnreadableFileIsTakenAsNone) {
  std::string dir = testing::ScratchDir();
  testing::WriteFile(dir + "/t.cpg", "UTF-8");
  // Both failure points are tried, each with a fresh env.
  for (bool fail_open : {true, false}) {
    UnreadableEnv env;
    env.fail_open = fail_open;
    EXPECT_FALSE(ReadCodePageFile(env, dir + "/t.dbf")) << fail_open;
  }
  // The same file through the default env is found, so the misses above come from the failing env
  // alone.
  EXPECT_TRUE(ReadCodePageFile(*Env::Default(), dir + "/t.dbf"));
}

}  // namespace
}  // namespace quillon
