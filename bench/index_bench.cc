// Index creation over a table of a million records, against `LC_ALL=C
// sort` of the same key texts and sqlite3's CREATE INDEX on the same data,
// with the peak memory of each build; then the cost of go top, go bottom
// and skips in index order.
//
//   index_bench [records] [folder]      (defaults: 1000000, a temporary folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_check.h"
#include "bench/child_run.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/table_engine.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

constexpr int kNameWidth = 20;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// NAME C(20) of random capitals and CODE N(8); the key texts go to keys.txt,
// one per line, for sort and sqlite3.
void WriteTable(const std::string& dir, uint32_t records) {
  std::mt19937 random(42);
  std::string header(32, '\0');
  header[0] = 3;
  header[1] = 124;
  header[2] = 1;
  header[3] = 1;
  auto put32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  put32(header, 4, records);
  const uint16_t header_length = 32 + 2 * 32 + 1;
  const uint16_t record_length = 1 + kNameWidth + 8;
  header[8] = static_cast<char>(header_length & 0xFF);
  header[9] = static_cast<char>(header_length >> 8);
  header[10] = static_cast<char>(record_length & 0xFF);
  header[11] = static_cast<char>(record_length >> 8);
  auto field = [](const char* name, char type, int length) {
    std::string d(32, '\0');
    std::snprintf(d.data(), 11, "%s", name);
    d[11] = type;
    d[16] = static_cast<char>(length);
    return d;
  };
  std::ofstream dbf(dir + "/bench.dbf", std::ios::binary);
  std::ofstream keys(dir + "/keys.txt", std::ios::binary);
  dbf << header << field("NAME", 'C', kNameWidth) << field("CODE", 'N', 8) << '\r';
  std::string record, block;
  for (uint32_t r = 1; r <= records; ++r) {
    std::string name(kNameWidth, ' ');
    int length = 6 + static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) name[i] = static_cast<char>('A' + random() % 26);
    char code[16];
    std::snprintf(code, sizeof code, "%8u", r);
    block += ' ' + name + code;
    keys << name << '\n';
    if (block.size() > (1 << 20)) {
      dbf << block;
      block.clear();
    }
  }
  dbf << block << '\x1a';
}

// Runs `job` in a child process and reports its wall time, processor time
// (its own and its children's) and peak memory, so that each build is
// measured alone.
struct Figures {
  double seconds = 0;
  double cpu_seconds = 0;
  long peak_kb = 0;
};

