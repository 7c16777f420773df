// The HTML page of the main browser over one million records, against `cp`
// of the same table file, and the process's peak memory before and after
// (a page streams: memory must not grow with the table). Every timed run,
// cp's included, writes a new file (the old output is removed first).
//
//   html_bench [folder] [records]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/browse_table.h"
#include "bench/bench_check.h"
#include "bench/bench_table.h"
#include "bench/bench_timing.h"
#include "output/html_table.h"
#include "platform/console/headless_backend.h"
#include "platform/table_engine.h"

namespace {

using namespace quillon::bench;

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "/tmp/quillon_html_bench";
  uint32_t count = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1000000;
  std::string path = EnsureBenchTable(folder, count);

  auto table = quillon::Table::Open(path, quillon::OpenMode::kReadOnly);
  if (!table.ok()) {
    std::fprintf(stderr, "open failed: %s\n", table.status().message().c_str());
    return 1;
  }
  quillon::Console console(std::make_unique<quillon::HeadlessBackend>());
  MustSucceed(console.TakeOver());
  console.SetTextCodePage((*table)->code_page());
  auto browser = quillon::MainBrowser(console, **table);
  browser->ForceStable();
  const long peak_before = PeakKilobytes();

  // Each round runs cp and the page one after the other, so that both meet
  // the same state of the machine; the best round of each counts.
  constexpr int kRuns = 5;
  const std::string cp_target = folder + "/bench_copy.dbf";
  const std::string page = folder + "/bench.html";
  const std::string cp = "cp " + path + " " + cp_target;
  Timing cp_time, html;
  for (int i = 0; i < kRuns; ++i) {
    ::unlink(cp_target.c_str());
    auto start = Clock::now();
    double cpu_start = CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(cp.c_str()) != 0) return 1;
    cp_time.Keep(Seconds(start), CpuSeconds(RUSAGE_CHILDREN) - cpu_start);

    ::unlink(page.c_str());
    start = Clock::now();
    cpu_start = CpuSeconds(RUSAGE_SELF);
    if (!quillon::WriteBrowserAsHtml(console, browser.get(), page, path, (*table)->RecCount(), **table)) {
      std::fprintf(stderr, "page not written\n");
      return 1;
    }
    html.Keep(Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu_start);
  }
  std::printf("table: %u records, %lld bytes; page %lld bytes; best of %d runs (wall / processor time)\n",
              count, FileBytes(path), FileBytes(page), kRuns);
  std::printf("cp of the table: %7.3f s / %7.3f s\n", cp_time.wall, cp_time.cpu);
  std::printf("HTML page:       %7.3f s / %7.3f s  (%.2fx / %.2fx cp; target within 5x)\n", html.wall,
              html.cpu, html.wall / cp_time.wall, html.cpu / cp_time.cpu);
  std::printf("peak memory: %ld KiB before the pages, %ld KiB after\n", peak_before, PeakKilobytes());
  return 0;
}
