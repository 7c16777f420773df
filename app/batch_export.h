// Runs without a screen: `--export OUT TABLE` writes one file and exits,
// `--structure TABLE` prints the table's facts and fields.
//
// The kind of an export follows OUT's extension (any case): .csv CSV,
// .txt delimited text, .sdf SDF, .dbf a table copy with its memo file (the
// three as the export form writes them), .html the page of the HTML key,
// .prn the listing the print form writes to a file; "-" writes CSV to
// standard output. The export runs under the table's file lock, never
// writes over the open table, its memo file or an index in use, and writes
// its file under a temporary name that takes OUT only when complete.
#pragma once

#include <functional>
#include <ostream>

#include "app/command_line.h"
#include "platform/engine/env.h"

namespace quillon {

// Exit statuses of a run without a screen.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitFailed = 1;  // refused or failed: nothing written
inline constexpr int kExitUsage = 2;   // a wrong command line

// Where a run without a screen reads and writes besides its files.
struct BatchIo {
  Env* env = Env::Default();
  // Standard output: the CSV of "-" and the text of --structure.
  File* output = nullptr;
  // Standard error: the messages, the final line and the progress line.
  std::ostream* errors = nullptr;
  // Draws the progress line on `errors` (a terminal).
  bool show_progress = false;
  // True once the user asked to stop (Ctrl+C): the export ends, nothing
  // written.
  std::function<bool()> interrupted;
};

// Runs the export of `line` (Action::kExport); gives the exit status.
int RunExport(const CommandLine& line, BatchIo& io);

// Runs --structure (Action::kStructure); gives the exit status.
int RunStructure(const CommandLine& line, BatchIo& io);

// The output file of File::WriteAt calls made in order (offsets ignored):
// standard output, a pipe or a terminal.
std::unique_ptr<File> DescriptorStream(int descriptor);

}  // namespace quillon
