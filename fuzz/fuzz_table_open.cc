// Fuzz target: opening a table and reading every field of every record,
// memos included, moving in both directions, then copying it out in each
// kind (SDF, delimited, CSV, table). The input is the .dbf bytes,
// optionally followed by the marker "QDBTSPLT" and the memo file's bytes
// (given as both the .dbt and the .fpt, whichever the table's version
// reads). Tables of every version are taken (Versions::kAny). The
// files live in memory (MemoryEnv), so that an input costs no system call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/memory_env.h"
#include "platform/table_engine.h"

namespace {

constexpr std::string_view kMemoMarker = "QDBTSPLT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view dbf = input, dbt;
  bool has_memo_file = false;
  if (size_t at = input.find(kMemoMarker); at != std::string_view::npos) {
    dbf = input.substr(0, at);
    dbt = input.substr(at + kMemoMarker.size());
    has_memo_file = true;
  }
  static quillon::fuzzing::MemoryEnv env;
  env.Clear();
  const std::string path = "t.dbf";
  env.Put(path, dbf);
  if (has_memo_file) {
    env.Put("t.dbt", dbt);
    env.Put("t.fpt", dbt);
  }

  auto table = quillon::Table::Open(path, quillon::OpenMode::kReadOnly, &env, quillon::Versions::kAny);
  if (!table.ok()) return 0;
  quillon::Table& t = **table;
  size_t checksum = 0;
  // A damaged file may refuse any move: this target looks for crashes.
  constexpr std::string_view kMayRefuse = "a damaged file may refuse the move";
  for (quillon::IgnoreStatus(t.GoTop(), kMayRefuse); !t.Eof(); quillon::IgnoreStatus(t.Skip(), kMayRefuse)) {
    for (int i = 0; i <= t.FieldCount() + 1; ++i) {
      quillon::Value v = t.FieldGet(i);
      checksum += v.text.size() + static_cast<size_t>(v.logical) + t.FieldBytes(i).size();
      if (v.type == quillon::ValueType::kNumeric) checksum += quillon::NumberText(v).size();
    }
    checksum += t.Deleted();
  }
  quillon::IgnoreStatus(t.GoBottom(), kMayRefuse);
  while (!t.Bof()) quillon::IgnoreStatus(t.Skip(-1), kMayRefuse);
  quillon::IgnoreStatus(t.GoTo(t.RecCount() / 2), kMayRefuse);
  quillon::IgnoreStatus(t.Skip(-3), kMayRefuse);
  quillon::IgnoreStatus(t.Refresh(), kMayRefuse);
  for (quillon::CopyKind kind : {quillon::CopyKind::kSdf, quillon::CopyKind::kDelimited,
                                 quillon::CopyKind::kCsv, quillon::CopyKind::kTable}) {
    quillon::CopyOptions options;
    options.file = "copy";
    options.kind = kind;
    auto copied = quillon::CopyOut(t, options, &env);
    checksum += copied.ok() ? copied->records : 0;
  }
  return checksum == 0xFFFFFFFF ? 1 : 0;
}
