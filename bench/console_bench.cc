// The console core under a browse-like load: a PgDn that changes every data
// row of an 80x25 screen, drawn cell by cell through the console and sent
// through the terminal renderer. Prints CPU time and terminal bytes per
// PgDn, the bytes of a redraw of an unchanged screen, and two references
// measured in the same run: a full repaint of the screen (bytes) and
// copying the screen's text with memcpy (CPU).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/console/console_core.h"

namespace quillon {
namespace {

const char* const kNames[] = {"ROSSI",  "BIANCHI", "VERDI", "ESPOSITO",
                              "ROMANO", "COLOMBO", "RICCI", "MARINO"};
const char* const kTowns[] = {"MILANO", "TORINO", "ROMA", "NAPOLI", "BOLOGNA", "FIRENZE", "BARI", "GENOVA"};

// One page of a browse: frame, headings, 21 records of six columns, the
// highlighted cell in the second colour.
void DrawPage(Console& console, long first_record) {
  console.DispBegin();
  console.Box(1, 0, 23, 79, U"╔═╗║╝═╚║", "W+/B");
  console.Write(2, 1, " NAME           │ TOWN        │ CODE   │ AMOUNT     │ DATE       │ OK ", "GR+/B");
  for (int line = 0; line < 21; ++line) {
    long record = first_record + line;
    char code[16], amount[16], date[16];
    std::snprintf(code, sizeof code, "%06ld", record);
    std::snprintf(amount, sizeof amount, "%10.2f", static_cast<double>(record % 100000) * 1.25);
    std::snprintf(date, sizeof date, "%02ld-%02ld-%04ld", 1 + record % 28, 1 + record % 12,
                  1950 + record % 70);
    std::string name = std::string(kNames[record % 8]) + " " + std::to_string(record % 977);
    name.resize(15, ' ');
    std::string town = kTowns[(record / 3) % 8];
    town.resize(12, ' ');
    int row = 3 + line;
    const char* colour = "W/B";
    console.WriteBytes(row, 1, " " + name, colour);
    console.Write(row, 17, "│", colour);
    console.WriteBytes(row, 18, " " + town, line == 7 ? "N/W" : colour);
    console.Write(row, 31, "│", colour);
    console.WriteBytes(row, 32, std::string(" ") + code + " ", colour);
    console.Write(row, 40, "│", colour);
    console.WriteBytes(row, 41, std::string(" ") + amount + " ", colour);
    console.Write(row, 53, "│", colour);
    console.WriteBytes(row, 54, std::string(" ") + date + " ", colour);
    console.Write(row, 66, "│", colour);
    console.WriteBytes(row, 67, record % 3 ? " T          " : " F          ", colour);
  }
  console.DispEnd();
}

}  // namespace
}  // namespace quillon

int main() {
  using namespace quillon;
  auto backend = std::make_unique<RenderingBackend>(/*keep_screen=*/false);
  RenderingBackend* terminal = backend.get();
  Console console(std::move(backend));
  if (!console.TakeOver().ok()) return 1;
  DrawPage(console, 1);

  const int kPages = 2000;
  size_t bytes_before = terminal->total_bytes();
  double start = CpuSeconds();
  for (int page = 1; page <= kPages; ++page) DrawPage(console, 1 + 21L * page);
  double pgdn_seconds = (CpuSeconds() - start) / kPages;
  double pgdn_bytes = static_cast<double>(terminal->total_bytes() - bytes_before) / kPages;

  DrawPage(console, 1 + 21L * kPages);  // the same page again
  size_t unchanged_bytes = terminal->last_bytes();

  // References: a full repaint of the same screen, and copying its text.
  const size_t full_bytes = RenderingBackend::FullRedrawBytes(console.grid(), CursorState{0, 0, 0});
  std::vector<char> text(25 * 80 * 3, 'x'), copy(text.size());
  start = CpuSeconds();
  const int kCopies = 200000;
  for (int i = 0; i < kCopies; ++i) {
    std::memcpy(copy.data(), text.data(), text.size());
    text[i % text.size()] = copy[(i * 7) % copy.size()];
  }
  double copy_seconds = (CpuSeconds() - start) / kCopies;

  std::printf(
      "console PgDn (draw 21 rows x 6 cells + diff render): %.1f us CPU, %.0f bytes to the terminal\n",
      pgdn_seconds * 1e6, pgdn_bytes);
  std::printf("unchanged screen redrawn:                            %zu bytes to the terminal\n",
              unchanged_bytes);
  std::printf("reference: full repaint of the same screen:          %zu bytes\n", full_bytes);
  std::printf("reference: memcpy of the screen's text (6000 bytes): %.2f us CPU\n", copy_seconds * 1e6);
  std::printf("PgDn bytes / full repaint: %.2f; PgDn CPU / 1 ms: %.3f\n",
              pgdn_bytes / static_cast<double>(full_bytes), pgdn_seconds / 1e-3);
  return 0;
}
