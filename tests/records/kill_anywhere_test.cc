// kill -9 at any moment of a write: a process of its own edits a field, a
// memo, appends, marks a record (F8) with an index whose FOR condition
// reads DELETED(), builds an index, exports or writes an HTML page, and is
// killed after a random pause. Afterwards:
//   - the table reads (python3-dbfread) as before the operation or as after
//     it, never in between;
//   - no file is left under a real name that is not whole: every name in the
//     folder is a file of the table, or a finished output byte for byte as
//     an unkilled run writes it, or a temporary name;
//   - the indexes opened as --index opens them are either refused at start
//     with a reason, or hold exactly the entries of the records.
//
// The pause is drawn from the seed up to a little more than the operation
// takes unkilled, so that kills land all through it. QUILLON_KILL_TRIALS
// sets the trials per operation (3 in the suite); QUILLON_TEST_SEED
// replays a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/open_indexes.h"
#include "output/html_table.h"
#include "platform/engine/ntx/index_fit.h"
#include "platform/engine/temporary_names.h"
#include "support/file_bytes.h"
#include "support/forwarding_env.h"
#include "support/forwarding_file.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/test_seed.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::Station;

constexpr int kRecords = 3000;
const std::vector<std::string> kIndexes = {"name.ntx", "gone.ntx"};
// Files an operation writes anew; each is whole or absent after a kill.
const std::vector<std::string> kOutputs = {"built.ntx", "out.txt", "page.html"};

int TrialsPerOperation() {
  const char* text = std::getenv("QUILLON_KILL_TRIALS");
  const int trials = text == nullptr ? 0 : std::atoi(text);
  return trials > 0 ? trials : 3;
}

Evaluator CompiledOrThrow(Table& table, const std::string& text) {
  auto compiled = Compile(table, text);
  if (!compiled.ok()) throw std::runtime_error(compiled.status().message());
  return *compiled;
}

void BuildIndex(Table& table, const std::string& file, const std::string& key, const std::string& for_text) {
  IndexBuildRequest request;
  request.file_name = file;
  request.key_text = key;
  request.key = CompiledOrThrow(table, key);
  if (!for_text.empty()) {
    request.for_text = for_text;
    request.for_condition = CompiledOrThrow(table, for_text);
  }
  Status built = CreateIndex(table, request);
  if (!built.ok()) throw std::runtime_error(built.message());
}

// The table every trial starts from, with its memo file and two indexes.
void MakeBase(const std::string& dir) {
  std::vector<testing::TestRecord> records;
  for (int i = 1; i <= kRecords; ++i) {
    records.push_back({{"N" + std::to_string(i * 7919 % kRecords), std::to_string(i),
                        i % 50 == 0 ? "memo of record " + std::to_string(i) : ""},
                       i % 3 == 0});
  }
  testing::WriteTestTable(dir + "/kill.dbf", {{"NAME", 'C', 10}, {"NUM", 'N', 6}, {"NOTES", 'M', 10}},
                          records);
  auto table = Table::Open(dir + "/kill.dbf");
  if (!table.ok()) throw std::runtime_error(table.status().message());
  BuildIndex(**table, "name", "NAME", "");
  BuildIndex(**table, "gone", "NAME", "DELETED()");
}

// The station of an operation: the table and its indexes opened as the
// program opens them with --index, the browser on the first record in
// name order.
std::unique_ptr<Station> OpenStation(const std::string& dir) {
  auto station = std::make_unique<Station>(dir + "/kill.dbf");
  std::vector<std::string> names;
  for (const std::string& index : kIndexes) names.push_back(dir + "/" + index);
  if (!OpenNamedIndexes(station->console(), station->table(), names))
    throw std::runtime_error("the indexes were refused before the operation");
  station->Start();
  return station;
}

