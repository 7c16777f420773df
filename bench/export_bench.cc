// quillon --export of one million records to CSV, to the listing (.prn)
// and to the HTML page, each against `cp` of the same table file in the
// same round, and the cp of the file each wrote (what the kernel's copying
// alone costs for output of that size); then the resident memory of a CSV
// export of a 100-record table and of a large one (10 million records by
// default), which must be the same. The program itself is run, as a script would run it. Every
// timed run, cp's included, writes a new file (the old one is removed
// first).
//
//   export_bench [folder] [records] [large records]
//
// The large table (1.2 GB at 10 million records) is made in the folder and
// removed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/bench_timing.h"

namespace {

using namespace quillon::bench;

struct ChildRun {
  double wall = 0, cpu = 0;
  long peak_kilobytes = 0;
};

// Runs the command, its output thrown away; exits the benchmark when it
// fails.
ChildRun RunChild(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ChildRun run;
  run.wall = Seconds(start);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peak_kilobytes = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "failed: %s\n", command[0].c_str());
    for (const std::string& arg : command) std::fprintf(stderr, " %s", arg.c_str());
    std::fprintf(stderr, "\n");
    std::exit(1);
  }
  return run;
}

std::string ProgramBeside(const char* argv0) {
  std::string self = argv0;
  const size_t slash = self.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
  return folder + "/../quillon";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/quillon_export_bench";
  const uint32_t count = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1000000;
  const uint32_t large = argc > 3 ? static_cast<uint32_t>(std::atol(argv[3])) : 10000000;
  const std::string quillon = ProgramBeside(argv[0]);
  const std::string path = EnsureBenchTable(folder, count);

  struct Kind {
    const char* label;
    const char* extension;
    double target;
    Timing timing;
    Timing output_cp;  // cp of the file it wrote: the kernel's share alone
  };
  std::vector<Kind> kinds = {{"CSV (.csv)    ", ".csv", 3, {}, {}},
                             {"listing (.prn)", ".prn", 5, {}, {}},
                             {"HTML (.html)  ", ".html", 3, {}, {}}};
  constexpr int kRuns = 5;
  const std::string cp_target = folder + "/bench_copy.dbf";
  Timing cp_time;
  for (int i = 0; i < kRuns; ++i) {
    ::unlink(cp_target.c_str());
    ChildRun cp = RunChild({"cp", path, cp_target});
    cp_time.Keep(cp.wall, cp.cpu);
    for (Kind& kind : kinds) {
      const std::string out = folder + "/bench_export" + kind.extension;
      ::unlink(out.c_str());
      ChildRun run = RunChild({quillon, "--export", out, path});
      kind.timing.Keep(run.wall, run.cpu);
      const std::string copy = out + ".copy";
      ::unlink(copy.c_str());
      ChildRun out_cp = RunChild({"cp", out, copy});
      kind.output_cp.Keep(out_cp.wall, out_cp.cpu);
      ::unlink(copy.c_str());
    }
  }
  std::printf("table: %u records, %lld bytes; best of %d runs (wall / processor time)\n", count,
              FileBytes(path), kRuns);
  std::printf("cp of the table:        %7.3f s / %7.3f s\n", cp_time.wall, cp_time.cpu);
  for (const Kind& kind : kinds) {
    std::printf("--export %s %7.3f s / %7.3f s  (%.2fx / %.2fx cp; target within %.0fx)\n", kind.label,
                kind.timing.wall, kind.timing.cpu, kind.timing.wall / cp_time.wall,
                kind.timing.cpu / cp_time.cpu, kind.target);
  }
  // The kernel's copying of output of that size, which no writer beats.
  for (const Kind& kind : kinds) {
    std::printf("cp of the %s output  %7.3f s                 (%.2fx cp of the table)\n", kind.label,
                kind.output_cp.wall, kind.output_cp.wall / cp_time.wall);
  }

  // Memory: the same export of a small and of a large table.
  const std::string small_path = EnsureBenchTable(folder, 100, "small.dbf");
  const std::string large_path = EnsureBenchTable(folder, large, "large.dbf");
  const std::string out = folder + "/bench_memory.csv";
  const ChildRun small_run = RunChild({quillon, "--export", out, small_path});
  const ChildRun large_run = RunChild({quillon, "--export", out, large_path});
  std::printf(
      "peak resident memory of --export to CSV: %ld KiB at 100 records, %ld KiB at %u records "
      "(%lld bytes; %.2f s)\n",
      small_run.peak_kilobytes, large_run.peak_kilobytes, large, FileBytes(large_path), large_run.wall);
  ::unlink(large_path.c_str());
  ::unlink(out.c_str());
  return 0;
}
