// The staged writer: pieces of every size reach the file in the order they
// came, through the buffer or, when as large as it, straight; a failed
// write is kept, answered to every later call, and leaves the older file
// under the final name untouched.
#include "platform/engine/staged_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/faulty_env.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::ReadFile;

// Pieces small and large, each of its own byte, so that a piece out of
// place shows.
std::vector<std::string> Pieces() {
  const size_t buffer = StagedFile::kWriteBufferBytes;
  std::vector<std::string> pieces;
  char byte = 'a';
  for (const size_t size : {size_t{10}, buffer, size_t{3}, buffer - 1, buffer + 5, size_t{1}, 3 * buffer})
    pieces.emplace_back(size, byte++);
  return pieces;
}

TEST(StagedFileTest, PiecesOfEverySizeReachTheFileInOrder) {
  const std::string path = testing::ScratchDir() + "/staged.txt";
  auto file = StagedFile::Create(Env::Default(), path);
  ASSERT_TRUE(file.ok());
  std::string expected;
  for (const std::string& piece : Pieces()) {
    ASSERT_TRUE((*file)->Append(piece).ok());
    expected += piece;
  }
  ASSERT_TRUE((*file)->Complete(false).ok());
  ASSERT_TRUE((*file)->Commit(false).ok());
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(StagedFileTest, AFailedLargeWriteIsKeptAndTheOlderFileStays) {
  const std::string path = testing::ScratchDir() + "/staged.txt";
  testing::WriteFile(path, "older");
  testing::FaultyEnv env;
  auto file = StagedFile::Create(&env, path);
  ASSERT_TRUE(file.ok());
  const std::string temporary = (*file)->temporary_path();
  ASSERT_TRUE((*file)->Append("small").ok());
  // The small piece goes out first, then the large one fails.
  env.writes_until_failure = 1;
  const Status failed = (*file)->Append(std::string(StagedFile::kWriteBufferBytes, 'x'));
  EXPECT_EQ(failed.code(), Status::Code::kIOError);
  EXPECT_EQ((*file)->Append("more").code(), Status::Code::kIOError);
  EXPECT_FALSE((*file)->Commit(false).ok());
  file->reset();
  EXPECT_EQ(ReadFile(path), "older");
  EXPECT_FALSE(Env::Default()->Exists(temporary));
}

}  // namespace
}  // namespace quillon