struct Operation {
  std::string name;
  std::function<void(Station&, const std::string& dir)> run;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"edit", [](Station& s, const std::string&) { s.Run("<Enter>KILLED<Enter>"); }},
      {"memo edit",
       [](Station& s, const std::string&) {
         Table& t = s.table();
         if (!t.GoTo(50).ok() || !t.LockRecord().ok()) throw std::runtime_error("record 50 cannot be locked");
         Status put = t.FieldPut(t.FieldPos("NOTES"), Value::Memo(std::string(3000, 'm') + " new memo"));
         if (!put.ok()) throw std::runtime_error(put.message());
       }},
      // F12 appends a blank record (the text typed into it afterwards is an
      // edit of its own).
      {"append", [](Station& s, const std::string&) { s.Run("<F12>"); }},
      {"F8 with a FOR DELETED() index", [](Station& s, const std::string&) { s.Run("<F8>"); }},
      {"index build",
       [](Station& s, const std::string&) { BuildIndex(s.table(), "built", "NAME+STR(NUM,6)", ""); }},
      {"export",
       [](Station& s, const std::string& dir) {
         CopyOptions options;
         options.file = dir + "/out.txt";
         options.kind = CopyKind::kDelimited;
         auto copied = CopyOut(s.table(), options);
         if (!copied.ok()) throw std::runtime_error(copied.status().message());
       }},
      {"HTML",
       [](Station& s, const std::string& dir) {
         if (!WriteBrowserAsHtml(s.console(), &s.session().browser(), dir + "/page.html", "Killed",
                                 s.table().RecCount(), s.table()))
           throw std::runtime_error("the page was not written");
       }},
  };
  return operations;
}

// Runs `operation` in a child process on the table in `dir`. The child
// says when it is ready and when it is done; it is killed `kill_after` after it
// is ready (nothing: after it is done). Gives how long the operation took
// when it finished before the kill.
std::optional<std::chrono::microseconds> RunAndKill(const Operation& operation, const std::string& dir,
                                                    std::optional<std::chrono::microseconds> kill_after) {
  int to_parent[2];
  if (pipe(to_parent) != 0) throw std::runtime_error("no pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("no fork");
  if (child == 0) {
    close(to_parent[0]);
    try {
      std::unique_ptr<Station> station = OpenStation(dir);
      if (write(to_parent[1], "r", 1) != 1) _exit(4);
      operation.run(*station, dir);
      if (write(to_parent[1], "d", 1) != 1) _exit(4);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "%s: %s\n", operation.name.c_str(), failure.what());
      _exit(3);
    }
    for (;;) pause();
  }
  close(to_parent[1]);
  char said = 0;
  std::optional<std::chrono::microseconds> took;
  if (read(to_parent[0], &said, 1) == 1) {
    const auto ready = std::chrono::steady_clock::now();
    if (kill_after) {
      std::this_thread::sleep_for(*kill_after);
    } else if (read(to_parent[0], &said, 1) == 1) {
      took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - ready);
    }
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(to_parent[0]);
  if (WIFEXITED(status))
    throw std::runtime_error(operation.name + " failed: exit " + std::to_string(WEXITSTATUS(status)));
  return took;
}

// What python3-dbfread reads: every record, marks and memos included.
std::string ReadByDbfread(const std::string& dir) {
  const testing::CommandResult dump =
      testing::RunCommand(testing::ToolsDir() + "/dbf-dump " + dir + "/kill.dbf 2>&1");
  return std::to_string(dump.status) + "\n" + dump.output;
}

void CopyFolder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// The folder's names that are neither files of the table, whole outputs,
// nor temporary names.
std::vector<std::string> StrayNames(const std::string& dir, const std::string& reference) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name == "kill.dbf" || name == "kill.dbt" ||
        std::find(kIndexes.begin(), kIndexes.end(), name) != kIndexes.end())
      continue;
    if (std::find(kOutputs.begin(), kOutputs.end(), name) != kOutputs.end()) {
      if (testing::ReadFile(dir + "/" + name) != testing::ReadFile(reference + "/" + name))
        stray.push_back(name + " (not as a finished run writes it)");
      continue;
    }
    const bool temporary = std::any_of(kOutputs.begin(), kOutputs.end(), [&](const std::string& output) {
      return TemporaryNameOwner(name, output).has_value();
    });
    if (!temporary) stray.push_back(name);
  }
  return stray;
}

