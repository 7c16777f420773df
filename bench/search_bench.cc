// The search (F7's scan) over a table of one million records that holds no
// match, against `cat` of the same file, each round in the same state of
// the page cache (warm); then how soon Esc stops a scan of ten million
// records. The scan runs through the real search routine on a headless
// console that renders every screen as the terminal would be sent it.
//
//   search_bench [folder] [records] [records for the Esc run]
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/browse_table.h"
#include "bench/bench_check.h"
#include "bench/bench_support.h"
#include "bench/bench_table.h"
#include "bench/bench_timing.h"
#include "find/search.h"
#include "platform/table_engine.h"

namespace {

using quillon::bench::Clock;
using quillon::bench::Seconds;
using quillon::bench::Timing;

// The keyboard of the benchmark: nothing is pending while the scan polls
// until `esc_at` (if set), from then on Esc is; the alert at the end is
// answered with Enter.
class BenchBackend : public quillon::RenderingBackend {
 public:
  BenchBackend() : RenderingBackend(false) {}
  std::optional<Clock::time_point> esc_at;
  int polls = 0;

  std::optional<quillon::InputEvent> ReadInput(int timeout_ms) override {
    quillon::InputEvent event;
    if (timeout_ms < 0) {
      event.key.name = quillon::KeyName::kEnter;
      return event;
    }
    ++polls;
    if (esc_at && Clock::now() >= *esc_at) {
      event.key.name = quillon::KeyName::kEsc;
      return event;
    }
    return std::nullopt;
  }
};

struct Station {
  explicit Station(const std::string& path) {
    auto owned = std::make_unique<BenchBackend>();
    backend = owned.get();
    console = std::make_unique<quillon::Console>(std::move(owned));
    auto opened = quillon::Table::Open(path, quillon::OpenMode::kReadOnly);
    if (!opened.ok()) {
      std::fprintf(stderr, "open failed: %s\n", opened.status().message().c_str());
      std::exit(1);
    }
    table = std::move(*opened);
    MustSucceed(console->TakeOver());
    session =
        std::make_unique<quillon::Session>(*console, *table, path, quillon::MainBrowser(*console, *table));
  }
  BenchBackend* backend;
  std::unique_ptr<quillon::Console> console;
  std::unique_ptr<quillon::Table> table;
  std::unique_ptr<quillon::Session> session;
};

void TimeSearch(Station& s, const char* text, int field, Timing& timing) {
  MustSucceed(s.table->GoTo(1));
  auto start = Clock::now();
  double cpu_start = quillon::bench::CpuSeconds(RUSAGE_SELF);
  quillon::SearchField(*s.session, text, field);
  timing.Keep(Seconds(start), quillon::bench::CpuSeconds(RUSAGE_SELF) - cpu_start);
  if (s.table->RecNo() != 1) {
    std::fprintf(stderr, "the search for %s found record %u\n", text, s.table->RecNo());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "/tmp/quillon_search_bench";
  uint32_t count = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1000000;
  uint32_t esc_count = argc > 3 ? static_cast<uint32_t>(std::atol(argv[3])) : 10000000;
  std::string path = quillon::bench::EnsureBenchTable(folder, count);
  struct stat st {};
  ::stat(path.c_str(), &st);

  Station s(path);
  const std::string cat = "cat " + path + " > /dev/null";
  if (std::system(cat.c_str()) != 0) return 1;  // warms the cache
  constexpr int kRuns = 7;
  Timing cat_time, name, amount, born;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    double cpu_start = quillon::bench::CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(cat.c_str()) != 0) return 1;
    cat_time.Keep(Seconds(start), quillon::bench::CpuSeconds(RUSAGE_CHILDREN) - cpu_start);
    TimeSearch(s, "zzzz", 1, name);
    TimeSearch(s, "99999999", 3, amount);
    TimeSearch(s, "1900", 4, born);
  }
  std::printf("table: %u records, %lld bytes; best of %d runs, warm cache (wall / processor time)\n", count,
              static_cast<long long>(st.st_size), kRuns);
  std::printf("cat of the table:             %7.3f s / %7.3f s\n", cat_time.wall, cat_time.cpu);
  auto line = [&](const char* what, const Timing& t, const char* target) {
    std::printf("%s %7.3f s / %7.3f s  (%.2fx cat wall%s)\n", what, t.wall, t.cpu, t.wall / cat_time.wall,
                target);
  };
  line("search C(20), nothing found: ", name, "; target within 4x");
  line("search N(10,2), nothing found:", amount, "");
  line("search D, nothing found:     ", born, "");

  // Esc: pressed 50 ms into a scan of the large table; how long until the
  // search has returned.
  std::string big = quillon::bench::EnsureBenchTable(folder, esc_count, "bench_big.dbf");
  Station b(big);
  std::string warm = "cat " + big + " > /dev/null";
  if (std::system(warm.c_str()) != 0) return 1;
  double worst = 0;
  for (int i = 0; i < 5; ++i) {
    MustSucceed(b.table->GoTo(1));
    b.backend->esc_at = Clock::now() + std::chrono::milliseconds(50);
    quillon::SearchField(*b.session, "zzzz", 1);
    double latency = Seconds(*b.backend->esc_at);
    worst = std::max(worst, latency);
    if (b.table->RecNo() <= 1 || b.table->Eof()) {
      std::fprintf(stderr, "the scan was not stopped inside the table (record %u)\n", b.table->RecNo());
      return 1;
    }
    if (i == 0)
      std::printf("Esc on %u records: stopped at record %u, %.1f ms after the key; %d polls\n", esc_count,
                  b.table->RecNo(), latency * 1000, b.backend->polls);
  }
  std::printf("Esc, worst of 5: %.1f ms after the key (target within 100 ms)\n", worst * 1000);
  return 0;
}
