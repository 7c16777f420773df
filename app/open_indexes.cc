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

namespace {

// Pages of an index read before the first screen: a small index is read
// whole then, as before; a large one goes on in steps of kPagesPerStep.
constexpr uint64_t kPagesBeforeScreen = 2048;
constexpr uint64_t kPagesPerStep = 128;

// What the first screen needs, and the first part of the tree; the rest is
// left to the index.
Status BeginCheck(Table& table, NtxOrder& index, const std::string& path) {
  Result<std::unique_ptr<IndexFitCheck>> check = IndexFitCheck::Begin(table, index);
  if (!check.ok()) return check.status();
  Result<bool> done = (*check)->Step(kPagesBeforeScreen);
  if (!done.ok()) return done.status();
  if (!*done) {
    index.SetPendingCheck(std::move(*check),
                          [path](const Status& fault) { return IndexRefusedText(path, fault.message()); });
  }
  return Status::Ok();
}

std::vector<NtxOrder*> NtxIndexes(Table& table) {
  std::vector<NtxOrder*> found;
  for (RecordOrder* order : table.OpenIndexes())
    if (auto* index = dynamic_cast<NtxOrder*>(order)) found.push_back(index);
  return found;
}

}  // namespace

bool IndexChecksPending(Table& table) {
  for (NtxOrder* index : NtxIndexes(table))
    if (index->check_pending()) return true;
  return false;
}

bool StepIndexChecks(Table& table) {
  bool more = false;
  for (NtxOrder* index : NtxIndexes(table)) {
    if (!index->check_pending()) continue;
    Result<bool> done = index->CheckStep(kPagesPerStep);
    more = more || index->check_pending();
    static_cast<void>(done);  // a fault stays in the index's refusal
  }
  return more;
}

std::vector<std::string> IndexCheckFaults(Table& table) {
  std::vector<std::string> faults;
  for (NtxOrder* index : NtxIndexes(table))
    if (!index->refusal().ok()) faults.push_back(index->refusal().message());
  return faults;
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
    Status fits = index.ok() ? BeginCheck(table, **index, path) : index.status();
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