// Empty when every index opens true or is refused with a reason shown;
// else what is wrong.
std::string IndexesTrueOrRefused(const std::string& dir) {
  Station station(dir + "/kill.dbf");
  std::vector<std::string> names;
  for (const std::string& index : kIndexes) names.push_back(dir + "/" + index);
  if (fs::exists(dir + "/built.ntx")) names.push_back(dir + "/built.ntx");
  if (!OpenNamedIndexes(station.console(), station.table(), names)) {
    return station.screen().line_output().find(".ntx") == std::string::npos ? "refused without a reason" : "";
  }
  Table& table = station.table();
  for (RecordOrder* order : table.OpenIndexes()) {
    auto* index = dynamic_cast<NtxOrder*>(order);
    std::vector<ntx::NtxEntry> walked, held;
    Status walk = index->tree().Walk([&](std::string_view key, uint32_t recno) {
      walked.push_back({std::string(key), recno});
    });
    if (!walk.ok()) return index->path() + " opened, but does not walk: " + walk.message();
    for (uint32_t recno = 1; recno <= table.RecCount(); ++recno) {
      if (!table.GoTo(recno).ok()) return "record " + std::to_string(recno) + " cannot be read";
      Result<std::optional<ntx::NtxEntry>> entry = index->EntryOf(table);
      if (entry.ok() && *entry) held.push_back(**entry);
    }
    auto order_of = [](const ntx::NtxEntry& a, const ntx::NtxEntry& b) {
      return std::tie(a.key, a.recno) < std::tie(b.key, b.recno);
    };
    std::sort(walked.begin(), walked.end(), order_of);
    std::sort(held.begin(), held.end(), order_of);
    if (walked != held)
      return index->path() + " opened without complaint but holds " + std::to_string(walked.size()) +
             " entries that differ from the " + std::to_string(held.size()) + " the records give";
  }
  return "";
}

// An operating-system layer under which the process ends, as if killed, at
// one chosen write to an index: the write at `offset` of `size` bytes that
// begin with `begins`.
class StopAtIndexWrite : public testing::ForwardingEnv {
 public:
  StopAtIndexWrite(uint64_t offset, size_t size, std::string begins)
      : offset_(offset), size_(size), begins_(std::move(begins)) {}
  Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) override {
    auto file = ForwardingEnv::Open(path, writable);
    if (!file.ok() || !path.ends_with(".ntx")) return file;
    return std::unique_ptr<File>(new StoppingFile(std::move(*file), *this));
  }

 private:
  class StoppingFile : public testing::ForwardingFile {
   public:
    StoppingFile(std::unique_ptr<File> inner, const StopAtIndexWrite& stop)
        : ForwardingFile(std::move(inner)), stop_(stop) {}
    Status WriteAt(uint64_t offset, std::string_view bytes) override {
      if (offset == stop_.offset_ && bytes.size() == stop_.size_ && bytes.starts_with(stop_.begins_))
        _exit(0);
      return ForwardingFile::WriteAt(offset, bytes);
    }

   private:
    const StopAtIndexWrite& stop_;
  };
  uint64_t offset_;
  size_t size_;
  std::string begins_;
};

