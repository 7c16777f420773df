// Keys in a field entry over a 65,000-byte text: End and Home jump across
// the whole value and the entry scrolls sideways to follow the cursor;
// typing at the start shifts every byte after it. Prints CPU time per key
// and, as the reference measured in the same run, a full repaint of an
// 80x25 screen through the terminal renderer; a key must cost far less than
// a frame (16.7 ms) whatever the field's width.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/console/field_entry.h"

int main() {
  using namespace quillon;
  auto backend = std::make_unique<RenderingBackend>(/*keep_screen=*/false);
  RenderingBackend* terminal = backend.get();
  Console console(std::move(backend));
  if (!console.TakeOver().ok()) return 1;

  Value value = Value::Character(std::string(64999, 'a') + "z");
  const int kRounds = 200;
  std::string keys;
  for (int round = 0; round < kRounds; ++round) keys += "<End><Home>x";
  keys += "<Esc>";
  terminal->Type(keys);
  std::vector<FieldEntry> entries;
  entries.emplace_back(10, 2, VariableBlock(value), "value");
  entries.back().right = 77;
  double start = CpuSeconds();
  RunEntryForm(console, entries);
  const double per_key = (CpuSeconds() - start) / (3.0 * kRounds);

  // Reference: the whole screen sent to a blank terminal.
  const int kRepaints = 2000;
  start = CpuSeconds();
  size_t bytes = 0;
  for (int i = 0; i < kRepaints; ++i)
    bytes += RenderingBackend::FullRedrawBytes(console.grid(), CursorState{0, 0, 0});
  const double per_repaint = (CpuSeconds() - start) / kRepaints;

  std::printf("key in a 65,000-byte entry (End, Home, typed x): %.1f us CPU\n", per_key * 1e6);
  std::printf("reference: full repaint of an 80x25 screen:      %.1f us CPU (%zu bytes)\n", per_repaint * 1e6,
              bytes / kRepaints);
  std::printf("key / full repaint: %.2f; key / frame (16.7 ms): %.4f\n", per_key / per_repaint,
              per_key / 16.7e-3);
  return 0;
}
