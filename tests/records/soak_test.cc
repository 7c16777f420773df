// Four stations, each its own process, share one table with a memo file and
// two indexes opened as --index opens them, for the whole run: they edit
// fields and memos, mark and recall records and append, with short random
// pauses. Each logs what it wrote (with the time, taken under the record's
// lock, so that writes to one record are in order across stations) and
// what was refused. Afterwards soak_check.py reads the table with two
// independent readers and walks both indexes: every write that was not
// refused is there, nothing refused is, both indexes hold one entry per
// record in key order, and no lock was refused before the lock wait ran
// out. It prints the figures.
//
// QUILLON_SOAK_SECONDS sets the run time (10 in the suite; `make soak` runs
// it for minutes); QUILLON_TEST_SEED replays the stations' draws.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/open_indexes.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

using testing::Station;

constexpr int kStations = 4;
constexpr int kFirstRecords = 20;
constexpr int kNameWidth = 12;
constexpr int kNumberWidth = 8;
constexpr std::chrono::milliseconds kLockWait{1000};

int SoakSeconds() {
  const char* text = std::getenv("QUILLON_SOAK_SECONDS");
  const int seconds = text == nullptr ? 0 : std::atoi(text);
  return seconds > 0 ? seconds : 10;
}

// Nanoseconds on the clock every process of the machine shares.
long long MachineNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// One station's run: a log line per write ("W recno field nanos value"),
// per refusal ("R recno field waited_ms value") and per append
// ("A recno nanos").
class SoakStation {
 public:
  SoakStation(const std::string& dir, int number, uint32_t seed)
      : station_(dir + "/soak.dbf"),
        log_(dir + "/station" + std::to_string(number) + ".log"),
        letter_(static_cast<char>('A' + number)),
        number_(number),
        random_(seed) {
    if (!OpenNamedIndexes(station_.console(), station_.table(), {dir + "/byname.ntx", dir + "/bynum.ntx"}))
      throw std::runtime_error("the indexes did not open");
    station_.table().set_lock_wait(kLockWait);
  }

  void Run(long long until_nanos) {
    while (MachineNanos() < until_nanos) {
      const int draw = static_cast<int>(random_() % 100);
      if (draw < 15) {
        Append();
      } else {
        const uint32_t count = Table().RecCount();
        const uint32_t recno = 1 + static_cast<uint32_t>(random_() % count);
        if (draw < 45) {
          Write(recno, "NAME", Value::Character(Padded(NextText(), kNameWidth)));
        } else if (draw < 65) {
          Write(recno, "NUM", Value::Numeric(NextNumber(), kNumberWidth, 0));
        } else if (draw < 85) {
          Write(recno, "NOTES", Value::Memo(NextMemo()));
        } else {
          ToggleMark(recno);
        }
      }
      if (random_() % 4 == 0) usleep(static_cast<useconds_t>(random_() % 20000));
      if (random_() % 8 == 0) IgnoreStatus(Table().Refresh(), "the next lock reads afresh");
    }
    log_.flush();
  }

 private:
  quillon::Table& Table() { return station_.table(); }

