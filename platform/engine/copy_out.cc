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

#include "platform/engine/byte_marks.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/expr/text_util.h"
#include "platform/engine/memo_block.h"

namespace quillon {
namespace {

constexpr size_t kWriteBufferBytes = 128 << 10;
constexpr size_t kReadBlockBytes = 128 << 10;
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
  struct stat sa {
  }, sb{};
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
      std::string temp = (folder == "/" ? "" : folder) + "/." + base + "." + std::to_string(::getpid()) +
                         "." + std::to_string(counter++) + ".tmp";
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
    char* at = Room(bytes.size());
    std::memcpy(at, bytes.data(), bytes.size());
    return Advance(at + bytes.size());
  }

  // For writers that build their bytes in place: Room(n) gives the place
  // for at most n bytes; Advance() takes the bytes up to where they ended.
  char* Room(size_t bytes) {
    if (buffer_.size() - used_ < bytes) buffer_.resize(used_ + bytes);
    return buffer_.data() + used_;
  }
  Status Advance(const char* end) {
    used_ = static_cast<size_t>(end - buffer_.data());
    return used_ >= kWriteBufferBytes ? Flush() : Status::Ok();
  }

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
    std::string_view rest(buffer_.data(), used_);
    while (!rest.empty()) {
      ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed(n < 0 ? errno : ENOSPC);
      rest.remove_prefix(static_cast<size_t>(n));
    }
    used_ = 0;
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
    buffer_.resize(kWriteBufferBytes + 64 * 1024);
  }

  Status Failed(int error) {
    if (failure_.ok()) failure_ = Status::IOError("Cannot write " + final_ + ": " + SystemError(error));
    return failure_;
  }

  int fd_;
  std::string temp_;
  std::string final_;
  std::string buffer_;  // bytes not yet written are its first used_
  size_t used_ = 0;
  bool committed_ = false;
  Status failure_;
};

void SyncFolder(const std::string& path) {
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// ---- Lines of the text kinds ---------------------------------------------------

// Each writer puts its text at `at` and returns where it ended.
char* Put(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// Field bytes are copied eight at a time, which beats a call to memcpy for
// the few bytes of a field. It reads and writes up to kSlack bytes past the
// end: records come with that many readable bytes after them, and a line's
// room has that many spare.
constexpr size_t kSlack = 8;

char* PutField(char* at, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); i += 8) std::memcpy(at + i, bytes.data() + i, 8);
  return at + bytes.size();
}

// Where the number's text starts when the stored bytes already are the
// standard text of a number (blanks, an optional minus, digits, and "."
// with exactly `decimals` digits); npos when they are not. The marks cover
// the last 64 bytes of a wider field; what is before them must be blank (a
// number of more than 64 characters is re-made from its value).
size_t StandardNumberStart(std::string_view raw, int decimals) {
  constexpr size_t kNot = std::string_view::npos;
  const size_t skipped = raw.size() > kMostMarkedBytes ? raw.size() - kMostMarkedBytes : 0;
  if (!TrimLeft(raw.substr(0, skipped)).empty()) return kNot;
  raw.remove_prefix(skipped);
  const size_t n = raw.size();
  const size_t fraction = decimals > 0 ? static_cast<size_t>(decimals) + 1 : 0;  // ".dd"
  if (n <= fraction) return kNot;
  const size_t whole = n - fraction;  // the integer part is raw[0, whole)
  const ByteMarks marks = MarkBytes(raw);
  const size_t start = LeadingCount(marks.blanks);
  if (start >= whole) return kNot;
  const size_t digits_from = start + (raw[start] == '-');
  const uint64_t wanted = MarkRange(digits_from, whole) | MarkRange(whole + 1, n);
  const bool sound =
      digits_from < whole && (marks.digits & wanted) == wanted && (fraction == 0 || raw[whole] == '.');
  return sound ? skipped + start : kNot;
}

// Without its trailing blanks.
std::string_view TextOf(std::string_view raw) {
  if (raw.size() > kMostMarkedBytes) return TrimRight(raw);
  return raw.substr(0, raw.size() - TrailingCount(MarkBytes(raw).blanks, raw.size()));
}

// The number at the field's width (SDF) or without its blanks (delimited);
// well-formed stored numbers go out as stored.
char* PutNumber(char* at, const FieldInfo& field, std::string_view raw, bool trimmed) {
  size_t start = StandardNumberStart(raw, field.decimals);
  if (start != std::string_view::npos) return PutField(at, trimmed ? raw.substr(start) : raw);
  std::string text = NumberText(DecodeFieldValue(field, raw));
  return Put(at, trimmed ? TrimLeft(text) : std::string_view(text));
}

