#include "app/open_indexes.h"

#include <filesystem>
#include <memory>

#include "app/start_up.h"
#include "platform/engine/ntx/index_fit.h"
#include "platform/engine/ntx/ntx_order.h"

namespace quillon {

std::string CompleteIndexName(std::string_view name) {
  std::string completed(name);
  if (!std::filesystem::path(completed).has_extension()) completed += ".ntx";
  return completed;
}

bool OpenNamedIndexes(Console& console, Table& table, const std::vector<std::string>& names) {
  Env* env = Env::Default();
  std::vector<std::unique_ptr<NtxOrder>> opened;
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    const std::string path = CompleteIndexName(name);
    if (!PathExists(path)) {
      WriteIndexNotFound(console, path);
      return false;
    }
    for (const std::string& earlier : paths) {
      // The same file twice would take every key change twice.
      if (env->SameFile(earlier, path)) {
        WriteIndexRefused(console, path, "it is named more than once");
        return false;
      }
    }
    Result<std::unique_ptr<NtxOrder>> index = NtxOrder::Open(table, path, env);
    Status fits = index.ok() ? CheckIndexFits(table, **index) : index.status();
    if (!fits.ok()) {
      WriteIndexRefused(console, path, fits.message());
      return false;
    }
    opened.push_back(std::move(*index));
    paths.push_back(path);
  }
  if (opened.empty()) return true;
  // The first key is read here for the first time: an index that cannot
  // give it is refused like one that does not fit.
  if (Status top = table.SetOrder(std::move(opened.front())); !top.ok()) {
    table.ReleaseOrder();
    WriteIndexRefused(console, paths.front(), top.message());
    return false;
  }
  for (size_t i = 1; i < opened.size(); ++i) table.AddIndex(std::move(opened[i]));
  return true;
}

}  // namespace quillon
