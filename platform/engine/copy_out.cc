#include "platform/engine/copy_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/expr/text_util.h"
#include "platform/engine/memo_block.h"

namespace quillon {
namespace {

constexpr size_t kWriteBufferBytes = 1 << 20;
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kEndOfFile = 0x1A;

// ---- Paths ---------------------------------------------------------------

size_t BaseStart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The extension of the file name with its dot ("" when it has none).
std::string ExtensionOf(const std::string& path) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < BaseStart(path)) return "";
  return path.substr(dot);
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  std::string old = ExtensionOf(path);
  return path.substr(0, path.size() - old.size()) + extension;
}

std::string FolderOf(const std::string& path) {
  size_t start = BaseStart(path);
  if (start == 0) return ".";
  return start == 1 ? "/" : path.substr(0, start - 1);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string SystemError(int error) {
  if (error == ENOSPC || error == EDQUOT) return "the disk is full";
  if (error == EFBIG) return "the file is too large";
  return std::strerror(error);
}

// ---- A file written under a temporary name ----------------------------------

// Bytes go to "<folder>/.<name>.<pid>.<n>.tmp" and reach the final name only
// through Commit(); until then the destructor removes them.
class StagedFile {
 public:
  static Result<std::unique_ptr<StagedFile>> Create(const std::string& final_path) {
    static std::atomic<unsigned> counter{0};
    std::string folder = FolderOf(final_path);
    std::string base = final_path.substr(BaseStart(final_path));
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temp = (folder == "/" ? "" : folder) + "/." + base + "." + std::to_string(::getpid()) + "." +
                         std::to_string(counter++) + ".tmp";
      int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return std::unique_ptr<StagedFile>(new StagedFile(fd, temp, final_path));
      if (errno != EEXIST) {
        return Status::IOError("Cannot create " + final_path + ": " + SystemError(errno));
      }
    }
    return Status::IOError("Cannot create " + final_path + ": no free temporary name");
  }

  ~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::string& path() const { return final_; }

  Status Append(std::string_view bytes) {
    buffer_.append(bytes);
    return Appended();
  }

  // For writers that build their bytes in place: append to buffer(), then
  // call Appended().
  std::string& buffer() { return buffer_; }
  Status Appended() { return buffer_.size() >= kWriteBufferBytes ? Flush() : Status::Ok(); }

  Status WriteAt(uint64_t offset, std::string_view bytes) {
    Status flushed = Flush();
    if (!flushed.ok()) return flushed;
    while (!bytes.empty()) {
      ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed(n < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<size_t>(n));
      offset += static_cast<uint64_t>(n);
    }
    return Status::Ok();
  }

  Status Flush() {
    if (!failure_.ok()) return failure_;
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed(n < 0 ? errno : ENOSPC);
      rest.remove_prefix(static_cast<size_t>(n));
    }
    buffer_.clear();
    return Status::Ok();
  }

  // Flushes and makes the bytes durable, so that the rename never exposes
  // a file whose content is still in flight.
  Status Sync() {
    Status flushed = Flush();
    if (!flushed.ok()) return flushed;
    if (::fsync(fd_) != 0) return Failed(errno);
    return Status::Ok();
  }

  // Flush(), or Sync() when the file must reach the disk before its rename.
  Status Complete(bool durable) { return durable ? Sync() : Flush(); }

  Status Commit() {
    if (::close(fd_) != 0) {
      fd_ = -1;
      return Failed(errno);
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), final_.c_str()) != 0) return Failed(errno);
    committed_ = true;
    return Status::Ok();
  }

 private:
  StagedFile(int fd, std::string temp, std::string final_path)
      : fd_(fd), temp_(std::move(temp)), final_(std::move(final_path)) {
    buffer_.reserve(kWriteBufferBytes + 4096);
  }

  Status Failed(int error) {
    if (failure_.ok()) failure_ = Status::IOError("Cannot write " + final_ + ": " + SystemError(error));
    return failure_;
  }

  int fd_;
  std::string temp_;
  std::string final_;
  std::string buffer_;
  bool committed_ = false;
  Status failure_;
};