// Eight digits, not all zero: a date whose stored bytes are its text.
bool IsStoredDate(std::string_view raw) {
  return raw.size() == 8 && MarkBytes(raw).digits == 0xFF && raw != "00000000";
}

// YYYYMMDD as stored; an empty or unreadable date is eight blanks (SDF) or
// nothing (delimited).
char* PutDate(char* at, const FieldInfo& field, std::string_view raw, bool blank_is_empty) {
  if (IsStoredDate(raw)) return PutField(at, raw);
  Date date = DecodeFieldValue(field, raw).date;
  if (date.empty() && blank_is_empty) return at;
  return Put(at, date.Dtos());
}

char LogicalLetter(std::string_view raw) {
  char c = raw.empty() ? ' ' : raw[0];
  return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? 'T' : 'F';
}

struct Column {
  int pos;
  FieldInfo field;  // as in the source table

  std::string_view In(std::string_view record) const {
    return record.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.length));
  }
};

// How one piece of a text line is made from the record.
struct LineStep {
  enum Kind { kRaw, kDelimitedText, kNumber, kDate, kLogical };
  Kind kind;
  size_t offset;  // in the record
  size_t length;
  const FieldInfo* field;
  bool separated = false;  // a "," goes before it (delimited text)
};

// A field copied raw into an SDF line and put right where it lies when its
// stored bytes are not already its text.
struct LineRepair {
  LineStep::Kind kind;
  size_t at;  // in the line
  const FieldInfo* field;
};

LineStep StepFor(const FieldInfo& field, bool sdf) {
  LineStep step{LineStep::kRaw, static_cast<size_t>(field.offset), static_cast<size_t>(field.length), &field};
  switch (field.type) {
    case 'N':
      step.kind = LineStep::kNumber;
      break;
    case 'D':
      step.kind = LineStep::kDate;
      break;
    case 'L':
      step.kind = LineStep::kLogical;
      break;
    default:
      step.kind = sdf ? LineStep::kRaw : LineStep::kDelimitedText;
      break;
  }
  return step;
}

// The most bytes a step writes into a line: a text as stored (with its
// delimiters in delimited text), a number at its field's width, a date at
// eight places, a logical at one. An SDF step writes exactly that many.
size_t MostBytes(const LineStep& step) {
  switch (step.kind) {
    case LineStep::kDelimitedText:
      return step.length + 2;
    case LineStep::kDate:
      return 8;
    case LineStep::kLogical:
      return 1;
    default:
      return step.length;
  }
}

// The steps of a text line, worked out once per copy. An SDF line keeps
// every field at a fixed width, so a field whose text is as wide as its
// stored bytes is copied raw (and repaired in place when needed), and
// fields that lie side by side in the record are copied as one run: a whole
// record often takes a single copy.
struct LinePlan {
  std::vector<LineStep> steps;
  std::vector<LineRepair> repairs;  // SDF only
  size_t longest = 0;               // bytes, line end included

  LinePlan(const std::vector<Column>& columns, bool sdf) {
    size_t at = 0;
    for (const Column& c : columns) {
      LineStep step = StepFor(c.field, sdf);
      if (sdf && MostBytes(step) == step.length) {
        if (step.kind != LineStep::kRaw) repairs.push_back({step.kind, at, step.field});
        step.kind = LineStep::kRaw;
      }
      at += MostBytes(step);  // the place in the line (SDF only)
      longest += MostBytes(step) + (sdf ? 0 : 1);
      if (step.kind == LineStep::kRaw && !steps.empty() && steps.back().kind == LineStep::kRaw &&
          steps.back().offset + steps.back().length == step.offset) {
        steps.back().length += step.length;
        continue;
      }
      step.separated = !sdf && !steps.empty();
      steps.push_back(step);
    }
    longest += kLineEnd.size();
  }
};

void Repair(char* place, const LineRepair& repair) {
  const FieldInfo& field = *repair.field;
  std::string_view shown(place, static_cast<size_t>(field.length));
  switch (repair.kind) {
    case LineStep::kNumber:
      if (StandardNumberStart(shown, field.decimals) == std::string_view::npos) {
        std::string text = NumberText(DecodeFieldValue(field, shown));
        std::memcpy(place, text.data(), std::min(text.size(), shown.size()));
      }
      break;
    case LineStep::kDate:
      if (!IsStoredDate(shown)) PutDate(place, field, shown, false);
      break;
    case LineStep::kLogical:
      *place = LogicalLetter(shown);
      break;
    default:
      break;
  }
}

