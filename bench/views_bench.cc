// The quick views on a large table: Alt+F3's column order against F3's
// index build of the same key (time and peak memory, each in a process of
// its own), the first screen of a filter (a common and a rare condition),
// the filter's whole count, and the values list's count of a column.
//
//   views_bench [records] [folder]     (defaults: 10000000, /tmp/views)
// The table is written in `folder` and kept there between runs; delete it
// after.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_check.h"
#include "bench/bench_table.h"
#include "bench/child_run.h"
#include "find/column_values.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/table_engine.h"
#include "screens/grid_view.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

// The value of a step that must succeed.
template <typename T>
T Must(Result<T> result) {
  MustSucceed(result);
  return std::move(*result);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::unique_ptr<Table> OpenTable(const std::string& path) { return Must(Table::Open(path)); }

// Wall time and peak memory of `job` run in a child process, so that each
// build is measured alone.
struct Figures {
  double seconds = -1;
  long peak_mb = 0;
};

template <typename Job>
Figures InChild(Job job) {
  return bench::InChildProcess(
      [&] {
        const auto start = Clock::now();
        const bool ok = job();
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return Figures{ok ? Seconds(start) : -1, usage.ru_maxrss / 1024};
      },
      Figures{});
}

void PrintBuild(const char* what, const Figures& f) {
  std::printf("  %-46s %8.2f s  peak %5ld MB\n", what, f.seconds, f.peak_mb);
}

// F3's build of INDEX ON `field` TO a file in `folder`.
bool IndexBuild(const std::string& table_path, const std::string& field, const std::string& folder) {
  auto table = OpenTable(table_path);
  IndexBuildRequest request;
  request.file_name = folder + "/byfield.ntx";
  request.key_text = field;
  request.key = Must(Compile(*table, field));
  MustSucceed(CreateIndex(*table, request));
  return true;
}

// Alt+F3's order of column `field`.
bool ColumnSort(const std::string& table_path, int field, const std::string& folder) {
  auto table = OpenTable(table_path);
  auto order = Must(ColumnOrder::Build(
      *table, field, [](uint64_t, uint64_t) { return false; }, folder));
  return order != nullptr;
}

// A filter's first screen: the grid goes top and reads 19 rows.
void FirstScreen(Table& table, const char* condition) {
  GridView view;
  view.SetFilter(condition, Must(Compile(table, condition)));
  const auto start = Clock::now();
  MustSucceed(view.GoTop(table));
  long rows = 1;
  for (; rows < 19; ++rows) {
    if (Must(view.Skip(table, 1)) == 0) break;
  }
  const double first = Seconds(start);
  const auto counting = Clock::now();
  while (!view.count().done) MustSucceed(view.CountSome(table, 8192));
  std::printf("  filter %-30s first screen (%2ld rows) %8.4f s; whole count %8.2f s (%llu records)\n",
              condition, rows, first, Seconds(counting),
              static_cast<unsigned long long>(view.count().meeting));
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 10000000;
  const std::string folder = argc > 2 ? argv[2] : "/tmp/views";
  const std::string path = bench::EnsureBenchTable(folder, records, "views.dbf");
  std::printf("views_bench: %u records of NAME C(20), CITY C(15), AMOUNT N(10,2), ... in %s\n", records,
              folder.c_str());

  const struct {
    const char* name;
    int field;
  } columns[] = {{"NAME", 1}, {"AMOUNT", 3}};
  // Builds alternate, the best of a few runs kept: other work on the
  // machine slows whichever build it meets.
  const int rounds = records <= 2000000 ? 3 : 2;
  for (const auto& column : columns) {
    Figures index, sort;
    for (int round = 0; round < rounds; ++round) {
      const Figures i = InChild([&] { return IndexBuild(path, column.name, folder); });
      const Figures s = InChild([&] { return ColumnSort(path, column.field, folder); });
      if (index.seconds < 0 || (i.seconds >= 0 && i.seconds < index.seconds)) index = i;
      if (sort.seconds < 0 || (s.seconds >= 0 && s.seconds < sort.seconds)) sort = s;
      std::filesystem::remove(folder + "/byfield.ntx");
    }
    std::printf(" %s (best of %d):\n", column.name, rounds);
    PrintBuild("F3 index build (INDEX ON key TO file)", index);
    PrintBuild("Alt+F3 column order", sort);
    std::printf("  Alt+F3 / F3: %.2f x\n", sort.seconds / index.seconds);
    std::fflush(stdout);
  }

  auto table = OpenTable(path);
  FirstScreen(*table, "CITY = \"BARI\"");
  FirstScreen(*table, "QTY = 999 .AND. PAID");

  ValueTally tally;
  const auto start = Clock::now();
  Must(CountColumnValues(*table, *table->Field(2), tally, [](uint64_t, uint64_t) { return false; }));
  std::printf("  values list of CITY: %8.2f s (%zu values)\n", Seconds(start), tally.MostFrequent().size());
  return 0;
}