void SyncFolder(const std::string& path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// ---- Field texts of the text kinds ------------------------------------------------

// True when the stored bytes already are the standard text of a number:
// blanks, an optional minus, digits, and "." with exactly `decimals` digits.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsStandardNumber(std::string_view raw, int decimals) {
  size_t i = 0, n = raw.size();
  while (i < n && raw[i] == ' ') ++i;
  if (i < n && raw[i] == '-') ++i;
  size_t digits = 0;
  for (; i < n && IsDigit(raw[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (decimals == 0) return i == n;
  if (i >= n || raw[i] != '.') return false;
  ++i;
  size_t fraction = 0;
  for (; i < n && IsDigit(raw[i]); ++i) ++fraction;
  return i == n && fraction == static_cast<size_t>(decimals);
}

void AppendNumber(std::string& out, const FieldInfo& field, std::string_view raw) {
  if (IsStandardNumber(raw, field.decimals)) {
    out.append(raw);
  } else {
    out += NumberText(DecodeFieldValue(field, raw));
  }
}

bool IsEightDigits(std::string_view raw) {
  if (raw.size() != 8) return false;
  for (char c : raw) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// YYYYMMDD as stored, or eight blanks for an empty or unreadable date.
void AppendDate(std::string& out, const FieldInfo& field, std::string_view raw) {
  if (IsEightDigits(raw) && raw != "00000000") {
    out.append(raw);
  } else {
    out += DecodeFieldValue(field, raw).date.Dtos();
  }
}

char LogicalLetter(std::string_view raw) {
  char c = raw.empty() ? ' ' : raw[0];
  return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 'T' : 'F';
}

void AppendSdfField(std::string& out, const FieldInfo& field, std::string_view raw) {
  switch (field.type) {
    case 'N': AppendNumber(out, field, raw); break;
    case 'D': AppendDate(out, field, raw); break;
    case 'L': out += LogicalLetter(raw); break;
    default: out.append(raw); break;
  }
}

void AppendDelimitedField(std::string& out, const FieldInfo& field, std::string_view raw, char delimiter) {
  switch (field.type) {
    case 'N':
      if (IsStandardNumber(raw, field.decimals)) {
        out.append(TrimLeft(raw));
      } else {
        out.append(TrimLeft(NumberText(DecodeFieldValue(field, raw))));
      }
      break;
    case 'D':
      if (IsEightDigits(raw) && raw != "00000000") {
        out.append(raw);
      } else {
        Date date = DecodeFieldValue(field, raw).date;
        if (!date.empty()) out += date.Dtos();
      }
      break;
    case 'L': out += LogicalLetter(raw); break;
    default:
      out += delimiter;
      out.append(TrimRight(raw));
      out += delimiter;
      break;
  }
}

// ---- Sinks ------------------------------------------------------------------------------

struct Column {
  int pos;
  FieldInfo field;  // as in the source table
};

class TextSink {
 public:
  TextSink(StagedFile& out, std::vector<Column> columns, CopyKind kind, char delimiter)
      : out_(out), columns_(std::move(columns)), sdf_(kind == CopyKind::kSdf), delimiter_(delimiter) {}

  Status Add(Table& table) {
    std::string& line = out_.buffer();
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& c = columns_[i];
      std::string_view raw = table.FieldView(c.pos);
      if (sdf_) {
        AppendSdfField(line, c.field, raw);
      } else {
        if (i > 0) line += ',';
        AppendDelimitedField(line, c.field, raw, delimiter_);
      }
    }
    line += kLineEnd;
    return out_.Appended();
  }

 private:
  StagedFile& out_;
  std::vector<Column> columns_;
  bool sdf_;
  char delimiter_;
};

class TableSink {
 public:
  TableSink(StagedFile& dbf, StagedFile* dbt, std::vector<Column> columns, uint8_t language_driver)
      : dbf_(dbf), dbt_(dbt), columns_(std::move(columns)) {
    header_.version = dbt_ ? DbfHeader::kVersionWithMemo : DbfHeader::kVersionPlain;
    header_.SetLastUpdate(Date::Today());
    header_.header_length = static_cast<uint16_t>(HeaderLengthFor(columns_.size()));
    uint32_t record_length = 1;
    for (const Column& c : columns_) record_length += static_cast<uint32_t>(c.field.length);
    header_.record_length = static_cast<uint16_t>(record_length);
    header_.language_driver = language_driver;
  }

  Status Begin() {
    std::string head = EncodeDbfHeader(header_);
    int offset = 1;
    for (const Column& c : columns_) {
      FieldInfo out = c.field;
      out.offset = offset;
      offset += out.length;
      head += EncodeFieldDescriptor(out);
    }
    head += kHeaderTerminator;
    Status s = dbf_.Append(head);
    if (s.ok() && dbt_) s = dbt_->Append(NewMemoFileHeader());
    return s;
  }

  Status Add(Table& table) {
    record_.assign(1, table.Deleted() ? kDeletedMark : kActiveMark);
    for (const Column& c : columns_) {
      if (c.field.type != 'M') {
        record_ += table.FieldView(c.pos);
        continue;
      }
      std::string text = table.FieldGet(c.pos).text;
      if (text.empty() || !dbt_) {
        record_.append(static_cast<size_t>(c.field.length), ' ');
        continue;
      }
      std::string stored = EncodeMemoText(text);
      stored.resize((stored.size() + kMemoBlockSize - 1) / kMemoBlockSize * kMemoBlockSize, '\0');
      Status s = dbt_->Append(stored);
      if (!s.ok()) return s;
      record_ += FormatMemoPointer(next_block_, static_cast<size_t>(c.field.length));
      next_block_ += static_cast<uint32_t>(stored.size() / kMemoBlockSize);
    }
    ++count_;
    return dbf_.Append(record_);
  }

  Status Finish() {
    Status s = dbf_.Append(std::string(1, kEndOfFile));
    header_.record_count = count_;
    if (s.ok()) s = dbf_.WriteAt(0, EncodeDbfHeader(header_));
    if (s.ok() && dbt_) s = dbt_->WriteAt(0, EncodeMemoNextFree(next_block_));
    return s;
  }

 private:
  StagedFile& dbf_;
  StagedFile* dbt_;
  std::vector<Column> columns_;
  DbfHeader header_;
  std::string record_;
  uint32_t count_ = 0;
  uint32_t next_block_ = 1;
};

// ---- Choices before writing -------------------------------------------------------------

Result<std::vector<Column>> ChooseColumns(Table& table, const std::vector<std::string>& names, CopyKind kind) {
  std::vector<int> positions;
  for (const std::string& name : names) {
    size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string trimmed = name.substr(first, name.find_last_not_of(' ') - first + 1);
    int pos = table.FieldPos(trimmed);
    if (pos == 0) return Status::InvalidArgument("No field named " + trimmed + " in " + table.path());
    if (kind == CopyKind::kTable && std::find(positions.begin(), positions.end(), pos) != positions.end()) continue;
    positions.push_back(pos);
  }
  if (positions.empty()) {
    for (int pos = 1; pos <= table.FieldCount(); ++pos) positions.push_back(pos);
  }
  std::vector<Column> columns;
  for (int pos : positions) {
    const FieldInfo* field = table.Field(pos);
    if (field == nullptr) continue;
    // Memos have no place in a text line; a new table holds only the five
    // dBase III types.
    if (kind != CopyKind::kTable && field->type == 'M') continue;
    if (kind == CopyKind::kTable && !IsEditableType(field->type)) continue;
    columns.push_back({pos, *field});
  }
  return columns;
}

Status CheckTarget(Table& table, const std::string& target) {
  if (EqualsNoCase(ExtensionOf(target), ".ntx")) {
    return Status::InvalidArgument("Cannot copy onto an index file: " + target);
  }
  if (SameFile(target, table.path())) {
    return Status::InvalidArgument("Cannot copy the table onto itself: " + target);
  }
  if (SameFile(target, table.memo_path())) {
    return Status::InvalidArgument("Cannot copy onto the table's memo file: " + target);
  }
  return Status::Ok();
}

// The text of the source's .cpg file (the code page named beside the
// table), or nothing when it has none.
std::optional<std::string> CodePageFileOf(const std::string& table_path) {
  for (const char* extension : {".cpg", ".CPG"}) {
    std::string path = ReplaceExtension(table_path, extension);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n >= 0) return std::string(buffer, static_cast<size_t>(n));
  }
  return std::nullopt;
}

// The language driver byte of the source, so that the copy names the same
// code page; 0 when it cannot be read.
uint8_t LanguageDriverOf(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char byte = 0;
  ssize_t n = ::pread(fd, &byte, 1, DbfHeader::kLanguageDriverOffset);
  ::close(fd);
  return n == 1 ? byte : 0;
}

template <typename Sink>
Result<uint64_t> RunPass(Table& table, const PassScope& scope, Sink& sink) {
  uint64_t copied = 0;
  Status s = EvaluateRecords(table, scope, [&](Table& t) {
    ++copied;
    return sink.Add(t);
  });
  if (!s.ok()) return s;
  return copied;
}

Result<CopyResult> CopyText(Table& table, const CopyOptions& options, const std::string& target,
                            std::vector<Column> columns) {
  auto out = StagedFile::Create(target);
  if (!out.ok()) return out.status();
  char delimiter = options.delimiter == ' ' || options.delimiter == '\0' ? '"' : options.delimiter;
  TextSink sink(**out, std::move(columns), options.kind, delimiter);
  Result<uint64_t> copied = RunPass(table, options.scope, sink);
  if (!copied.ok()) return copied.status();
  Status s = (*out)->Complete(options.durable);
  if (s.ok()) s = (*out)->Commit();
  if (!s.ok()) return s;
  if (options.durable) SyncFolder(target);
  return CopyResult{target, *copied};
}

Result<CopyResult> CopyTable(Table& table, const CopyOptions& options, const std::string& target,
                             std::vector<Column> columns) {
  bool has_memo = std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.field.type == 'M'; });
  std::string memo_target = ReplaceExtension(target, ".dbt");
  if (has_memo) {
    if (memo_target == target) {
      return Status::InvalidArgument("A table with memo fields cannot be named like its memo file: " + target);
    }
    Status checked = CheckTarget(table, memo_target);
    if (!checked.ok()) return checked;
  }
  auto dbf = StagedFile::Create(target);
  if (!dbf.ok()) return dbf.status();
  std::unique_ptr<StagedFile> dbt;
  if (has_memo) {
    auto created = StagedFile::Create(memo_target);
    if (!created.ok()) return created.status();
    dbt = std::move(*created);
  }
  // A code page named in a .cpg file beside the source goes along with the copy.
  std::unique_ptr<StagedFile> cpg;
  std::string cpg_target = ReplaceExtension(target, ".cpg");
  std::optional<std::string> cpg_text = CodePageFileOf(table.path());
  if (cpg_text && !SameFile(cpg_target, ReplaceExtension(table.path(), ".cpg"))) {
    auto created = StagedFile::Create(cpg_target);
    if (!created.ok()) return created.status();
    cpg = std::move(*created);
    Status written = cpg->Append(*cpg_text);
    if (!written.ok()) return written;
  }
  TableSink sink(**dbf, dbt.get(), std::move(columns), LanguageDriverOf(table.path()));
  Status s = sink.Begin();
  if (!s.ok()) return s;
  Result<uint64_t> copied = RunPass(table, options.scope, sink);
  if (!copied.ok()) return copied.status();
  s = sink.Finish();
  if (s.ok() && dbt) s = dbt->Complete(options.durable);
  if (s.ok() && cpg) s = cpg->Complete(options.durable);
  if (s.ok()) s = (*dbf)->Complete(options.durable);
  // The memo file goes first: a table whose memo file is missing is worse
  // than a memo file nobody points at.
  if (s.ok() && dbt) s = dbt->Commit();
  if (s.ok() && cpg) s = cpg->Commit();
  if (s.ok()) {
    s = (*dbf)->Commit();
    if (!s.ok() && dbt) ::unlink(memo_target.c_str());
  }
  if (!s.ok()) return s;
  if (options.durable) SyncFolder(target);
  return CopyResult{target, *copied};
}

}  // namespace

std::string CopyTargetPath(const std::string& file, CopyKind kind) {
  if (!ExtensionOf(file).empty()) return file;
  return file + (kind == CopyKind::kTable ? ".dbf" : ".txt");
}

Result<CopyResult> CopyOut(Table& table, const CopyOptions& options) {
  if (options.file.find_first_not_of(' ') == std::string::npos) {
    return Status::InvalidArgument("No file name to copy to");
  }
  std::string target = CopyTargetPath(options.file, options.kind);
  Status checked = CheckTarget(table, target);
  if (!checked.ok()) return checked;
  Result<std::vector<Column>> columns = ChooseColumns(table, options.fields, options.kind);
  if (!columns.ok()) return columns.status();
  if (options.kind == CopyKind::kTable) {
    if (columns->empty()) return Status::InvalidArgument("No field to copy into a table");
    return CopyTable(table, options, target, std::move(*columns));
  }
  return CopyText(table, options, target, std::move(*columns));
}

}  // namespace quillon