// A writer that stops between the record and its index's new tree leaves
// the record ahead of the index: the next start refuses the index, naming
// the record, whatever the spot checks meet. One that stops after the new
// tree is published leaves a true index, which opens.
TEST(KillAnywhere, AWriterStoppedBetweenRecordAndIndexIsFoundAtStart) {
  struct Case {
    std::string stopped;
    uint64_t offset;
    size_t size;
    std::string begins;
    bool refused;
  };
  const Case cases[] = {
      {"before the new tree is published", ntx::kSignatureOffset, ntx::kRootOffset + 4, "", true},
      {"after the new tree is published, before the mark is cleared", ntx::kCutShortMarkOffset,
       ntx::kCutShortMarkSize, std::string(4, '\0'), false},
  };
  for (const Case& c : cases) {
    const std::string dir = testing::ScratchDir() + "/" + std::to_string(c.refused);
    fs::create_directory(dir);
    MakeBase(dir);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      StopAtIndexWrite env(c.offset, c.size, c.begins);
      auto table = Table::Open(dir + "/kill.dbf", OpenMode::kShared, &env);
      if (!table.ok()) _exit(3);
      auto index = NtxOrder::Open(**table, dir + "/name.ntx", &env);
      if (!index.ok() || !(*table)->SetOrder(std::move(*index)).ok()) _exit(3);
      Table& t = **table;
      if (!t.GoTo(1234).ok() || !t.LockRecord().ok()) _exit(3);
      IgnoreStatus(t.FieldPut(t.FieldPos("NAME"), Value::Character("ZZZ")), "the process ends within");
      _exit(4);  // the write went through without meeting the chosen write
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.stopped << ": status " << status;

    Station station(dir + "/kill.dbf");
    const bool opened = OpenNamedIndexes(station.console(), station.table(), {dir + "/name.ntx"});
    EXPECT_EQ(opened, !c.refused) << c.stopped;
    if (c.refused) {
      EXPECT_NE(station.screen().line_output().find("record 1234 was cut short"), std::string::npos)
          << c.stopped << ": " << station.screen().line_output();
    } else {
      EXPECT_EQ(IndexesTrueOrRefused(dir), "") << c.stopped;
    }
  }
}

// An operating-system layer under which the process pauses at one chosen
// write to an index (the write at `offset` of `size` bytes): it tells
// `stopped` and waits until a byte comes on `go`, then makes the write.
class PauseAtIndexWrite : public testing::ForwardingEnv {
 public:
  PauseAtIndexWrite(uint64_t offset, size_t size, int stopped, int go)
      : offset_(offset), size_(size), stopped_(stopped), go_(go) {}
  Result<std::unique_ptr<File>> Open(const std::string& path, bool writable) override {
    auto file = ForwardingEnv::Open(path, writable);
    if (!file.ok() || !path.ends_with(".ntx")) return file;
    return std::unique_ptr<File>(new PausingFile(std::move(*file), *this));
  }

 private:
  class PausingFile : public testing::ForwardingFile {
   public:
    PausingFile(std::unique_ptr<File> inner, const PauseAtIndexWrite& pause)
        : ForwardingFile(std::move(inner)), pause_(pause) {}
    Status WriteAt(uint64_t offset, std::string_view bytes) override {
      if (offset == pause_.offset_ && bytes.size() == pause_.size_) {
        char byte = 's';
        if (::write(pause_.stopped_, &byte, 1) != 1 || ::read(pause_.go_, &byte, 1) != 1) _exit(5);
      }
      return ForwardingFile::WriteAt(offset, bytes);
    }

   private:
    const PauseAtIndexWrite& pause_;
  };
  uint64_t offset_;
  size_t size_;
  int stopped_;
  int go_;
};

