// The table the engine benchmarks run on: a small fixed layout of varied
// values, written byte by byte, and kept between runs.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace quillon::bench {

struct BenchField {
  const char* name;
  char type;
  int length;
  int decimals;
};

inline constexpr BenchField kBenchFields[] = {{"NAME", 'C', 20, 0},   {"CITY", 'C', 15, 0},
                                              {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0},
                                              {"PAID", 'L', 1, 0},    {"QTY", 'N', 6, 0}};
inline constexpr size_t kBenchFieldCount = sizeof kBenchFields / sizeof kBenchFields[0];

// Stores `value` low byte first over `width` bytes starting at `at`, overwriting bytes the string
// must already hold; 0x0102 with width 2 becomes 0x02, 0x01.
inline void PutLe(std::string& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Writes a dBase III table of `count` records with varied values at `path`.
inline void MakeBenchTable(const std::string& path, uint32_t count) {
  // The 32-byte file header, one 32-byte descriptor per field and one terminator byte: 32 + 32 × 6
  // + 1 = 225.
  size_t header_length = 32 + 32 * kBenchFieldCount + 1;
  // One leading byte per record for the deletion flag, so the six fields give 1 + 60 = 61.
  size_t record_length = 1;
  for (const BenchField& f : kBenchFields) record_length += f.length;
  std::string header(header_length, '\0');
  header[0] = 0x03;
  header[1] = 124;
  header[2] = 1;
  header[3] = 31;
  // Record count at offset 4 (four bytes), header length at 8 and record length at 10 (two bytes
  // each).
  PutLe(header, 4, count, 4);
  PutLe(header, 8, static_cast<uint32_t>(header_length), 2);
  PutLe(header, 10, static_cast<uint32_t>(record_length), 2);
  for (size_t i = 0; i < kBenchFieldCount; ++i) {
    std::string name = kBenchFields[i].name;
    // The name fills the start of its descriptor and the rest stays zero; the type letter goes at
    // byte 11, length at 16 and decimals at 17.
    std::copy(name.begin(), name.end(), header.begin() + 32 + 32 * i);
    header[32 + 32 * i + 11] = kBenchFields[i].type;
    header[32 + 32 * i + 16] = static_cast<char>(kBenchFields[i].length);
    header[32 + 32 * i + 17] = static_cast<char>(kBenchFields[i].decimals);
  }
  header[header_length - 1] = 0x0D;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << header;
  static const char* kCities[] = {"ROMA", "MILANO", "TORINO", "NAPOLI", "BARI", "GENOVA"};
  std::string records;
  char buffer[128];
  uint32_t seed = 12345;
  for (uint32_t i = 1; i <= count; ++i) {
    // A fixed starting seed with unsigned wraparound gives the same values on every run, so a
    // reused table matches a fresh one.
    seed = seed * 1103515245 + 12345;
    // The widths add up to the 61-byte record: the amount stays within -5000.00 to 14999.99, so it
    // fits ten characters, and every 97th record is marked deleted with '*'.
    int n = std::snprintf(buffer, sizeof buffer, "%c%-20.20s%-15.15s%10.2f%04u%02u%02u%c%6u",
                          i % 97 == 0 ? '*' : ' ', ("NAME" + std::to_string(seed % 100000)).c_str(),
                          kCities[seed % 6], (seed % 2000000) / 100.0 - 5000.0, 1950 + seed % 60,
                          1 + seed % 12, 1 + seed % 28, seed % 2 ? 'T' : 'F', seed % 1000);
    records.append(buffer, static_cast<size_t>(n));
    // Flushing about every megabyte keeps memory flat for millions of records.
    if (records.size() > (1 << 20)) {
      out << records;
      records.clear();
    }
  }
  out << records << '\x1A';
}

// `folder`/`name`, written unless a table of that count is already there.
inline std::string EnsureBenchTable(const std::string& folder, uint32_t count,
                                    const std::string& name = "bench.dbf") {
  ::mkdir(folder.c_str(), 0777);
  std::string path = folder + "/" + name;
  size_t record_length = 1;
  for (const BenchField& f : kBenchFields) record_length += f.length;
  // Header, records and the trailing 0x1A byte; 1000 records give 225 + 61000 + 1 = 61226. Only
  // the size is compared, never the contents.
  size_t expected = 32 + 32 * kBenchFieldCount + 1 + record_length * count + 1;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != expected)
    MakeBenchTable(path, count);
  return path;
}

// The size of a file; -1 when there is none.
inline long long FileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace quillon::bench
