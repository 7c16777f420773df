#include "platform/engine/ntx/create_index.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/engine/expr/key_text.h"
#include "platform/engine/ntx/key_sorter.h"
#include "platform/engine/ntx/ntx_builder.h"
#include "platform/engine/ntx/ntx_format.h"
#include "platform/engine/ntx/ntx_order.h"
#include "platform/engine/record_pass.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

bool IsTrueText(const std::string& text) {
  std::string t = Trim(text);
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
  switch (value.type) {
    case ValueType::kCharacter: shape.size = static_cast<int>(value.text.size()); break;
    case ValueType::kNumeric:
      shape.size = static_cast<int>(NumberText(value).size());
      shape.decimals = value.decimals;
      break;
    case ValueType::kDate: shape.size = 8; break;
    case ValueType::kLogical: shape.size = 1; break;
    default: return Status::InvalidArgument("the index key must be a text, number, date or logical expression");
  }
  if (shape.size < 1) return Status::InvalidArgument("the index key is empty");
  if (shape.size > ntx::kMaxKeySize)
    return Status::InvalidArgument("the index key is " + std::to_string(shape.size) +
                                   " characters long; at most 250 are possible");
  return shape;
}

// A file beside `path` that no one else uses.
std::string TemporaryPath(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  fs::path p(path);
  std::string name = ".";
  name += p.filename().string();
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(serial++);
  return (p.parent_path() / name).string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error);
}

// The sorted keys of the records in scope.
Status CollectKeys(Table& table, const IndexSpec& request, const KeyShape& shape, ntx::KeySorter& sorter) {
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

// Writes the tree to `temp` and syncs it.
Status WriteIndexFile(const std::string& temp, const ntx::NtxHeader& header, ntx::KeySorter& sorter, Env* env) {
  Result<std::unique_ptr<File>> file = env->Create(temp);
  if (!file.ok()) return file.status();
  Status s = ntx::BuildTree(**file, header, sorter.count(),
                            [&](std::string& key, uint32_t& recno) { return sorter.Next(key, recno); });
  if (s.ok()) s = (*file)->Sync();
  return s;
}

Status BuildAndInstall(Table& table, const IndexSpec& request, const std::string& path, Env* env);

}  // namespace

std::string IndexPathFor(const std::string& table_path, const std::string& file_name) {
  fs::path name(Trim(file_name));
  if (!name.has_extension()) name += ".ntx";
  if (name.has_parent_path()) return name.string();
  return (fs::path(table_path).parent_path() / name).string();
}

Status CreateIndex(Table& table, const IndexSpec& request, Env* env) {
  if (Trim(request.file_name).empty()) return Status::InvalidArgument("the index needs a file name");
  if (Trim(request.key_text).empty()) return Status::InvalidArgument("the index needs a key expression");
  const std::string path = IndexPathFor(table.path(), request.file_name);
  if (SameFile(path, table.path()) || (!table.memo_path().empty() && SameFile(path, table.memo_path())))
    return Status::InvalidArgument(path + " is the table's own file; choose another index name");
  if (fs::is_directory(path)) return Status::InvalidArgument(path + " is a folder");

  // The scan goes in record-number order, whatever order is in control
  // (a unique or conditional index would hide records); the old order
  // comes back when the build fails.
  std::unique_ptr<RecordOrder> previous = table.ReleaseOrder();
  Status s = BuildAndInstall(table, request, path, env);
  if (!s.ok()) table.SetOrder(std::move(previous));
  return s;
}

namespace {

Status BuildAndInstall(Table& table, const IndexSpec& request, const std::string& path, Env* env) {
  // The key's shape comes from the first record (or the blank end position
  // of an empty table).
  table.GoTop();
  Result<Value> first_key = request.key.TryEvaluate(table);
  if (!first_key.ok())
    return Status::InvalidArgument("the index key cannot be evaluated: " + first_key.status().message());
  Result<KeyShape> shape = ShapeOf(*first_key);
  if (!shape.ok()) return shape.status();

  const std::string folder = fs::path(path).parent_path().string();
  ntx::KeySorter sorter(shape->size, request.unique, folder.empty() ? "." : folder, request.memory_budget, env);
  sorter.Reserve(table.RecCount());
  Status s = CollectKeys(table, request, *shape, sorter);
  if (s.ok()) s = sorter.Finish();
  // The sort's run files lie beside the index: their failures are the index's.
  if (s.code() == Status::Code::kIOError) return Status::IOError(path + ": cannot be written: " + s.message());
  if (!s.ok()) return s;

  std::string for_text = IsTrueText(request.for_text) ? "" : Trim(request.for_text);
  ntx::NtxHeader header =
      ntx::NtxHeader::ForNewIndex(shape->size, shape->decimals, Trim(request.key_text), for_text, request.unique,
                                  request.max_keys);
  const std::string temp = TemporaryPath(path);
  s = WriteIndexFile(temp, header, sorter, env);
  if (!s.ok()) s = Status::IOError(path + ": cannot be written: " + s.message());
  if (s.ok() && std::rename(temp.c_str(), path.c_str()) != 0)
    s = Status::IOError(path + ": cannot be written: " + std::strerror(errno));
  if (!s.ok()) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return s;
  }
  Result<std::unique_ptr<NtxOrder>> order = NtxOrder::Open(table, path, env);
  if (!order.ok()) return order.status();
  table.SetOrder(std::move(*order));
  return Status::Ok();
}

}  // namespace

}  // namespace quillon
