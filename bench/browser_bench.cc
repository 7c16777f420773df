// The table browser over a million rows: CPU time and terminal bytes of a
// page down, and of a stable screen. The terminal bytes are those the
// terminal renderer would send; the reference is a full redraw of the same
// screen, and the CPU reference is reading the same cells straight from the
// data source.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "platform/console/browser.h"

namespace quillon {
namespace {

// A million virtual records of a table-like shape.
struct VirtualTable {
  static constexpr long kRows = 1'000'000;
  long pos = 0;
  Value Cell(int column) const {
    switch (column % 6) {
      case 0:
        return Value::Character("NAME" + std::to_string(pos + 1) + std::string(6, ' '));
      case 1:
        return Value::Numeric(static_cast<double>(pos) * 1.25, 12, 2);
      case 2:
        return Value::OfDate(Date::FromDayNumber(2440000 + pos % 20000));
      case 3:
        return Value::Logical(pos % 3 == 0);
      case 4:
        return Value::Character("Street " + std::to_string(pos % 977) + std::string(20, ' '));
      default:
        return Value::Numeric(static_cast<double>(pos % 100000), 8, 0);
    }
  }
};

}  // namespace
}  // namespace quillon

int main() {
  using namespace quillon;
  auto owned = std::make_unique<RenderingBackend>();
  RenderingBackend& backend = *owned;
  Console console(std::move(owned));
  (void)console.TakeOver();
  VirtualTable table;

  auto browser = MakeBrowser(console, 2, 1, 22, 77);
  browser->colour_text = "BG+/B,N/W";
  browser->heading_separator = "═╤═";
  browser->column_separator = " │ ";
  browser->to_first_row = [&] { table.pos = 0; };
  browser->to_last_row = [&] { table.pos = VirtualTable::kRows - 1; };
  browser->skip_rows = [&](long n) {
    long target = std::clamp(table.pos + n, 0L, VirtualTable::kRows - 1);
    long moved = target - table.pos;
    table.pos = target;
    return moved;
  };
  for (int c = 0; c < 12; ++c) {
    browser->AddColumn(MakeBrowserColumn("FIELD" + std::to_string(c + 1),
                                         [&table, c](const std::optional<Value>&) { return table.Cell(c); }));
  }
  browser->ForceStable();

  constexpr int kPages = 2000;
  size_t bytes_before = backend.total_bytes();
  double start = CpuSeconds();
  for (int i = 0; i < kPages; ++i) {
    browser->PageDown();
    browser->ForceStable();
  }
  const double page_cpu = (CpuSeconds() - start) / kPages;
  const double page_bytes = static_cast<double>(backend.total_bytes() - bytes_before) / kPages;

  bytes_before = backend.total_bytes();
  start = CpuSeconds();
  for (int i = 0; i < kPages; ++i) browser->ForceStable();
  const double stable_cpu = (CpuSeconds() - start) / kPages;
  const size_t stable_bytes = backend.total_bytes() - bytes_before;

  // Reference: the same 19 rows of the shown columns read straight from the source.
  start = CpuSeconds();
  size_t sink = 0;
  for (int i = 0; i < kPages; ++i) {
    for (int row = 0; row < 19; ++row) {
      table.pos = (table.pos + 1) % VirtualTable::kRows;
      for (int c = 0; c < 5; ++c) sink += console.FormatPicture(table.Cell(c), "").size();
    }
  }
  const double reference_cpu = (CpuSeconds() - start) / kPages;
  const size_t full_bytes = RenderingBackend::FullRedrawBytes(backend.screen(), backend.cursor());

  std::printf("browser, %ld rows, 12 columns (5 shown), region 21x77\n", VirtualTable::kRows);
  std::printf("  page down + forceStable: %8.1f us CPU, %7.0f bytes to the terminal\n", page_cpu * 1e6,
              page_bytes);
  std::printf("  stable forceStable:      %8.3f us CPU, %7zu bytes in %d calls\n", stable_cpu * 1e6,
              stable_bytes, kPages);
  std::printf("  reference: reading one page of shown cells %8.1f us CPU (ratio %.1f)\n", reference_cpu * 1e6,
              page_cpu / reference_cpu);
  std::printf("  reference: full redraw of the screen %zu bytes (page down sends %.0f%%)\n", full_bytes,
              100.0 * page_bytes / static_cast<double>(full_bytes));
  return sink == 0 ? 1 : 0;
}
