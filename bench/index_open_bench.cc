// What --index costs at start: opening an index of a big table and checking
// that it fits (the whole tree read under the index lock, a spread of keys
// compared with their records), against `cat` of the same index file; then
// the cost of one edit of a key with one and with two indexes kept true.
//
//   index_open_bench [records] [folder]   (defaults: 1000000, a temporary folder)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_check.h"
#include "bench/bench_table.h"
#include "bench/bench_timing.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/index_fit.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/table_engine.h"

namespace {

using namespace quillon;
using namespace quillon::bench;
namespace fs = std::filesystem;

bool Build(const std::string& table_path, const std::string& name, const std::string& key) {
  auto table = Table::Open(table_path);
  if (!table.ok()) return false;
  IndexBuildRequest request;
  request.file_name = name;
  request.key_text = key;
  request.key = *Compile(**table, key);
  Status s = CreateIndex(**table, request);
  if (!s.ok()) std::fprintf(stderr, "%s\n", s.message().c_str());
  return s.ok();
}

// Opens and checks the index once; false on any refusal.
bool OpenChecked(Table& table, const std::string& path) {
  auto index = NtxOrder::Open(table, path);
  if (!index.ok()) return false;
  Status fits = CheckIndexFits(table, **index);
  if (!fits.ok()) std::fprintf(stderr, "%s\n", fits.message().c_str());
  return fits.ok();
}

// Microseconds per key edit (record r's NAME written back and forth).
double EditMicros(Table& table, int edits) {
  auto start = Clock::now();
  for (int i = 0; i < edits; ++i) {
    MustSucceed(table.GoTo(static_cast<uint32_t>(1 + (i * 7919) % table.RecCount())));
    MustSucceed(table.FieldPut(1, Value::Character(i % 2 ? "ZZZ" : "AAA")));
  }
  return Seconds(start) / edits * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000;
  std::string dir = argc > 2 ? argv[2] : fs::temp_directory_path().string() + "/quillon-index-open-bench";
  const std::string table_path = EnsureBenchTable(dir, records);
  const std::string by_name = dir + "/byname.ntx", by_city = dir + "/bycity.ntx";
  if (!Build(table_path, "byname", "NAME") || !Build(table_path, "bycity", "CITY+NAME")) return 1;
  std::printf("index_open_bench: %u records, index %.1f MB, in %s  (best of five)\n", records,
              static_cast<double>(fs::file_size(by_name)) / (1 << 20), dir.c_str());

  Timing cat, check;
  const std::string cat_command = "cat " + by_name + " > /dev/null";
  for (int run = 0; run < 5; ++run) {
    double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto start = Clock::now();
    if (std::system(cat_command.c_str()) != 0) return 1;
    cat.Keep(Seconds(start), CpuSeconds(RUSAGE_CHILDREN) - cpu);

    auto table = Table::Open(table_path);
    if (!table.ok()) return 1;
    cpu = CpuSeconds(RUSAGE_SELF);
    start = Clock::now();
    if (!OpenChecked(**table, by_name)) return 1;
    check.Keep(Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu);
  }
  std::printf("  cat of the index                    %7.3f s wall %7.3f s cpu\n", cat.wall, cat.cpu);
  std::printf("  open and check the index            %7.3f s wall %7.3f s cpu  %5.2f x cat wall\n",
              check.wall, check.cpu, check.wall / cat.wall);

  auto table = Table::Open(table_path);
  if (!table.ok()) return 1;
  Table& t = **table;
  t.set_sync_writes(false);  // the index writes are what is measured
  MustSucceed(t.SetOrder(std::move(*NtxOrder::Open(t, by_name))));
  const int edits = 2000;
  EditMicros(t, edits);  // the first round reads the pages in
  double one = EditMicros(t, edits);
  t.AddIndex(std::move(*NtxOrder::Open(t, by_city)));
  EditMicros(t, edits);
  double two = EditMicros(t, edits);
  std::printf("  key edit, one index open            %7.1f us each\n", one);
  std::printf("  key edit, two indexes open          %7.1f us each  %5.2f x one\n", two, two / one);
  if (!std::getenv("KEEP")) fs::remove_all(dir);
  return 0;
}