class TextSink {
 public:
  TextSink(StagedFile& out, std::vector<Column> columns, CopyKind kind, char delimiter)
      : out_(out),
        columns_(std::move(columns)),
        sdf_(kind == CopyKind::kSdf),
        delimiter_(delimiter),
        plan_(columns_, sdf_) {}

  // Records reach Add() as their raw bytes; the table is not on them.
  bool reads_memos() const { return false; }

  Status Add(std::string_view record, Table&) {
    char* line = out_.Room(plan_.longest + kSlack);
    char* at = line;
    for (const LineStep& step : plan_.steps) {
      *at = ',';  // kept only where the step asks for a separator
      at = PutStep(at + step.separated, step, record);
    }
    for (const LineRepair& repair : plan_.repairs) Repair(line + repair.at, repair);
    return out_.Advance(Put(at, kLineEnd));
  }

 private:
  char* PutStep(char* at, const LineStep& step, std::string_view record) const {
    // Field offsets and lengths were checked against the record length
    // when the table was opened.
    std::string_view raw(record.data() + step.offset, step.length);
    switch (step.kind) {
      case LineStep::kRaw:
        return PutField(at, raw);
      case LineStep::kNumber:
        return PutNumber(at, *step.field, raw, !sdf_);
      case LineStep::kDate:
        return PutDate(at, *step.field, raw, !sdf_);
      case LineStep::kLogical:
        *at = LogicalLetter(raw);
        return at + 1;
      case LineStep::kDelimitedText:
        *at = delimiter_;
        at = PutField(at + 1, TextOf(raw));
        *at = delimiter_;
        return at + 1;
    }
    return at;
  }

  StagedFile& out_;
  std::vector<Column> columns_;  // the plan points into it
  bool sdf_;
  char delimiter_;
  LinePlan plan_;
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

  bool reads_memos() const { return dbt_ != nullptr; }

  Status Add(std::string_view record, Table& table) {
    record_.assign(1, record[0] == kDeletedMark ? kDeletedMark : kActiveMark);
    for (const Column& c : columns_) {
      if (c.field.type != 'M') {
        record_ += c.In(record);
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

Result<std::vector<Column>> ChooseColumns(Table& table, const std::vector<std::string>& names,
                                          CopyKind kind) {
  std::vector<int> positions;
  for (const std::string& name : names) {
    size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string trimmed = name.substr(first, name.find_last_not_of(' ') - first + 1);
    int pos = table.FieldPos(trimmed);
    if (pos == 0) return Status::InvalidArgument("No field named " + trimmed + " in " + table.path());
    if (kind == CopyKind::kTable && std::find(positions.begin(), positions.end(), pos) != positions.end())
      continue;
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

// True when the pass visits every record in record-number order, so that
// the records can be read in blocks instead of one by one.
bool IsWholeTableInFileOrder(Table& table, const PassScope& scope) {
  return table.order() == nullptr && !scope.rest && !scope.next_count && !scope.record &&
         scope.for_condition.IsConstantTrue() && scope.while_condition.IsConstantTrue();
}

// Hands the sink blocks of records read straight from the file, and
// leaves the table at the end position as the record pass would.
template <typename Sink>
Result<uint64_t> RunBlockPass(Table& table, Sink& sink) {
  const size_t length = table.RecordSize();
  const uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, kReadBlockBytes / length));
  std::string block;
  uint64_t copied = 0;
  for (uint32_t next = 1;;) {
    Result<uint32_t> got = table.ReadRecords(next, per_block, block);
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    block.append(kSlack, ' ');
    std::string_view records(block.data(), block.size() - kSlack);
    for (uint32_t i = 0; i < *got; ++i) {
      Status s = sink.Add(records.substr(static_cast<size_t>(i) * length, length), table);
      if (!s.ok()) return s;
    }
    copied += *got;
    next += *got;
  }
  table.GoTo(0);
  return copied;
}

template <typename Sink>
Result<uint64_t> RunPass(Table& table, const PassScope& scope, Sink& sink) {
  if (!sink.reads_memos() && IsWholeTableInFileOrder(table, scope)) return RunBlockPass(table, sink);
  uint64_t copied = 0;
  std::string record;
  Status s = EvaluateRecords(table, scope, [&](Table& t) {
    ++copied;
    record.assign(t.RecordView());
    record.append(kSlack, ' ');
    return sink.Add(std::string_view(record).substr(0, record.size() - kSlack), t);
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
  bool has_memo =
      std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.field.type == 'M'; });
  std::string memo_target = ReplaceExtension(target, ".dbt");
  if (has_memo) {
    if (memo_target == target) {
      return Status::InvalidArgument("A table with memo fields cannot be named like its memo file: " +
                                     target);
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
