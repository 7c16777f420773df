#include "platform/engine/ntx/create_index.h"

#include <filesystem>

#include "platform/base/blank_text.h"
#include "platform/engine/expr/key_text.h"
#include "platform/engine/ntx/key_sorter.h"
#include "platform/engine/ntx/ntx_builder.h"
#include "platform/engine/ntx/ntx_format.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/engine/record_pass.h"
#include "platform/engine/staged_file.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

bool IsTrueText(const std::string& text) {
  std::string t = TrimmedText(text);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t.empty() || t == ".t." || t == ".y.";
}

// Key type, size and decimals, from the key's value on one record.
struct KeyShape {
  ValueType type = ValueType::kUndefined;
  int size = 0;
  int decimals = 0;
};

Result<KeyShape> ShapeOf(const Value& value) {
  KeyShape shape;
  shape.type = value.type;
  if (value.type == ValueType::kUndefined || value.type == ValueType::kMemo)
    return Status::InvalidArgument("the index key must be a text, number, date or logical expression");
  shape.size = NaturalKeySize(value);
  if (value.type == ValueType::kNumeric) shape.decimals = value.decimals;
  if (shape.size < 1) return Status::InvalidArgument("the index key is empty");
  if (shape.size > ntx::kMaxKeySize)
    return Status::InvalidArgument("the index key is " + std::to_string(shape.size) +
                                   " characters long; at most 250 are possible");
  return shape;
}

// The sorted keys of the records in scope.
Status CollectKeys(Table& table, const IndexBuildRequest& request, const KeyShape& shape,
                   ntx::KeySorter& sorter) {
  PassScope scope;
  scope.for_condition = request.for_condition;
  scope.while_condition = request.while_condition;
  return EvaluateRecords(table, scope, [&](Table& t) -> Status {
    Result<Value> key = request.key.TryEvaluate(t);
    if (!key.ok())
      return Status::InvalidArgument("the index key failed on record " + std::to_string(t.RecNo()) + ": " +
                                     key.status().message());
    if (key->type != shape.type)
      return Status::InvalidArgument("the index key changes its type on record " + std::to_string(t.RecNo()));
    return sorter.Add(NtxKeyText(*key, shape.size, shape.decimals), t.RecNo());
  });
}

// Writes the tree under a temporary name and gives it the index's name
// once it is whole and on the disk.
Status WriteIndexFile(const std::string& path, const ntx::NtxHeader& header, ntx::KeySorter& sorter,
                      Env* env) {
  Result<std::unique_ptr<StagedFile>> staged = StagedFile::Create(env, path);
  if (!staged.ok()) return staged.status();
  StagedFile& out = **staged;
  Status s = ntx::BuildTree(out.file(), header, sorter.count(),
                            [&](std::string& key, uint32_t& recno) { return sorter.Next(key, recno); });
  if (!s.ok()) return Status::IOError(path + ": cannot be written: " + FailureCause(s));
  s = out.Complete(true);
  if (s.ok()) s = out.Commit(true);
  return s;
}

Status BuildAndInstall(Table& table, const IndexBuildRequest& request, const std::string& path, Env* env);

// The order the new index took control from stays open beside it, so that
// the file goes on being kept true for the other programs that use it. An
// order on the file just written is closed: the new file replaced it, and
// it would keep writing to the unlinked one.
void KeepReplacedOrder(Table& table, std::unique_ptr<RecordOrder> previous, const std::string& path,
                       Env* env) {
  table.DropIndexes([&](const RecordOrder& index) { return IsIndexOnFile(&index, path, env); });
  if (previous && !IsIndexOnFile(previous.get(), path, env)) table.AddIndex(std::move(previous));
}

}  // namespace

std::string IndexPathFor(const std::string& table_path, const std::string& file_name) {
  fs::path name(TrimmedText(file_name));
  if (!name.has_extension()) name += ".ntx";
  if (name.has_parent_path()) return name.string();
  return (fs::path(table_path).parent_path() / name).string();
}

Status CreateIndex(Table& table, const IndexBuildRequest& request, Env* env) {
  if (IsBlankText(request.file_name)) return Status::InvalidArgument("the index needs a file name");
  if (IsBlankText(request.key_text)) return Status::InvalidArgument("the index needs a key expression");
  const std::string path = IndexPathFor(table.path(), request.file_name);
  if (env->SameFile(path, table.path()) || env->SameFile(path, table.memo_path()))
    return Status::InvalidArgument(path + " is the table's own file; choose another index name");
  if (env->IsFolder(path)) return Status::InvalidArgument(path + " is a folder");

  // The scan goes in record-number order, whatever order is in control
  // (a unique or conditional index would hide records); the old order
  // comes back when the build fails.
  std::unique_ptr<RecordOrder> previous = table.ReleaseOrder();
  Status s = BuildAndInstall(table, request, path, env);
  if (!s.ok()) return WithUndo(s, table.SetOrder(std::move(previous)));
  KeepReplacedOrder(table, std::move(previous), path, env);
  return s;
}

namespace {

Status BuildAndInstall(Table& table, const IndexBuildRequest& request, const std::string& path, Env* env) {
  // The key's shape comes from the first record (or the blank end position
  // of an empty table).
  if (Status top = table.GoTop(); !top.ok()) return top;
  Result<Value> first_key = request.key.TryEvaluate(table);
  if (!first_key.ok())
    return Status::InvalidArgument("the index key cannot be evaluated: " + first_key.status().message());
  Result<KeyShape> shape = ShapeOf(*first_key);
  if (!shape.ok()) return shape.status();

  const std::string folder = fs::path(path).parent_path().string();
  ntx::KeySorter sorter(shape->size, request.unique, folder.empty() ? "." : folder, request.memory_budget,
                        env);
  sorter.Reserve(table.RecCount());
  Status s = CollectKeys(table, request, *shape, sorter);
  if (s.ok()) s = sorter.Finish();
  // The sort's run files lie beside the index: their failures are the index's.
  if (s.code() == Status::Code::kIOError)
    return Status::IOError(path + ": cannot be written: " + FailureCause(s));
  if (!s.ok()) return s;

  std::string for_text = IsTrueText(request.for_text) ? "" : TrimmedText(request.for_text);
  ntx::NtxHeader header =
      ntx::NtxHeader::ForNewIndex(shape->size, shape->decimals, TrimmedText(request.key_text), for_text,
                                  request.unique, request.max_keys);
  s = WriteIndexFile(path, header, sorter, env);
  if (!s.ok()) return s;
  Result<std::unique_ptr<NtxOrder>> order = NtxOrder::Open(table, path, env);
  if (!order.ok()) return order.status();
  // The new order goes top; a failure there is the build's.
  return table.SetOrder(std::move(*order));
}

}  // namespace

}  // namespace quillon
