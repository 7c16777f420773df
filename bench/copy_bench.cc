// Copy out of one million records to SDF and to delimited text, against
// `cp` of the same table file. Generates the table itself (a small, fixed
// layout), so it needs nothing but a scratch folder. Every timed run, cp's
// included, writes a new file (the old output is removed first).
//
//   copy_bench [folder] [records]
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/table_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

struct BenchField {
  const char* name;
  char type;
  int length;
  int decimals;
};

constexpr BenchField kFields[] = {{"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0}, {"AMOUNT", 'N', 10, 2},
                                  {"BORN", 'D', 8, 0},  {"PAID", 'L', 1, 0},  {"QTY", 'N', 6, 0}};

void PutLe(std::string& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Writes a dBase III table of `count` records with varied values.
std::string MakeTable(const std::string& folder, uint32_t count) {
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

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// User + system time of this process or of its finished children.
double CpuSeconds(int who) {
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

void TimeCopy(quillon::Table& table, const std::string& target, quillon::CopyKind kind, Timing& timing) {
  quillon::CopyOptions options;
  options.file = target;
  options.kind = kind;
  ::unlink(target.c_str());
  auto start = Clock::now();
  double cpu_start = CpuSeconds(RUSAGE_SELF);
  auto result = quillon::CopyOut(table, options);
  timing.Keep(Seconds(start), CpuSeconds(RUSAGE_SELF) - cpu_start);
  if (!result.ok()) {
    std::fprintf(stderr, "copy failed: %s\n", result.status().message().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "/tmp/quillon_copy_bench";
  uint32_t count = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1000000;
  ::mkdir(folder.c_str(), 0777);
  // A table left by an earlier run with the same count is used again.
  std::string path = folder + "/bench.dbf";
  struct stat st {};
  size_t record_length = 1;
  for (const BenchField& f : kFields) record_length += f.length;
  size_t expected = 32 + 32 * (sizeof kFields / sizeof kFields[0]) + 1 + record_length * count + 1;
  if (::stat(path.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) != expected)
    path = MakeTable(folder, count);
  ::stat(path.c_str(), &st);
  constexpr int kRuns = 5;

  auto table = quillon::Table::Open(path, quillon::OpenMode::kReadOnly);
  if (!table.ok()) {
    std::fprintf(stderr, "open failed: %s\n", table.status().message().c_str());
    return 1;
  }
  // Each round runs cp and both copies one after the other, so that all
  // three meet the same state of the machine (page cache, write-back of
  // the files written before, other load); the best round of each counts.
  std::string cp_target = folder + "/bench_copy.dbf";
  std::string cp = "cp " + path + " " + cp_target;
  Timing cp_time, sdf, delimited;
  for (int i = 0; i < kRuns; ++i) {
    ::unlink(cp_target.c_str());
    auto start = Clock::now();
    double cpu_start = CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(cp.c_str()) != 0) return 1;
    cp_time.Keep(Seconds(start), CpuSeconds(RUSAGE_CHILDREN) - cpu_start);
    TimeCopy(**table, folder + "/bench.sdf", quillon::CopyKind::kSdf, sdf);
    TimeCopy(**table, folder + "/bench.csv", quillon::CopyKind::kDelimited, delimited);
  }
  std::printf("table: %u records, %lld bytes; best of %d runs (wall / processor time)\n", count,
              static_cast<long long>(st.st_size), kRuns);
  std::printf("cp of the table:    %7.3f s / %7.3f s\n", cp_time.wall, cp_time.cpu);
  auto line = [&](const char* what, const Timing& t) {
    std::printf("%s %7.3f s / %7.3f s  (%.2fx / %.2fx cp; target within 3x)\n", what, t.wall, t.cpu,
                t.wall / cp_time.wall, t.cpu / cp_time.cpu);
  };
  line("copy to SDF:       ", sdf);
  line("copy to delimited: ", delimited);
  return 0;
}
