// Table engine benchmark; prints figures (no pass/fail).
//
//   engine_bench [FOLDER]     (tables are made once in FOLDER, default /tmp/quillon-bench)
//
// 1. Open a table and read the first 21 records (one screen): 1 thousand vs
//    10 million records; the cost must not grow with the table.
// 2. A full pass over 1 million records (go top, skip to the end, read one
//    character field per record) against `cat FILE > /dev/null` on a warm
//    cache, measured in the same run; target within 8 times.
//    The same pass through EvaluateRecords (printing, HTML, filtered copies).
// 3. Peak resident memory of a process doing all of it; target below 16 MB.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_check.h"
#include "platform/engine/sample_table.h"
#include "platform/table_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

uint64_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Makes the table unless a previous run left it.
std::string EnsureTable(const std::string& folder, const std::string& name, uint64_t records, bool narrow) {
  std::string path = folder + "/" + name + ".dbf";
  quillon::SampleTableOptions options;
  options.records = records;
  options.with_memo = false;
  options.narrow = narrow;
  options.seed = 7;
  uint64_t record_length = narrow ? 31 : 60;
  uint64_t header_length = narrow ? 97 : 225;
  if (FileSize(path) != header_length + records * record_length + 1) {
    std::printf("making %s (%llu records)...\n", path.c_str(), static_cast<unsigned long long>(records));
    std::fflush(stdout);
    quillon::Status s = quillon::WriteSampleTable(path, options);
    if (!s.ok()) {
      std::fprintf(stderr, "%s\n", s.message().c_str());
      std::exit(1);
    }
  }
  return path;
}

// Mean seconds of opening `path` and reading the first 21 records.
double OpenAndReadScreen(const std::string& path, int repeats) {
  size_t bytes = 0;
  auto start = Clock::now();
  for (int r = 0; r < repeats; ++r) {
    auto table = quillon::Table::Open(path);
    if (!table.ok()) std::exit(1);
    quillon::Table& t = **table;
    MustSucceed(t.GoTop());
    for (int row = 0; row < 21 && !t.Eof(); ++row, MustSucceed(t.Skip()))
      for (int i = 1; i <= t.FieldCount(); ++i) bytes += t.FieldGet(i).text.size();
  }
  double seconds = Seconds(start) / repeats;
  if (bytes == 0) std::exit(1);
  return seconds;
}

double FullPass(const std::string& path, uint64_t* records) {
  auto start = Clock::now();
  auto table = quillon::Table::Open(path);
  if (!table.ok()) std::exit(1);
  quillon::Table& t = **table;
  size_t bytes = 0;
  *records = 0;
  for (MustSucceed(t.GoTop()); !t.Eof(); MustSucceed(t.Skip())) {
    bytes += t.FieldGet(1).text.size();
    ++*records;
  }
  double seconds = Seconds(start);
  if (bytes == 0) std::exit(1);
  return seconds;
}

// The same pass through EvaluateRecords, as printing and filtered copies run it.
double RecordPass(const std::string& path, uint64_t* records) {
  auto start = Clock::now();
  auto table = quillon::Table::Open(path);
  if (!table.ok()) std::exit(1);
  size_t bytes = 0;
  *records = 0;
  quillon::Status s = quillon::EvaluateRecords(**table, quillon::PassScope{}, [&](quillon::Table& t) {
    bytes += t.FieldGet(1).text.size();
    ++*records;
    return quillon::Status::Ok();
  });
  double seconds = Seconds(start);
  if (!s.ok() || bytes == 0) std::exit(1);
  return seconds;
}

double Cat(const std::string& path) {
  std::string command = "cat '" + path + "' > /dev/null";
  if (std::system(command.c_str()) != 0) std::exit(1);  // warm the cache
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::exit(1);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "/tmp/quillon-bench";
  mkdir(folder.c_str(), 0755);
  std::string small = EnsureTable(folder, "narrow_1k", 1'000, true);
  std::string huge = EnsureTable(folder, "narrow_10m", 10'000'000, true);
  std::string million = EnsureTable(folder, "wide_1m", 1'000'000, false);

  // The measurements run in a child so that its peak memory is the engine's
  // alone, not the generator's.
  pid_t child = fork();
  if (child == 0) {
    OpenAndReadScreen(huge, 10);  // warm
    double small_open = OpenAndReadScreen(small, 2000);
    double huge_open = OpenAndReadScreen(huge, 2000);
    std::printf(
        "open + first 21 records:   1 thousand records %8.1f us   10 million records %8.1f us   ratio %.2f\n",
        small_open * 1e6, huge_open * 1e6, huge_open / small_open);

    double best_pass = 1e9, best_cat = 1e9, best_evaluate = 1e9;
    uint64_t records = 0, evaluated = 0;
    for (int run = 0; run < 3; ++run) {
      best_cat = std::min(best_cat, Cat(million));
      best_pass = std::min(best_pass, FullPass(million, &records));
      best_evaluate = std::min(best_evaluate, RecordPass(million, &evaluated));
    }
    std::printf(
        "full pass over %llu records (%.1f MB): engine %.3f s   cat %.3f s   ratio %.2f (target < 8)\n",
        static_cast<unsigned long long>(records), static_cast<double>(FileSize(million)) / 1e6, best_pass,
        best_cat, best_pass / best_cat);
    std::printf("record pass (EvaluateRecords) over %llu records: %.3f s   ratio to cat %.2f (target < 8)\n",
                static_cast<unsigned long long>(evaluated), best_evaluate, best_evaluate / best_cat);
    uint64_t huge_records = 0;
    double huge_pass = FullPass(huge, &huge_records);
    std::printf("full pass over %llu records (%.1f MB): engine %.3f s\n",
                static_cast<unsigned long long>(huge_records), static_cast<double>(FileSize(huge)) / 1e6,
                huge_pass);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  struct rusage usage;
  wait4(child, &status, 0, &usage);
  std::printf("peak resident memory of the measuring process: %.1f MB (target < 16 MB)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