double CpuSeconds(const struct rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Job>
Figures InChild(Job job) {
  return quillon::bench::InChildProcess(
      [&] {
        auto start = std::chrono::steady_clock::now();
        bool ok = job();
        Figures f{Seconds(start), 0, 0};
        struct rusage self, children;
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        f.cpu_seconds = CpuSeconds(self) + CpuSeconds(children);
        f.peak_kb = std::max(self.ru_maxrss, children.ru_maxrss);
        if (!ok) f.seconds = -1;
        return f;
      },
      Figures{-1, 0, 0});
}

// The best of three runs: the machine may be busy with other work.
template <typename Job>
Figures Best(Job job) {
  Figures best = InChild(job);
  for (int i = 0; i < 2; ++i) {
    Figures f = InChild(job);
    if (f.seconds >= 0 && f.seconds < best.seconds) best.seconds = f.seconds;
    if (f.cpu_seconds < best.cpu_seconds) best.cpu_seconds = f.cpu_seconds;
  }
  return best;
}

Figures Command(const std::string& command) {
  return Best([&] { return std::system(command.c_str()) == 0; });
}

void Print(const char* what, const Figures& f, const Figures& reference) {
  std::printf("  %-34s %7.3f s wall %7.3f s cpu  peak %4ld MB   %5.2f x wall %5.2f x cpu\n", what, f.seconds,
              f.cpu_seconds, f.peak_kb / 1024, f.seconds / reference.seconds,
              f.cpu_seconds / reference.cpu_seconds);
}

bool BuildIndex(const std::string& dir, size_t budget) {
  auto table = Table::Open(dir + "/bench.dbf");
  if (!table.ok()) {
    std::fprintf(stderr, "%s\n", table.status().message().c_str());
    return false;
  }
  IndexBuildRequest request;
  request.file_name = "byname";
  request.key_text = "NAME";
  request.key = *Compile(**table, "NAME");
  request.memory_budget = budget;
  Status s = CreateIndex(**table, request);
  if (!s.ok()) std::fprintf(stderr, "%s\n", s.message().c_str());
  return s.ok();
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000;
  std::string dir = argc > 2 ? argv[2] : fs::temp_directory_path().string() + "/quillon-index-bench";
  fs::create_directories(dir);
  std::printf("index_bench: %u records, NAME C(%d) random text, in %s\n", records, kNameWidth, dir.c_str());
  WriteTable(dir, records);

  std::printf("  (best of three runs; ratios against the sort)\n");
  Figures sort = Command("LC_ALL=C sort -o " + dir + "/sorted.txt " + dir + "/keys.txt");
  Print("LC_ALL=C sort of the key texts", sort, sort);
  Figures ours = Best([&] { return BuildIndex(dir, 64u << 20); });
  Print("CreateIndex, 64 MB budget", ours, sort);
  Figures small = Best([&] { return BuildIndex(dir, 4u << 20); });
  Print("CreateIndex, 4 MB budget (merge)", small, sort);

  if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
    std::string db = dir + "/bench.sqlite";
    // The rows keep the record numbers as rowids, which sqlite3 adds to
    // every index entry: the same (key, record) order as ours.
    std::string load =
        "sqlite3 " + db + " \"CREATE TABLE t(name TEXT);\" \".mode csv\" \".import " + dir + "/keys.txt t\"";
    std::string drop = "sqlite3 " + db + " \"DROP INDEX IF EXISTS byname;\" && ";
    fs::remove(db);
    if (std::system(load.c_str()) == 0) {
      Figures sqlite = Command(drop + "sqlite3 " + db + " \"CREATE INDEX byname ON t(name);\"");
      Print("sqlite3 CREATE INDEX", sqlite, sort);
      std::printf("  ours against sqlite3: %.2f x wall, %.2f x cpu\n", ours.seconds / sqlite.seconds,
                  ours.cpu_seconds / sqlite.cpu_seconds);
    }
  } else {
    std::printf("  sqlite3 not installed: no comparison\n");
  }

  // Moves in index order on the finished index.
  auto table = Table::Open(dir + "/bench.dbf");
  if (!table.ok()) return 1;
  auto order = NtxOrder::Open(**table, dir + "/byname.ntx");
  if (!order.ok()) return 1;
  NtxOrder* raw = order->get();
  MustSucceed((*table)->SetOrder(std::move(*order)));
  Table& t = **table;
  const int rounds = 10000;
  uint64_t reads_before = raw->tree().page_reads();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    MustSucceed(t.GoBottom());
    MustSucceed(t.GoTop());
  }
  double top_bottom = Seconds(start) / (2 * rounds);
  start = std::chrono::steady_clock::now();
  int64_t skipped = 0;
  for (MustSucceed(t.GoTop()); !t.Eof() && skipped < 200000;) skipped += *t.Skip(1);
  double skip = Seconds(start) / static_cast<double>(skipped);
  std::printf("  go top / go bottom                  %7.2f us each\n", top_bottom * 1e6);
  std::printf("  skip 1 in index order               %7.2f us each  (%llu page reads for %lld skips)\n",
              skip * 1e6, static_cast<unsigned long long>(raw->tree().page_reads() - reads_before),
              static_cast<long long>(skipped));
  if (!std::getenv("KEEP")) fs::remove_all(dir);
  return 0;
}
