// Copy out of one million records to SDF and to delimited text, against
// `cp` of the same table file. Generates the table itself (a small, fixed
// layout), so it needs nothing but a scratch folder. Every timed run, cp's
// included, writes a new file (the old output is removed first).
//
//   copy_bench [folder] [records]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_table.h"
#include "platform/table_engine.h"

namespace {

using namespace quillon::bench;

void TimeCopy(quillon::Table& table, const std::string& target, quillon::CopyKind kind, Timing& timing) {
  quillon::CopyOptions options;
  options.file = target;
  options.kind = kind;
  ::unlink(target.c_str());
  auto start = Clock::now();
  double cpu_start = CpuSeconds(RUSAGE_SELF);
  auto result = quillon::CopyOut(table, options);
  timing.Keep(Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu_start);
  if (!result.ok()) {
    std::fprintf(stderr, "copy failed: %s\n", result.status().message().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "/tmp/quillon_copy_bench";
  uint32_t count = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1000000;
  // A table left by an earlier run with the same count is used again.
  std::string path = BenchTable(folder, count);
  constexpr int kRuns = 5;

  auto table = quillon::Table::Open(path, quillon::OpenMode::kReadOnly);
  if (!table.ok()) {
    std::fprintf(stderr, "open failed: %s\n", table.status().message().c_str());
    return 1;
  }
  // Each round runs cp and both copies one after the other, so that all
  // three meet the same state of the machine (page cache, write-back of
  // the files written before, other load); the best round of each counts.
  std::string cp_target = folder + "/bench_copy.dbf";
  std::string cp = "cp " + path + " " + cp_target;
  Timing cp_time, sdf, delimited;
  for (int i = 0; i < kRuns; ++i) {
    ::unlink(cp_target.c_str());
    auto start = Clock::now();
    double cpu_start = CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(cp.c_str()) != 0) return 1;
    cp_time.Keep(Seconds(start), CpuSeconds(RUSAGE_CHILDREN) - cpu_start);
    TimeCopy(**table, folder + "/bench.sdf", quillon::CopyKind::kSdf, sdf);
    TimeCopy(**table, folder + "/bench.csv", quillon::CopyKind::kDelimited, delimited);
  }
  std::printf("table: %u records, %lld bytes; best of %d runs (wall / processor time)\n", count,
              FileBytes(path), kRuns);
  std::printf("cp of the table:    %7.3f s / %7.3f s\n", cp_time.wall, cp_time.cpu);
  auto line = [&](const char* what, const Timing& t) {
    std::printf("%s %7.3f s / %7.3f s  (%.2fx / %.2fx cp; target within 3x)\n", what, t.wall, t.cpu,
                t.wall / cp_time.wall, t.cpu / cp_time.cpu);
  };
  line("copy to SDF:       ", sdf);
  line("copy to delimited: ", delimited);
  return 0;
}
