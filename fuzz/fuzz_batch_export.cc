// Fuzz target: the batch runs a script makes of any table: --structure,
// then --export to each kind (CSV, delimited text, SDF, a table copy, the
// HTML page, the listing), with tables of every version taken. The input
// is the table's bytes, optionally followed by the marker "QDBTSPLT" and
// the memo file's bytes (given as both the .dbt and the .fpt). The files
// live in memory (MemoryEnv).
//
// Each run must end with a status of 0 (written, and the file is there) or
// 1 (refused, and no file is there), and --structure must write no control
// byte but its line ends: the text of a damaged table goes to a terminal.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "app/batch_export.h"
#include "app/command_line.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/memory_env.h"

namespace {

using quillon::fuzzing::Check;
constexpr char kTarget[] = "batch export";
constexpr std::string_view kMemoMarker = "QDBTSPLT";

// Runs the command line as main() does, standard output into "stdout".
int Run(quillon::fuzzing::MemoryEnv& env, const std::vector<std::string>& args) {
  const quillon::CommandLine line = quillon::ParseCommandLine(args);
  Check(kTarget,
        line.action == quillon::CommandLine::Action::kExport ||
            line.action == quillon::CommandLine::Action::kStructure,
        "the command line was not taken", args.back());
  quillon::IgnoreStatus(env.Remove("stdout"), "a name in memory is always removed");
  auto output = env.CreateNew("stdout");
  std::ostringstream errors;
  quillon::BatchIo io;
  io.env = &env;
  io.output = output->get();
  io.errors = &errors;
  io.interrupted = [] { return false; };
  return line.action == quillon::CommandLine::Action::kStructure ? quillon::RunStructure(line, io)
                                                                 : quillon::RunExport(line, io);
}

// The text of --structure: printable bytes (UTF-8 above 0x7F) and line
// ends.
void CheckStructure(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    Check(kTarget, byte == '\n' || (byte >= 0x20 && byte != 0x7F), "a control byte in --structure",
          std::string(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view dbf = input, memo;
  const size_t marker = input.find(kMemoMarker);
  if (marker != std::string_view::npos) {
    dbf = input.substr(0, marker);
    memo = input.substr(marker + kMemoMarker.size());
  }
  static quillon::fuzzing::MemoryEnv env;
  env.Clear();
  env.Put("t.dbf", dbf);
  if (marker != std::string_view::npos) {
    env.Put("t.dbt", memo);
    env.Put("t.fpt", memo);
  }

  if (Run(env, {"--any-version", "--structure", "t.dbf"}) == quillon::kExitWritten) {
    auto written = env.Open("stdout", false);
    if (written.ok()) {
      std::string text(1 << 16, '\0');
      auto got = (*written)->ReadAt(0, text.data(), text.size());
      if (got.ok()) CheckStructure(std::string_view(text).substr(0, *got));
    }
  }
  for (const char* target : {"out.csv", "out.txt", "out.sdf", "out.dbf", "out.html", "out.prn"}) {
    const int status = Run(env, {"--any-version", "--export", target, "t.dbf"});
    Check(kTarget, status == quillon::kExitWritten || status == quillon::kExitFailed,
          "an export ended with neither 0 nor 1", target);
    Check(kTarget, env.Exists(target) == (status == quillon::kExitWritten),
          "the output is there after a failure, or missing after success", target);
    quillon::IgnoreStatus(env.Remove(target), "a name in memory is always removed");
    quillon::IgnoreStatus(env.Remove("out.dbt"), "the copy's memo file, when it has one");
  }
  return 0;
}
