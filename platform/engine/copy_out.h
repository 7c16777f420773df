// Copy out: records of the open table written to a new file, in one of
// four kinds:
//
//   SDF        one line per record, each field at its full width with no
//              separator (see line_plan.h). A copy of all the fields of a
//              table without memos has record length - 1 bytes per line.
//   delimited  one line per record, fields separated by "," (see
//              line_plan.h).
//   CSV        RFC 4180 text in UTF-8 with a heading line, memo texts
//              included (see csv_line.h); deleted records are left out
//              unless a first column marks them.
//   table      a new dBase III table with the chosen fields in list order,
//              every byte of them as stored, memos copied with their text
//              into a new .dbt, deleted records still marked.
//
// Text lines end with CR LF. Memo fields are left out of SDF and delimited
// text.
// The file is written under a temporary name in the target's folder and
// renamed when complete (staged_file.h), so that a failure (full disk,
// unwritable folder, refused rename) leaves no file, or the old file,
// under the target name. A new file is
// made also when no record is copied.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/record_pass.h"
#include "platform/engine/table.h"

namespace quillon {

enum class CopyKind { kTable, kSdf, kDelimited, kCsv };

struct CopyOptions {
  // Target file; ".txt" (SDF, delimited), ".csv" or ".dbf" is added when the
  // file name has no extension. A table's memo file is the target with
  // ".dbt" in place of its extension.
  std::string file;
  // Field names in output order, any case; empty: every field in structure
  // order. Blank names are ignored; a name the table does not have is an
  // error. A table copy holds a field named twice only once.
  std::vector<std::string> fields;
  // Which records: FOR, WHILE, rest flag (see record_pass.h).
  PassScope scope;
  CopyKind kind = CopyKind::kTable;
  // Delimited text only: the enclosing character; a blank means '"'.
  char delimiter = '"';
  // CSV only: deleted records are kept, and a first column "deleted"
  // holds "*" for them.
  bool deleted_column = false;
  // Called every so many records visited (and at the end of each block)
  // with the number visited so far; a failure it gives ends the copy with
  // that failure and nothing written (an interrupt).
  std::function<Status(uint64_t visited)> progress;
  // Text kinds only: written straight to this stream (standard output)
  // rather than staged under a temporary name; `file` then only names it.
  File* stream = nullptr;
  // Forces the new file to disk (fsync) before it takes the target name, so
  // that even a power cut cannot leave it short. Off by default, like cp:
  // the copy then runs at memory speed instead of disk speed, and the
  // rename still keeps every other failure from showing half a file.
  bool durable = false;
};

struct CopyResult {
  std::string path;      // the file written (with its default extension)
  uint64_t records = 0;  // records written
};

// Copies the records in scope. Refuses (kInvalidArgument, nothing written)
// a target that is the open table, its memo file or an index file, and an
// unknown field name. Write failures give kIOError naming the file and the
// cause. The table is left where the pass ended (see EvaluateRecords).
// Files are made, written and renamed through `env`.
Result<CopyResult> CopyOut(Table& table, const CopyOptions& options, Env* env = Env::Default());

// The target path with the default extension of `kind` added when the
// file name has none.
std::string CopyTargetPath(const std::string& file, CopyKind kind);

}  // namespace quillon
