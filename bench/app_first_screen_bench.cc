// Time to the first screen of the program for a 10-million-record table
// against a 100-record table in the same run, and PgDn held through a
// 1-million-record table against the keyboard's repeat rate (about 30 keys
// a second). Headless console; the tables are written here, byte by byte.
//
//   app_first_screen_bench [folder]   (default: a new folder under /tmp)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/browse_table.h"
#include "platform/console/headless_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

// NAME C(12), AMOUNT N(10,2), DUE D: 31 bytes a record.
void WriteTable(const std::string& path, uint32_t records) {
  const int fields = 3, record_length = 1 + 12 + 10 + 8, header_length = 32 * fields + 33;
  std::string header(32, '\0');
  header[0] = 3, header[1] = 124, header[2] = 1, header[3] = 1;
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
  header[8] = static_cast<char>(header_length & 0xFF), header[9] = static_cast<char>(header_length >> 8);
  header[10] = static_cast<char>(record_length), header[11] = 0;
  auto field = [&](const char* name, char type, int length, int decimals) {
    std::string d(32, '\0');
    for (int i = 0; name[i]; ++i) d[i] = name[i];
    d[11] = type, d[16] = static_cast<char>(length), d[17] = static_cast<char>(decimals);
    header += d;
  };
  field("NAME", 'C', 12, 0);
  field("AMOUNT", 'N', 10, 2);
  field("DUE", 'D', 8, 0);
  header += '\x0D';
  std::ofstream out(path, std::ios::binary);
  out << header;
  std::string chunk;
  char record[64];
  for (uint32_t n = 1; n <= records; ++n) {
    std::snprintf(record, sizeof record, " NAME%-8u%10.2f2024%02u%02u", n % 100000000, (n % 100000) / 100.0,
                  1 + n % 12, 1 + n % 28);
    chunk.append(record, record_length);
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk << '\x1A';
}

// Runs the program until it waits for input after `keys`; returns seconds.
double RunUntilIdle(const std::string& table, const std::string& keys) {
  auto backend = std::make_unique<quillon::HeadlessBackend>();
  backend->Type(keys);
  quillon::Console console(std::move(backend));
  const auto start = Clock::now();
  try {
    quillon::RunQuillon(console, {table});
  } catch (const quillon::ScriptExhausted&) {
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MedianFirstScreen(const std::string& table, int runs) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) times.push_back(RunUntilIdle(table, ""));
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "";
  bool own_dir = dir.empty();
  if (own_dir) {
    char pattern[] = "/tmp/quillon-bench-XXXXXX";
    dir = mkdtemp(pattern);
  }
  const std::string small = dir + "/small.dbf", big = dir + "/big.dbf", million = dir + "/million.dbf";
  auto t0 = Clock::now();
  WriteTable(small, 100);
  WriteTable(million, 1000000);
  WriteTable(big, 10000000);
  std::printf("tables written in %.1f s (10M records: %.0f MB)\n",
              std::chrono::duration<double>(Clock::now() - t0).count(),
              static_cast<double>(std::filesystem::file_size(big)) / 1e6);

  RunUntilIdle(big, "");  // the file's first pages into the cache, as for small
  const double small_s = MedianFirstScreen(small, 21);
  const double big_s = MedianFirstScreen(big, 21);
  std::printf("first screen, 100 records:        %8.3f ms (median of 21)\n", small_s * 1e3);
  std::printf("first screen, 10,000,000 records: %8.3f ms (median of 21)  ratio %.2f\n", big_s * 1e3,
              big_s / small_s);
  const double bottom_s = RunUntilIdle(big, "<C-PgDn>");
  std::printf("first screen + Ctrl+PgDn, 10,000,000 records: %.3f ms\n", bottom_s * 1e3);

  // PgDn held: 19 data rows a page, so 52,632 pages cover a million records.
  const int pages = 1000000 / 19;
  std::string keys;
  for (int i = 0; i < pages; ++i) keys += "<PgDn>";
  const double first_s = RunUntilIdle(million, "");
  const double held_s = RunUntilIdle(million, keys) - first_s;
  const double per_key_ms = held_s * 1e3 / pages;
  std::printf(
      "PgDn through 1,000,000 records: %d keys in %.2f s, %.3f ms a key = %.0f keys/s "
      "(keyboard repeat ~30 keys/s: %.0fx headroom)\n",
      pages, held_s, per_key_ms, 1e3 / per_key_ms, (1e3 / per_key_ms) / 30);
  if (own_dir) std::filesystem::remove_all(dir);
  return 0;
}
