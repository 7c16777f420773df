// The table the file benchmarks read: one million records (or as many as
// asked) of a small, fixed layout with varied values, written once into a
// scratch folder and used again by later runs; and the clocks they time
// themselves and `cp` with.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace quillon::bench {

using Clock = std::chrono::steady_clock;

struct BenchField {
  const char* name;
  char type;
  int length;
  int decimals;
};

constexpr BenchField kFields[] = {{"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0}, {"AMOUNT", 'N', 10, 2},
                                  {"BORN", 'D', 8, 0},  {"PAID", 'L', 1, 0},  {"QTY", 'N', 6, 0}};

inline void PutLe(std::string& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Writes a dBase III table of `count` records with varied values.
inline std::string MakeTable(const std::string& folder, uint32_t count) {
  std::string path = folder + "/bench.dbf";
  size_t fields = sizeof kFields / sizeof kFields[0];
  size_t header_length = 32 + 32 * fields + 1;
  size_t record_length = 1;
  for (const BenchField& f : kFields) record_length += f.length;
  std::string header(header_length, '\0');
  header[0] = 0x03;
  header[1] = 124;
  header[2] = 1;
  header[3] = 31;
  PutLe(header, 4, count, 4);
  PutLe(header, 8, static_cast<uint32_t>(header_length), 2);
  PutLe(header, 10, static_cast<uint32_t>(record_length), 2);
  for (size_t i = 0; i < fields; ++i) {
    std::string name = kFields[i].name;
    std::copy(name.begin(), name.end(), header.begin() + 32 + 32 * i);
    header[32 + 32 * i + 11] = kFields[i].type;
    header[32 + 32 * i + 16] = static_cast<char>(kFields[i].length);
    header[32 + 32 * i + 17] = static_cast<char>(kFields[i].decimals);
  }
  header[header_length - 1] = 0x0D;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << header;
  static const char* kCities[] = {"ROMA", "MILANO", "TORINO", "NAPOLI", "BARI", "GENOVA"};
  std::string records;
  char buffer[128];
  uint32_t seed = 12345;
  for (uint32_t i = 1; i <= count; ++i) {
    seed = seed * 1103515245 + 12345;
    int n = std::snprintf(buffer, sizeof buffer, "%c%-20.20s%-15.15s%10.2f%04u%02u%02u%c%6u",
                          i % 97 == 0 ? '*' : ' ', ("NAME" + std::to_string(seed % 100000)).c_str(),
                          kCities[seed % 6], (seed % 2000000) / 100.0 - 5000.0, 1950 + seed % 60,
                          1 + seed % 12, 1 + seed % 28, seed % 2 ? 'T' : 'F', seed % 1000);
    records.append(buffer, static_cast<size_t>(n));
    if (records.size() > (1 << 20)) {
      out << records;
      records.clear();
    }
  }
  out << records << '\x1A';
  return path;
}

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// User + system time of this process or of its finished children.
inline double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor time of one run; the best of several runs is kept.
struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
  void Keep(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
  }
};

// The table of `count` records in `folder`: the one an earlier run left
// when it has that many, else a new one.
inline std::string BenchTable(const std::string& folder, uint32_t count) {
  ::mkdir(folder.c_str(), 0777);
  std::string path = folder + "/bench.dbf";
  struct stat st {};
  size_t record_length = 1;
  for (const BenchField& f : kFields) record_length += f.length;
  size_t expected = 32 + 32 * (sizeof kFields / sizeof kFields[0]) + 1 + record_length * count + 1;
  if (::stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != expected)
    path = MakeTable(folder, count);
  return path;
}

inline long long FileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace quillon::bench
