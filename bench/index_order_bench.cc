// What the index's order costs against record-number order, on the same
// table in the same run: the first screen with --index (what is checked
// before it, against the whole check), the search that finds nothing, the
// record pass (print, F6, filtered copies) and a copy to SDF text (F11 and
// the batch export). Each figure is printed as a ratio to the same work in
// record order and to `cat` of the table, best of three, warm cache.
//
//   index_order_bench [records] [folder]   (defaults: 1000000, a temporary folder)
//
// ONLY=screen|search|walk|pass|copy runs that figure alone (for a profile).
//
// The table (61-byte records) and its index on NAME C(20), whose order runs
// against the records', are made once in the folder; KEEP=1 keeps them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_table.h"
#include "bench/bench_timing.h"
#include "find/record_scan.h"
#include "platform/engine/copy_out.h"
#include "platform/engine/expr/expression.h"
#include "platform/engine/ntx/create_index.h"
#include "platform/engine/ntx/index_fit.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/engine/record_pass.h"
#include "platform/table_engine.h"

namespace {

using namespace quillon;
using namespace quillon::bench;
namespace fs = std::filesystem;

// Pages of the tree read before the first screen (as app/open_indexes.cc).
constexpr uint64_t kPagesBeforeScreen = 2048;
constexpr int kScreenRows = 21;

std::unique_ptr<Table> OpenTable(const std::string& path) {
  auto table = Table::Open(path, OpenMode::kReadOnly);
  if (!table.ok()) {
    std::fprintf(stderr, "%s\n", table.status().message().c_str());
    std::exit(1);
  }
  return std::move(*table);
}

std::unique_ptr<NtxOrder> OpenIndex(Table& table, const std::string& path) {
  auto index = NtxOrder::Open(table, path);
  if (!index.ok()) {
    std::fprintf(stderr, "%s\n", index.status().message().c_str());
    std::exit(1);
  }
  return std::move(*index);
}

void BuildIndex(const std::string& table_path, const std::string& index_path) {
  if (fs::exists(index_path)) return;
  auto table = OpenTable(table_path);
  IndexBuildRequest request;
  request.file_name = index_path;
  request.key_text = "NAME";
  request.key = *Compile(*table, "NAME");
  MustSucceed(CreateIndex(*table, request));
}

// The first screen's records.
void ReadScreen(Table& table) {
  MustSucceed(table.GoTop());
  uint64_t bytes = 0;
  for (int row = 1; row < kScreenRows && !table.Eof(); ++row) {
    bytes += table.RecordView().size();
    MustSucceed(table.Skip(1).status());
  }
  if (bytes == 0) std::exit(1);
}

// Best of three of `work` on a fresh open (`index`: in the index's order).
Timing Time(const std::function<void()>& work) {
  Timing timing;
  for (int run = 0; run < 3; ++run) {
    double cpu = CpuSeconds(RUSAGE_SELF);
    auto start = Clock::now();
    work();
    timing.Keep(Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu);
  }
  return timing;
}

void Print(const char* what, const Timing& record, const Timing& index, const Timing& cat) {
  std::printf("  %-34s record %7.3f s  index %7.3f s  %6.2f x record  %6.2f x cat\n", what, record.wall,
              index.wall, index.wall / record.wall, index.wall / cat.wall);
}

// Whether the figure `name` is to be measured (ONLY=name picks one).
bool Wanted(const char* name) {
  const char* only = std::getenv("ONLY");
  return only == nullptr || std::string(only) == name;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000;
  const std::string dir =
      argc > 2 ? argv[2] : fs::temp_directory_path().string() + "/quillon-index-order-bench";
  const std::string table_path = EnsureBenchTable(dir, records);
  const std::string index_path = dir + "/byname.ntx";
  BuildIndex(table_path, index_path);
  std::printf("index_order_bench: %u records, table %.1f MB, index %.1f MB, in %s (best of three)\n", records,
              static_cast<double>(fs::file_size(table_path)) / (1 << 20),
              static_cast<double>(fs::file_size(index_path)) / (1 << 20), dir.c_str());

  const std::string cat_command = "cat " + table_path + " > /dev/null";
  Timing cat;
  for (int run = 0; run < 3; ++run) {
    double cpu = CpuSeconds(RUSAGE_CHILDREN);
    auto start = Clock::now();
    if (std::system(cat_command.c_str()) != 0) return 1;
    cat.Keep(Seconds(start), CpuSeconds(RUSAGE_CHILDREN) - cpu);
  }
  std::printf("  cat of the table                   %7.3f s\n", cat.wall);

  // ---- The first screen.
  if (Wanted("screen")) {
    Timing screen_record = Time([&] { ReadScreen(*OpenTable(table_path)); });
    Timing screen_index = Time([&] {
      auto table = OpenTable(table_path);
      std::unique_ptr<NtxOrder> index = OpenIndex(*table, index_path);
      auto check = IndexFitCheck::Begin(*table, *index);
      MustSucceed(check.status());
      MustSucceed((*check)->Step(kPagesBeforeScreen).status());
      MustSucceed(table->SetOrder(std::move(index)));
      ReadScreen(*table);
    });
    Timing whole_check = Time([&] {
      auto table = OpenTable(table_path);
      std::unique_ptr<NtxOrder> index = OpenIndex(*table, index_path);
      MustSucceed(CheckIndexFits(*table, *index));
    });
    Print("first screen (--index)", screen_record, screen_index, cat);
    Print("  the whole check, read in steps", screen_record, whole_check, cat);
  }

  // ---- The search that finds nothing, from the first record.
  auto nothing = [](std::string_view record) { return record.substr(1, 6) == "NOSUCH"; };
  auto search = [&](bool in_index) {
    auto table = OpenTable(table_path);
    if (in_index) MustSucceed(table->SetOrder(OpenIndex(*table, index_path)));
    MustSucceed(table->GoTop());
    auto scanned = ScanForward(*table, nothing);
    MustSucceed(scanned.status());
    if (scanned->found) std::exit(1);
  };
  if (Wanted("search"))
    Print("search (F7), no match", Time([&] { search(false); }), Time([&] { search(true); }), cat);

  // ---- The floor of every pass in key order: the record numbers alone,
  // walked through the index's leaves.
  if (Wanted("walk")) {
    Timing walk = Time([&] {
      auto table = OpenTable(table_path);
      MustSucceed(table->SetOrder(OpenIndex(*table, index_path)));
      auto run = table->order()->RunAfter(table->RecNo());
      MustSucceed(run.status());
      std::vector<uint32_t> recnos;
      uint64_t sum = 0;
      do {
        recnos.clear();
        MustSucceed((*run)->Take(1 << 16, recnos));
        for (uint32_t recno : recnos) sum += recno;
      } while (recnos.size() == 1 << 16);
      if (sum == 0) std::exit(1);
    });
    Print("  the index's record numbers alone", Time([&] { search(false); }), walk, cat);
  }

  // ---- The record pass, reading a field of each record.
  auto pass = [&](bool in_index) {
    auto table = OpenTable(table_path);
    if (in_index) MustSucceed(table->SetOrder(OpenIndex(*table, index_path)));
    uint64_t seen = 0;
    MustSucceed(EvaluateRecords(*table, PassScope{}, [&](Table& t) {
      seen += static_cast<unsigned char>(t.RecordView()[1]);
      return Status::Ok();
    }));
    if (seen == 0) std::exit(1);
  };
  if (Wanted("pass"))
    Print("record pass (F9, F6), every record", Time([&] { pass(false); }), Time([&] { pass(true); }), cat);

  // ---- A copy of every record to SDF text.
  auto copy = [&](bool in_index) {
    auto table = OpenTable(table_path);
    if (in_index) MustSucceed(table->SetOrder(OpenIndex(*table, index_path)));
    CopyOptions options;
    options.file = dir + "/copy.txt";
    options.kind = CopyKind::kSdf;
    MustSucceed(CopyOut(*table, options).status());
  };
  if (Wanted("copy"))
    Print("copy to SDF (F11, export)", Time([&] { copy(false); }), Time([&] { copy(true); }), cat);
  fs::remove(dir + "/copy.txt");

  if (!std::getenv("KEEP")) fs::remove_all(dir);
  return 0;
}
