// Opening a table of each later version and reading its first screen (20
// records, every field decoded, memos included) for a big table against a
// 100-record table of the same layout: the open reads the header and the
// memo file's header only, so the two should take about as long.
//
//   versions_open_bench [records] [folder]   (default: 10,000,000 records,
//                                              a new folder under /tmp)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_timing.h"
#include "platform/table_engine.h"

namespace {

using quillon::bench::Clock;
using quillon::bench::Seconds;

struct Layout {
  const char* name;
  uint8_t version;
  bool backlink;         // Visual FoxPro's 263 bytes after the terminator
  const char* memo_ext;  // the memo file written beside it
};

// NAME C(12), CNT I (or N(10) where I is not a type), STAMP T (or D), NOTE M
// pointing at one memo: a record of 1 + 12 + 4/10 + 8 + 4/10 bytes.
void WriteTable(const std::string& base, const Layout& layout, uint32_t records) {
  const bool vfp = layout.version == 0x30;
  struct Field {
    const char* name;
    char type;
    int length;
  };
  const Field fields[] = {{"NAME", 'C', 12},
                          {"CNT", vfp ? 'I' : 'N', vfp ? 4 : 10},
                          {"STAMP", vfp ? 'T' : 'D', 8},
                          {"NOTE", 'M', vfp ? 4 : 10}};
  int record_length = 1;
  for (const Field& f : fields) record_length += f.length;
  const int header_length = 32 + 32 * 4 + 1 + (layout.backlink ? 263 : 0);
  std::string header(32, '\0');
  header[0] = static_cast<char>(layout.version), header[1] = 124, header[2] = 1, header[3] = 1;
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
  header[8] = static_cast<char>(header_length & 0xFF), header[9] = static_cast<char>(header_length >> 8);
  header[10] = static_cast<char>(record_length), header[11] = 0;
  for (const Field& f : fields) {
    std::string d(32, '\0');
    for (int i = 0; f.name[i]; ++i) d[static_cast<size_t>(i)] = f.name[i];
    d[11] = f.type, d[16] = static_cast<char>(f.length);
    header += d;
  }
  header += '\x0D';
  if (layout.backlink) header += std::string(263, '\0');
  std::ofstream out(base + ".dbf", std::ios::binary);
  out << header;
  std::string record(static_cast<size_t>(record_length), ' '), chunk;
  for (uint32_t n = 1; n <= records; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%-8u", n % 100000000);
    record.replace(1, 12, name, 12);
    if (vfp) {
      for (int i = 0; i < 4; ++i)
        record[13 + static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
      const uint32_t day = 2460000 + n % 1000, ms = (n % 86400) * 1000;
      for (int i = 0; i < 4; ++i)
        record[17 + static_cast<size_t>(i)] = static_cast<char>((day >> (8 * i)) & 0xFF);
      for (int i = 0; i < 4; ++i)
        record[21 + static_cast<size_t>(i)] = static_cast<char>((ms >> (8 * i)) & 0xFF);
      record.replace(25, 4, std::string("\x01\x00\x00\x00", 4));
    } else {
      char rest[32];
      std::snprintf(rest, sizeof rest, "%10u2024%02u%02u         1", n, 1 + n % 12, 1 + n % 28);
      record.replace(13, 28, rest, 28);
    }
    chunk += record;
    if (chunk.size() > (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  }
  out << chunk << '\x1A';
  // One memo at block 1.
  std::ofstream memo(base + layout.memo_ext, std::ios::binary);
  const std::string text = "a memo of the first screen";
  std::string block0(512, '\0');
  if (std::string(layout.memo_ext) == ".fpt") {
    block0[3] = 2, block0[6] = 2, block0[7] = 0;  // next free 2, block size 512 (big-endian)
    memo << block0 << std::string("\0\0\0\x01\0\0\0", 7) << static_cast<char>(text.size()) << text;
  } else {
    block0[0] = 2, block0[20] = 0, block0[21] = 2;  // next free 2, block size 512
    const auto length = static_cast<char>(text.size() + 8);
    memo << block0 << std::string("\xFF\xFF\x08\x00", 4) << length << std::string(3, '\0') << text;
  }
}

// Open, go top, decode every field of the first 20 records; seconds.
double FirstScreen(const std::string& path) {
  const Clock::time_point start = Clock::now();
  auto table = quillon::Table::Open(path, quillon::OpenMode::kShared, nullptr, quillon::Versions::kAny);
  if (!table.ok()) {
    std::fprintf(stderr, "%s\n", table.status().message().c_str());
    std::exit(1);
  }
  size_t sink = 0;
  quillon::Table& t = **table;
  int shown = 0;
  for (quillon::IgnoreStatus(t.GoTop(), "bench"); !t.Eof() && shown < 20;
       quillon::IgnoreStatus(t.Skip(), "bench"), ++shown) {
    for (int pos = 1; pos <= t.FieldCount(); ++pos) sink += t.FieldGet(pos).text.size();
  }
  const double seconds = Seconds(start);
  if (sink == 0) std::fprintf(stderr, "nothing read\n");
  return seconds;
}

double Best(const std::string& path) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) best = std::min(best, FirstScreen(path));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t records = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10'000'000;
  std::string folder = argc > 2 ? argv[2] : "";
  if (folder.empty()) {
    char pattern[] = "/tmp/versions-open-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    folder = pattern;
  }
  const Layout layouts[] = {{"dBase IV", 0x8B, false, ".dbt"},
                            {"FoxPro 2", 0xF5, false, ".fpt"},
                            {"Visual FoxPro", 0x30, true, ".fpt"}};
  std::printf("first screen (open, 20 records, every field): %u records against 100\n", records);
  for (const Layout& layout : layouts) {
    const std::string big = folder + "/big", small = folder + "/small";
    WriteTable(big, layout, records);
    WriteTable(small, layout, 100);
    const double big_seconds = Best(big + ".dbf"), small_seconds = Best(small + ".dbf");
    std::printf("  %-14s %9.6f s  %9.6f s  %5.2f x\n", layout.name, big_seconds, small_seconds,
                big_seconds / small_seconds);
    std::filesystem::remove(big + ".dbf");
    std::filesystem::remove(big + layout.memo_ext);
    std::filesystem::remove(small + ".dbf");
    std::filesystem::remove(small + layout.memo_ext);
  }
  if (argc <= 2) std::filesystem::remove_all(folder);
  return 0;
}