  static std::string Padded(std::string text, int width) {
    text.resize(static_cast<size_t>(width), ' ');
    return text;
  }
  std::string NextText() { return std::string(1, letter_) + std::to_string(++sequence_); }
  double NextNumber() { return number_ * 10000000.0 + static_cast<double>(++sequence_); }
  std::string NextMemo() {
    std::string text = NextText() + " memo";
    const size_t length = random_() % 1400;
    while (text.size() < length) text += " " + std::to_string(random_() % 1000);
    return text;
  }
  static std::string Logged(const Value& value) {
    if (value.type == ValueType::kNumeric) return std::to_string(static_cast<long long>(value.number));
    std::string text = value.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // Takes the record's lock, waiting as the program waits; logs a refusal.
  bool Lock(uint32_t recno, const std::string& field, const std::string& value) {
    const long long asked = MachineNanos();
    Status locked = Table().LockRecord(recno);
    if (locked.ok()) return true;
    log_ << "R " << recno << ' ' << field << ' ' << (MachineNanos() - asked) / 1000000 << ' ' << value
         << '\n';
    return false;
  }

  void Write(uint32_t recno, const std::string& field, const Value& value) {
    const std::string logged = Logged(value);
    if (!Table().GoTo(recno).ok() || !Lock(recno, field, logged)) return;
    Status put = Table().FieldPut(Table().FieldPos(field), value);
    if (put.ok()) {
      log_ << "W " << recno << ' ' << field << ' ' << MachineNanos() << ' ' << logged << '\n';
    } else {
      log_ << "R " << recno << ' ' << field << " 0 " << logged << " (" << put.message() << ")\n";
    }
    Table().UnlockAll();
  }

  void ToggleMark(uint32_t recno) {
    if (!Table().GoTo(recno).ok() || !Lock(recno, "*", "?")) return;
    const bool mark = !Table().Deleted();
    Status put = mark ? Table().Delete() : Table().Recall();
    if (put.ok()) {
      log_ << "W " << recno << " * " << MachineNanos() << ' ' << (mark ? 1 : 0) << '\n';
    } else {
      log_ << "R " << recno << " * 0 " << (mark ? 1 : 0) << '\n';
    }
    Table().UnlockAll();
  }

  void Append() {
    Status added = Table().AppendBlank();
    if (!added.ok()) {
      log_ << "R 0 + 0 " << added.message() << '\n';
      return;
    }
    const uint32_t recno = Table().RecNo();
    log_ << "A " << recno << ' ' << MachineNanos() << '\n';
    const Value name = Value::Character(Padded(NextText(), kNameWidth));
    const Value number = Value::Numeric(NextNumber(), kNumberWidth, 0);
    for (const auto& [field, value] : {std::pair{"NAME", name}, std::pair{"NUM", number}}) {
      Status put = Table().FieldPut(Table().FieldPos(field), value);
      log_ << (put.ok() ? "W " : "R ") << recno << ' ' << field << ' ' << (put.ok() ? MachineNanos() : 0)
           << ' ' << Logged(value) << '\n';
    }
    Table().UnlockAll();
  }

  Station station_;
  std::ofstream log_;
  char letter_;
  int number_;
  std::mt19937 random_;
  long long sequence_ = 0;
};

void MakeSharedTable(const std::string& dir) {
  std::vector<testing::TestRecord> records;
  for (int i = 1; i <= kFirstRecords; ++i)
    records.push_back(
        {{"START" + std::to_string(i), std::to_string(i * 7 % 13), "first memo " + std::to_string(i)}});
  testing::WriteTestTable(dir + "/soak.dbf",
                          {{"NAME", 'C', kNameWidth}, {"NUM", 'N', kNumberWidth}, {"NOTES", 'M', 10}},
                          records);
  auto table = Table::Open(dir + "/soak.dbf");
  ASSERT_TRUE(table.ok()) << table.status().message();
  for (const auto& [file, key] : {std::pair{"byname", "NAME"}, std::pair{"bynum", "STR(NUM,8)"}}) {
    IndexBuildRequest request;
    request.file_name = file;
    request.key_text = key;
    auto compiled = Compile(**table, key);
    ASSERT_TRUE(compiled.ok()) << compiled.status().message();
    request.key = *compiled;
    ASSERT_TRUE(CreateIndex(**table, request).ok());
  }
}

TEST(Soak, FourStationsKeepEveryWriteAndBothIndexesTrue) {
  const uint32_t seed = testing::TestSeed();
  const int seconds = SoakSeconds();
  const std::string dir = testing::ScratchDir();
  MakeSharedTable(dir);
  const long long until = MachineNanos() + seconds * 1000000000LL;
  std::vector<pid_t> children;
  for (int number = 0; number < kStations; ++number) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      try {
        SoakStation(dir, number, seed + static_cast<uint32_t>(number)).Run(until);
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "station %d: %s\n", number, failure.what());
        status = 3;
      }
      _exit(status);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a station failed: " << status;
  }
  const testing::CommandResult check =
      testing::RunCommand("/usr/bin/python3 " + testing::SourceDir() + "/tests/records/soak_check.py " + dir +
                          " " + testing::ToolsDir() + " " + std::to_string(kLockWait.count()) + " " +
                          std::to_string(seconds) + " 2>&1");
  std::cout << check.output;
  EXPECT_EQ(check.status, 0) << check.output << testing::SeedTrace(seed);
}

}  // namespace
}  // namespace quillon
