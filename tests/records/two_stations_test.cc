// Two programs on one table at the same time, each in its own process,
// appending and editing as fast as keys come: a lock the other holds for a
// moment is waited for, so every append lands, each record keeps what its
// station typed, and the count and the end marker come out right.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "support/file_bytes.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

using testing::Station;

constexpr int kRounds = 25;
constexpr size_t kHeaderLength = 32 + 32 + 1;
constexpr size_t kRecordLength = 1 + 4;

// The station's part, in a child process: each round appends a record and
// types the station's letter into it, then marks and recalls record 1.
// Exits 0 when no refusal was ever shown.
[[noreturn]] void RunStation(const std::string& path, char letter) {
  int status = 0;
  try {
    Station s(path);
    for (int round = 0; round < kRounds && status == 0; ++round) {
      s.Run(std::string("<F12><Enter>") + letter + "<Enter><C-PgUp><F8><F8>");
      if (s.ScreenHas("locked") || s.ScreenHas("Can't") || s.ScreenHas("changed")) status = 2;
    }
  } catch (...) {
    status = 3;
  }
  _exit(status);
}

TEST(TwoStations, AppendingAndEditingTogetherEveryAppendLands) {
  const std::string path = testing::ScratchDir() + "/shared.dbf";
  testing::WriteTestTable(path, {{"WHO", 'C', 4}}, {{{"x"}}, {{"y"}}});
  pid_t children[2];
  const char letters[2] = {'A', 'B'};
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) RunStation(path, letters[i]);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a station was refused or failed: " << status;
  }

  const std::string file = testing::ReadFile(path);
  const uint32_t expected = 2 + 2 * kRounds;
  const uint32_t count = static_cast<unsigned char>(file[4]) | static_cast<unsigned char>(file[5]) << 8;
  EXPECT_EQ(count, expected);
  ASSERT_EQ(file.size(), kHeaderLength + expected * kRecordLength + 1);
  EXPECT_EQ(file.back(), '\x1A');
  std::map<std::string, int> typed;
  for (uint32_t recno = 3; recno <= expected; ++recno) {
    const std::string record = file.substr(kHeaderLength + (recno - 1) * kRecordLength, kRecordLength);
    EXPECT_EQ(record[0], ' ') << "record " << recno;
    ++typed[record.substr(1)];
  }
  EXPECT_EQ(typed["A   "], kRounds);
  EXPECT_EQ(typed["B   "], kRounds);
  EXPECT_EQ(file.substr(kHeaderLength, kRecordLength), " x   ") << "marked and recalled as often";
}

}  // namespace
}  // namespace quillon