// The check before the first screen meets another station halfway through
// a change of the first record in key order: the record written, the new
// tree not yet published, the index lock held. Read then, the index's first
// entry would not fit its record. The check waits for the lock (its first
// wait lets the writer go on and end) and then finds the index true,
// instead of taking the write in progress for a fault.
TEST(KillAnywhere, TheFirstScreensCheckWaitsForAWriteInProgressAndFindsTheIndexTrue) {
  const std::string dir = testing::ScratchDir();
  MakeBase(dir);
  int stopped[2], go[2];
  ASSERT_EQ(::pipe(stopped), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PauseAtIndexWrite env(ntx::kSignatureOffset, ntx::kRootOffset + 4, stopped[1], go[0]);
    auto table = Table::Open(dir + "/kill.dbf", OpenMode::kShared, &env);
    if (!table.ok()) _exit(3);
    auto index = NtxOrder::Open(**table, dir + "/name.ntx", &env);
    if (!index.ok() || !(*table)->SetOrder(std::move(*index)).ok()) _exit(3);
    // The first record in key order, which the check reads, goes last.
    Table& t = **table;
    if (!t.GoTop().ok() || !t.LockRecord().ok()) _exit(3);
    if (!t.FieldPut(t.FieldPos("NAME"), Value::Character("ZZZ")).ok()) _exit(4);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(stopped[0], &byte, 1), 1) << "the writer never reached the index";

  // Every wait for the lock: the first lets the writer finish.
  class LettingTheWriterGoOn : public testing::ForwardingEnv {
   public:
    LettingTheWriterGoOn(int go, pid_t writer) : go_(go), writer_(writer) {}
    void SleepFor(std::chrono::milliseconds duration) override {
      if (waits++ == 0) {
        char b = 'g';
        if (::write(go_, &b, 1) == 1) ::waitpid(writer_, &writer_status, 0);
      }
      ForwardingEnv::SleepFor(duration);
    }
    int waits = 0;
    int writer_status = -1;

   private:
    int go_;
    pid_t writer_;
  } env(go[1], child);
  auto table = Table::Open(dir + "/kill.dbf", OpenMode::kShared, &env);
  ASSERT_TRUE(table.ok()) << table.status().message();
  auto index = NtxOrder::Open(**table, dir + "/name.ntx", &env);
  ASSERT_TRUE(index.ok()) << index.status().message();
  auto check = IndexFitCheck::Begin(**table, **index);
  if (env.waits == 0) {  // the check did not meet the lock: let the writer end all the same
    char b = 'g';
    ASSERT_EQ(::write(go[1], &b, 1), 1);
    ::waitpid(child, &env.writer_status, 0);
  }
  EXPECT_TRUE(check.ok()) << check.status().message();
  EXPECT_GE(env.waits, 1) << "the check did not wait for the writer's lock";
  EXPECT_TRUE(WIFEXITED(env.writer_status) && WEXITSTATUS(env.writer_status) == 0) << env.writer_status;
  if (check.ok()) {
    Result<bool> done = (*check)->Step(UINT64_MAX);
    ASSERT_TRUE(done.ok()) << done.status().message();
    EXPECT_TRUE(*done);
  }
  EXPECT_EQ(IndexesTrueOrRefused(dir), "");
  for (int fd : {stopped[0], stopped[1], go[0], go[1]}) ::close(fd);
}

TEST(KillAnywhere, EveryOperationLeavesTheTableBeforeOrAfterAndTheIndexesTrueOrRefused) {
  const uint32_t seed = testing::TestSeed();
  std::mt19937 random(seed);
  const int trials = TrialsPerOperation();
  const std::string scratch = testing::ScratchDir();
  const std::string base = scratch + "/base";
  fs::create_directory(base);
  MakeBase(base);
  const std::string before = ReadByDbfread(base);
  int killed_midway = 0;

  for (const Operation& operation : Operations()) {
    // The operation unkilled: what "after" is, and how long it takes.
    const std::string reference = scratch + "/reference";
    CopyFolder(base, reference);
    const std::optional<std::chrono::microseconds> took = RunAndKill(operation, reference, std::nullopt);
    ASSERT_TRUE(took.has_value()) << operation.name << " did not finish";
    const std::string after = ReadByDbfread(reference);
    ASSERT_EQ(IndexesTrueOrRefused(reference), "") << operation.name << " unkilled";

    for (int trial = 0; trial < trials; ++trial) {
      const std::string dir = scratch + "/trial";
      CopyFolder(base, dir);
      const auto pause = std::chrono::microseconds(random() % (took->count() * 13 / 10 + 1));
      RunAndKill(operation, dir, pause);
      const std::string context = operation.name + ", trial " + std::to_string(trial) + ", killed after " +
                                  std::to_string(pause.count()) + " us of " + std::to_string(took->count()) +
                                  "; " + testing::SeedTrace(seed);
      const std::string now = ReadByDbfread(dir);
      EXPECT_TRUE(now == before || now == after)
          << "the table reads as neither before nor after: " << context;
      killed_midway += now != after;
      const std::vector<std::string> stray = StrayNames(dir, reference);
      EXPECT_TRUE(stray.empty()) << "left under a real name: " << stray.front() << "; " << context;
      EXPECT_EQ(IndexesTrueOrRefused(dir), "") << context;
    }
  }
  std::cout << "kill -9: " << trials * Operations().size() << " trials, " << killed_midway
            << " left the table as before\n";
}

}  // namespace
}  // namespace quillon
