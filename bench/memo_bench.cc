// Memory of a big memo shown in the memo window; prints figures (no
// pass/fail).
//
//   memo_bench [MEGABYTES] [FOLDER]   (default 50 MB in /tmp/quillon-bench)
//
// Makes a table whose one memo holds MEGABYTES of short lines, reads the
// memo as the memo window does, shows it in a headless console and goes to
// its last line. Prints the peak resident memory of the process against the
// memo's size; target: within four times the memo.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_timing.h"
#include "platform/console/headless_backend.h"
#include "platform/console/memo_view.h"
#include "platform/engine/memo_block.h"
#include "platform/table_engine.h"

namespace {

using quillon::kMemoBlockSize;

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A table of one record whose memo field points at block 1 of its .dbt;
// gives the memo's size.
size_t MakeTable(const std::string& path, size_t megabytes) {
  std::string dbf(32, '\0');
  dbf[0] = static_cast<char>(0x83);
  dbf[1] = 124;
  dbf[2] = 1;
  dbf[3] = 1;
  PutU32(dbf, 4, 1);
  dbf[8] = 65;   // header length
  dbf[10] = 11;  // record length
  std::string field(32, '\0');
  field.replace(0, 5, "NOTES");
  field[11] = 'M';
  field[16] = 10;
  dbf += field + "\r" + " " + "         1" + "\x1A";
  std::ofstream(path, std::ios::binary) << dbf;

  std::string memo;
  for (int line = 0; memo.size() < megabytes << 20; ++line) memo += "line " + std::to_string(line) + "\r\n";
  std::string dbt = quillon::NewMemoFileHeader();
  PutU32(dbt, 0, quillon::MemoBlocksFor(memo.size()) + 1);
  std::ofstream out(path.substr(0, path.size() - 4) + ".dbt", std::ios::binary);
  out << dbt << memo << "\x1A\x1A";
  return memo.size();
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const std::string folder = argc > 2 ? argv[2] : "/tmp/quillon-bench";
  ::mkdir(folder.c_str(), 0755);  // there already, or the open below says why
  const std::string path = folder + "/bigmemo.dbf";
  // Made in a child process, so that the peak of this one is the view's.
  const pid_t maker = fork();
  if (maker == 0) _exit(MakeTable(path, megabytes) > 0 ? 0 : 1);
  int made = 0;
  if (maker < 0 || waitpid(maker, &made, 0) != maker || made != 0) return 1;
  const long before = quillon::bench::PeakKilobytes();

  const auto start = std::chrono::steady_clock::now();
  auto table = quillon::Table::Open(path, quillon::OpenMode::kReadOnly);
  if (!table.ok()) {
    std::fprintf(stderr, "%s\n", table.status().message().c_str());
    return 1;
  }
  if (!(*table)->GoTop().ok()) return 1;
  quillon::Result<std::string> memo = (*table)->MemoText(1);
  if (!memo.ok()) {
    std::fprintf(stderr, "%s\n", memo.status().message().c_str());
    return 1;
  }
  auto backend = std::make_unique<quillon::HeadlessBackend>();
  backend->Type("<C-End><Esc>");
  quillon::Console console(std::move(backend));
  if (!console.TakeOver().ok()) return 1;
  quillon::MemoView(console, 11, 11, 21, 68, *memo);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const double memo_mb = static_cast<double>(memo->size()) / (1 << 20);
  const double peak_mb = static_cast<double>(quillon::bench::PeakKilobytes()) / 1024;
  const double base_mb = static_cast<double>(before) / 1024;
  std::printf("memo %.1f MB of short lines: read and shown to its last line in %.2f s\n", memo_mb, seconds);
  std::printf("peak resident %.1f MB (%.1f MB before reading): %.2f times the memo (target within 4)\n",
              peak_mb, base_mb, (peak_mb - base_mb) / memo_mb);
  return 0;
}
