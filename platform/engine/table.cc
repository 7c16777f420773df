#include "platform/engine/table.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/engine/code_page_file.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/lock_scheme.h"
#include "platform/engine/memo_block.h"
#include "platform/engine/memo_file.h"
#include "platform/engine/record_order.h"

namespace quillon {
namespace {

// A sequential pass reads this much of the table at a time.
constexpr size_t kReadAheadBytes = 64 * 1024;
constexpr char kEndOfFile = 0x1A;

std::string Hex(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

// "dir/name.dbf" -> "dir/name" (the extension, if the file name has one, goes).
std::string StripExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

bool EndsUpper(const std::string& path) {
  size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot + 1 < path.size() &&
         std::isupper(static_cast<unsigned char>(path[dot + 1]));
}

// A sidecar of the table with another extension: the same base name in the
// extension's case that matches the table's, else in any case.
std::string FindSidecar(Env* env, const std::string& path, const std::string& lower_ext) {
  std::string upper_ext = lower_ext;
  for (char& c : upper_ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string base = StripExtension(path);
  std::string preferred = base + (EndsUpper(path) ? upper_ext : lower_ext);
  return env->FindIgnoringCase(preferred);
}

Refusal RefusalFor(const Status& s) {
  switch (s.code()) {
    case Status::Code::kLocked:
      return Refusal::kLockedElsewhere;
    case Status::Code::kReadOnly:
      return Refusal::kReadOnly;
    case Status::Code::kIOError:
    case Status::Code::kCorruption:
      return Refusal::kIOError;
    default:
      return Refusal::kNone;
  }
}

std::string AliasOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = StripExtension(slash == std::string::npos ? path : path.substr(slash + 1));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

struct Table::Impl {
  Env* env = nullptr;
  std::unique_ptr<File> file;
  std::string path;
  std::string alias;
  OpenMode mode = OpenMode::kShared;
  bool read_only = false;
  Status read_only_reason;
  bool sync_writes = true;

  DbfHeader header;
  std::vector<FieldInfo> fields;
  CodePage code_page;
  std::unique_ptr<MemoFile> memo;
  std::string memo_path;

  // Records the table holds: the header's count, or fewer when the file is
  // shorter (never more: half-appended records past the count stay unseen).
  uint32_t count = 0;
  uint32_t recno = 1;
  bool at_end = true;
  bool bof = false;
  std::string record;  // bytes of the current record (blanks at the end position)

  // Read-ahead of a sequential pass: records ahead_first .. ahead_first + ahead_count - 1.
  std::string ahead;
  uint32_t ahead_first = 0;
  uint32_t ahead_count = 0;

  std::unique_ptr<RecordOrder> order;

  bool file_locked = false;
  std::set<uint32_t> record_locks;
  bool open_marker_held = false;

  bool net_err = false;
  Refusal refusal = Refusal::kNone;
  Status status;

  // ---- File positions ----
  uint64_t RecordOffset(uint32_t n) const {
    return header.header_length + static_cast<uint64_t>(n - 1) * header.record_length;
  }
  LockKind Kind() const { return read_only ? LockKind::kRead : LockKind::kWrite; }

  // ---- Outcomes ----
  Status Refuse(Refusal why, Status s) {
    refusal = why;
    status = s;
    return s;
  }
  void Accept() {
    refusal = Refusal::kNone;
    status = Status::Ok();
  }
  Status RefuseReadOnly() {
    return Refuse(Refusal::kReadOnly, read_only_reason.ok()
                                          ? Status::ReadOnly(path + ": the table is open read-only")
                                          : read_only_reason);
  }

  // ---- Reading ----
  void DropReadAhead() { ahead_count = 0; }

  // Re-reads the header's date and record count and the file size.
  void ReadCount() {
    if (!file) return;
    char bytes[8];
    auto got = file->ReadAt(0, bytes, sizeof bytes);
    auto size = file->Size();
    if (!got.ok() || *got != sizeof bytes || !size.ok()) return;
    std::string_view view(bytes, sizeof bytes);
    header.year_byte = static_cast<uint8_t>(bytes[1]);
    header.month = static_cast<uint8_t>(bytes[2]);
    header.day = static_cast<uint8_t>(bytes[3]);
    header.record_count = ReadU32(view, DbfHeader::kCountOffset);
    count = EffectiveCount(header.record_count, *size);
    if (at_end) recno = count + 1;
  }

  uint32_t EffectiveCount(uint32_t header_count, uint64_t size) const {
    uint64_t held = size > header.header_length ? (size - header.header_length) / header.record_length : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(header_count, held));
  }

  void GoEnd() {
    at_end = true;
    recno = count + 1;
    record = BlankRecord(header.record_length);
  }

  // Makes record n current, reading it from the file (or from the read-ahead
  // of a sequential pass when `sequential`).
  void Load(uint32_t n, bool sequential = false) {
    if (n < 1 || n > count || !file) {
      GoEnd();
      return;
    }
    at_end = false;
    recno = n;
    size_t length = header.record_length;
    if (sequential) {
      if (!(ahead_count > 0 && n >= ahead_first && n - ahead_first < ahead_count)) FillReadAhead(n);
      if (ahead_count > 0 && n >= ahead_first && n - ahead_first < ahead_count) {
        record.assign(ahead, static_cast<size_t>(n - ahead_first) * length, length);
        return;
      }
    } else {
      DropReadAhead();
    }
    record.assign(length, ' ');
    auto got = file->ReadAt(RecordOffset(n), record.data(), length);
    // A record cut short by another program reads as blanks past the cut.
    size_t have = got.ok() ? *got : 0;
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(have), record.end(), ' ');
  }

  void FillReadAhead(uint32_t n) {
    ahead_count = 0;
    size_t length = header.record_length;
    uint32_t want = static_cast<uint32_t>(std::max<size_t>(1, kReadAheadBytes / length));
    want = std::min(want, count - n + 1);
    ahead.resize(static_cast<size_t>(want) * length);
    auto got = file->ReadAt(RecordOffset(n), ahead.data(), ahead.size());
    if (!got.ok()) return;
    ahead_first = n;
    ahead_count = static_cast<uint32_t>(*got / length);
  }

  Result<uint32_t> ReadRecords(uint32_t first, uint32_t max_records, std::string& bytes) {
    if (first > count) ReadCount();  // records appended elsewhere since
    if (!file || first < 1 || first > count || max_records == 0) {
      bytes.clear();
      return 0u;
    }
    size_t length = header.record_length;
    uint32_t want = std::min(max_records, count - first + 1);
    bytes.resize(static_cast<size_t>(want) * length);
    auto got = file->ReadAt(RecordOffset(first), bytes.data(), bytes.size());
    if (!got.ok()) return got.status();
    uint32_t whole = static_cast<uint32_t>(*got / length);
    bytes.resize(static_cast<size_t>(whole) * length);
    return whole;
  }

  // ---- Navigation ----
  void GoTo(uint32_t n) {
    DropReadAhead();
    if (n > count) ReadCount();
    Load(n);
    bof = count == 0;
  }

  void GoTop() {
    DropReadAhead();
    if (count == 0) ReadCount();
    bool found = count > 0;
    if (order) {
      auto first = order->First();
      found = first.has_value();
      first ? Load(*first) : GoEnd();
    } else {
      Load(1);
    }
    bof = !found;
  }

  void GoBottom() {
    DropReadAhead();
    ReadCount();
    bool found = count > 0;
    if (order) {
      auto last = order->Last();
      found = last.has_value();
      last ? Load(*last) : GoEnd();
    } else {
      Load(count);
    }
    bof = !found;
  }

  int64_t SkipNatural(int64_t n) {
    bof = false;
    if (n > 0) {
      if (at_end) return 0;
      int64_t target = static_cast<int64_t>(recno) + n;
      if (target > count) ReadCount();
      if (target > count) {
        int64_t moved = static_cast<int64_t>(count) + 1 - recno;
        DropReadAhead();
        GoEnd();
        return moved;
      }
      Load(static_cast<uint32_t>(target), n == 1);
      return n;
    }
    int64_t from = at_end ? static_cast<int64_t>(count) + 1 : recno;
    int64_t target = from + n;
    DropReadAhead();
    if (count == 0) {
      bof = true;
      GoEnd();
      return 0;
    }
    if (target < 1) {
      bof = true;
      Load(1);
      return 1 - from;
    }
    Load(static_cast<uint32_t>(target));
    return n;
  }

  int64_t SkipOrdered(int64_t n) {
    bof = false;
    DropReadAhead();
    int64_t moved = 0;
    for (; n > 0; --n) {
      if (at_end) break;
      auto next = order->Next(recno);
      ++moved;
      if (!next) {
        GoEnd();
        break;
      }
      Load(*next);
    }
    for (; n < 0; ++n) {
      auto prev = at_end ? order->Last() : order->Prev(recno);
      if (!prev) {
        bof = true;
        if (at_end) {
          GoEnd();
        } else {
          Load(recno);
        }
        break;
      }
      --moved;
      Load(*prev);
    }
    if (count == 0) bof = true;
    return moved;
  }

  // ---- Writing ----
  // Sets the header's last-update date to today when it says otherwise.
  void TouchLastUpdate() {
    DbfHeader today = header;
    today.SetLastUpdate(Date::Today());
    if (today.year_byte == header.year_byte && today.month == header.month && today.day == header.day) return;
    std::string stamp = EncodeUpdateStamp(today).substr(0, 3);
    if (file->WriteAt(kUpdateStampOffset, stamp).ok()) header = today;
  }

  // Writes `bytes` at `offset` within the current record, telling the
  // controlling order before and after when `keys_change`.
  Status WriteRecordBytes(size_t offset, const std::string& bytes, bool keys_change) {
    DropReadAhead();
    if (keys_change && order) {
      if (Status s = order->BeforeChange(*owner, recno); !s.ok()) return Refuse(Refusal::kIOError, s);
    }
    std::string old = record.substr(offset, bytes.size());
    Status written = file->WriteAt(RecordOffset(recno) + offset, bytes);
    if (written.ok()) {
      record.replace(offset, bytes.size(), bytes);
      TouchLastUpdate();
    } else {
      // The old bytes go back so that the field holds its old value, not a mix.
      file->WriteAt(RecordOffset(recno) + offset, old);
    }
    if (keys_change && order) {
      Status s = order->AfterChange(*owner, recno);
      if (written.ok() && !s.ok()) return Refuse(Refusal::kIOError, s);
    }
    if (!written.ok()) return Refuse(Refusal::kIOError, written);
    Accept();
    return Status::Ok();
  }

  // Takes a lock at once or says why not: kLocked (another station holds
  // it) or kIOError, with the refusal recorded.
  Status TakeLock(uint64_t offset, uint64_t length, LockKind kind, const std::string& what) {
    switch (file->Lock(offset, length, kind)) {
      case LockOutcome::kGranted:
        return Status::Ok();
      case LockOutcome::kRefused:
        return Refuse(Refusal::kLockedElsewhere,
                      Status::Locked(path + ": another station holds the lock of " + what));
      case LockOutcome::kFailed:
        break;
    }
    return Refuse(Refusal::kIOError, Status::IOError(path + ": the system refused the lock of " + what));
  }

  // The one-byte header lock serialises appends and memo writes.
  Status LockHeader() {
    return TakeLock(lock_scheme::kHeaderOffset, lock_scheme::kHeaderLength, LockKind::kWrite,
                    "the table header (it is appending)");
  }
  void UnlockHeader() { file->Unlock(lock_scheme::kHeaderOffset, lock_scheme::kHeaderLength); }

  Result<std::string> EncodeMemo(const FieldInfo& field, const Value& value) {
    if (!value.is_text()) {
      return Status::InvalidArgument("field " + field.name + " of type M cannot hold a value of type " +
                                     std::string(1, value.type_letter()));
    }
    size_t width = static_cast<size_t>(field.length);
    if (value.text.empty()) return FormatMemoPointer(std::nullopt, width);
    if (!memo) return Status::IOError(path + ": the table has no memo file");
    if (Status s = LockHeader(); !s.ok()) return s;
    auto block = memo->Append(value.text, sync_writes);
    UnlockHeader();
    if (!block.ok()) return block.status();
    std::string pointer = FormatMemoPointer(*block, width);
    if (ParseMemoPointer(pointer) != *block)
      return Status::InvalidArgument("field " + field.name + " is too narrow for memo block numbers");
    return pointer;
  }

  Status Put(int pos, const Value& value) {
    if (pos < 1 || pos > static_cast<int>(fields.size()))
      return Status::InvalidArgument(path + ": there is no field number " + std::to_string(pos));
    if (at_end || !file) return Status::Ok();  // the end position holds nothing to write
    if (read_only) return RefuseReadOnly();
    const FieldInfo& field = fields[static_cast<size_t>(pos - 1)];
    auto bytes = field.type == 'M' ? EncodeMemo(field, value) : EncodeFieldValue(field, value);
    if (!bytes.ok()) return Refuse(RefusalFor(bytes.status()), bytes.status());
    return WriteRecordBytes(static_cast<size_t>(field.offset), *bytes, true);
  }

  Status SetMark(char mark) {
    if (at_end || !file) return Status::Ok();
    if (read_only) return RefuseReadOnly();
    if (record[0] == mark) {
      Accept();
      return Status::Ok();
    }
    return WriteRecordBytes(0, std::string(1, mark), false);
  }

  Status Append() {
    net_err = false;
    if (!file) return Refuse(Refusal::kIOError, Status::IOError(path + ": the table is closed"));
    if (read_only) return RefuseReadOnly();
    DropReadAhead();
    if (Status s = LockHeader(); !s.ok()) {
      net_err = refusal == Refusal::kLockedElsewhere;
      return s;
    }
    Status s = AppendUnderHeaderLock();
    UnlockHeader();
    return s;
  }

  Status AppendUnderHeaderLock() {
    char bytes[8];
    auto got = file->ReadAt(0, bytes, sizeof bytes);
    auto size = file->Size();
    if (!got.ok()) return Refuse(Refusal::kIOError, got.status());
    if (!size.ok()) return Refuse(Refusal::kIOError, size.status());
    if (*got != sizeof bytes)
      return Refuse(Refusal::kIOError, Status::Corruption(path + ": header cut short"));
    uint32_t header_count = ReadU32(std::string_view(bytes, sizeof bytes), DbfHeader::kCountOffset);
    uint32_t held = EffectiveCount(UINT32_MAX, *size);
    if (held < header_count) {
      return Refuse(Refusal::kIOError,
                    Status::Corruption(path + ": record count " + std::to_string(header_count) +
                                       " but the file holds " + std::to_string(held) +
                                       " records; nothing is appended to a damaged table"));
    }
    uint32_t new_recno = header_count + 1;
    uint64_t new_end = RecordOffset(new_recno) + header.record_length + 1;
    if (new_recno > lock_scheme::kMaxRecordNumber || new_end > lock_scheme::kMaxTableBytes) {
      return Refuse(Refusal::kIOError,
                    Status::IOError(path + ": the table is full (tables stay below 1,000,000,000 bytes)"));
    }
    bool locked_here = false;
    if (!file_locked && !record_locks.count(new_recno)) {
      Status locked = TakeLock(lock_scheme::RecordOffset(new_recno), 1, LockKind::kWrite, "the new record");
      if (!locked.ok()) {
        net_err = refusal == Refusal::kLockedElsewhere;
        return locked;
      }
      locked_here = true;
    }

    // The order sees the end position (blank fields) before and the new
    // record after.
    count = header_count;
    GoEnd();
    if (order) {
      if (Status s = order->BeforeChange(*owner, new_recno); !s.ok()) {
        if (locked_here) file->Unlock(lock_scheme::RecordOffset(new_recno), 1);
        return Refuse(Refusal::kIOError, s);
      }
    }
    std::string blank = BlankRecord(header.record_length);
    Status written = file->WriteAt(RecordOffset(new_recno), blank + kEndOfFile);
    if (written.ok() && sync_writes) written = file->Sync();
    DbfHeader updated = header;
    updated.record_count = new_recno;
    updated.SetLastUpdate(Date::Today());
    if (written.ok()) written = file->WriteAt(kUpdateStampOffset, EncodeUpdateStamp(updated));
    if (written.ok() && sync_writes) written = file->Sync();
    if (!written.ok()) {
      // The header still counts the old records; put the end marker back
      // where it was so that every reader sees the table as before.
      if (header_count == held) file->WriteAt(RecordOffset(new_recno), std::string(1, kEndOfFile));
      if (locked_here) file->Unlock(lock_scheme::RecordOffset(new_recno), 1);
      if (order) order->AfterChange(*owner, new_recno);
      return Refuse(Refusal::kIOError, written);
    }
    header = updated;
    count = new_recno;
    if (locked_here) record_locks.insert(new_recno);
    at_end = false;
    recno = new_recno;
    record = blank;
    bof = false;
    if (order) {
      if (Status s = order->AfterChange(*owner, new_recno); !s.ok()) return Refuse(Refusal::kIOError, s);
    }
    Accept();
    return Status::Ok();
  }

  // ---- Locks ----
  bool LockRecord(uint32_t n) {
    DropReadAhead();
    if (!file) return false;
    if (n < 1 || n > lock_scheme::kMaxRecordNumber) {
      Refuse(Refusal::kNone, Status::InvalidArgument(path + ": no record " + std::to_string(n) + " to lock"));
      return false;
    }
    if (!(file_locked || record_locks.count(n))) {
      if (!TakeLock(lock_scheme::RecordOffset(n), 1, Kind(), "record " + std::to_string(n)).ok())
        return false;
      record_locks.insert(n);
    }
    AfterLock();
    return true;
  }

  bool LockFile() {
    DropReadAhead();
    if (!file) return false;
    if (!file_locked) {
      if (!TakeLock(lock_scheme::kFileOffset, lock_scheme::kFileLength, Kind(), "the table").ok())
        return false;
      file_locked = true;
      record_locks.clear();  // our record locks merged into the file lock
    }
    AfterLock();
    return true;
  }

  // Under a new lock, what the table holds now counts, not what we read before.
  void AfterLock() {
    Accept();
    ReadCount();
    if (!at_end) Load(recno);
  }

  void UnlockAll() {
    DropReadAhead();
    if (!file) return;
    for (uint32_t n : record_locks) file->Unlock(lock_scheme::RecordOffset(n), 1);
    record_locks.clear();
    if (file_locked) file->Unlock(lock_scheme::kFileOffset, lock_scheme::kFileLength);
    file_locked = false;
  }

  void Close() {
    UnlockAll();
    if (file && open_marker_held) file->Unlock(lock_scheme::kOpenMarkerOffset, 1);
    open_marker_held = false;
    order.reset();
    memo.reset();
    file.reset();
    count = 0;
    GoEnd();
  }

  Table* owner = nullptr;
};

// ---- Opening ----------------------------------------------------------------

namespace {

Status CheckHeader(const DbfHeader& h, uint64_t size, const std::string& path) {
  if (h.version != DbfHeader::kVersionPlain && h.version != DbfHeader::kVersionWithMemo)
    return Status::Corruption(path + ": not a dBase III table (version byte " + Hex(h.version) + ")");
  if (h.header_length < DbfHeader::kSize + kFieldDescriptorSize)
    return Status::Corruption(path + ": header length " + std::to_string(h.header_length) +
                              " is too short to describe any field");
  if (h.header_length > size)
    return Status::Corruption(path + ": header length " + std::to_string(h.header_length) +
                              " but the file holds only " + std::to_string(size) + " bytes");
  if (h.record_length < 2)
    return Status::Corruption(path + ": record length " + std::to_string(h.record_length) + " is too short");
  return Status::Ok();
}

CodePage FindCodePage(Env* env, const std::string& path, uint8_t ldid) {
  if (auto cpg = ReadCodePageFile(*env, path)) {
    if (auto page = CodePageFromCpgText(cpg->text)) return *page;
  }
  if (auto page = CodePageFromLanguageDriver(ldid)) return *page;
  return CodePage{437};
}

}  // namespace

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, OpenMode mode) {
  return Open(path, mode, Env::Default());
}

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, OpenMode mode, Env* env) {
  if (env == nullptr) env = Env::Default();
  auto impl = std::make_unique<Impl>();
  Impl& t = *impl;
  t.env = env;
  t.path = path;
  t.alias = AliasOf(path);
  t.mode = mode;

  auto file = env->Open(path, mode != OpenMode::kReadOnly);
  if (!file.ok() && file.status().code() == Status::Code::kReadOnly && mode == OpenMode::kShared) {
    t.read_only_reason = file.status();
    file = env->Open(path, false);
  }
  if (!file.ok()) return file.status();
  t.file = std::move(*file);
  t.read_only = mode == OpenMode::kReadOnly || !t.read_only_reason.ok();
  if (mode == OpenMode::kReadOnly) t.read_only_reason = Status::ReadOnly(path + ": opened read-only");

  auto size = t.file->Size();
  if (!size.ok()) return size.status();
  if (*size < DbfHeader::kSize)
    return Status::Corruption(path + ": too short to be a table (" + std::to_string(*size) + " bytes)");
  std::string head(DbfHeader::kSize, '\0');
  auto got = t.file->ReadAt(0, head.data(), head.size());
  if (!got.ok()) return got.status();
  if (*got != head.size()) return Status::Corruption(path + ": the header cannot be read in full");
  t.header = DecodeDbfHeader(head);
  if (Status s = CheckHeader(t.header, *size, path); !s.ok()) return s;

  std::string header_bytes(t.header.header_length, '\0');
  got = t.file->ReadAt(0, header_bytes.data(), header_bytes.size());
  if (!got.ok()) return got.status();
  if (*got != header_bytes.size()) return Status::Corruption(path + ": the header cannot be read in full");
  auto fields = DecodeFieldLayout(header_bytes, t.header.record_length, path);
  if (!fields.ok()) return fields.status();
  t.fields = std::move(*fields);
  t.count = t.EffectiveCount(t.header.record_count, *size);

  if (!t.read_only && *size > lock_scheme::kMaxTableBytes) {
    t.read_only = true;
    t.read_only_reason = Status::ReadOnly(path +
                                          ": larger than 1,000,000,000 bytes, so it cannot be shared for "
                                          "writing under the usual lock scheme");
  }

  bool has_memo_fields =
      std::any_of(t.fields.begin(), t.fields.end(), [](const FieldInfo& f) { return f.type == 'M'; });
  if (has_memo_fields || t.header.version == DbfHeader::kVersionWithMemo) {
    t.memo_path = FindSidecar(env, path, ".dbt");
    if (t.memo_path.empty()) {
      if (t.header.version == DbfHeader::kVersionWithMemo && has_memo_fields)
        return Status::NotFound(StripExtension(path) + ".dbt: the memo file of " + path + " is missing");
    } else {
      bool memo_writable = !t.read_only;
      auto memo = env->Open(t.memo_path, memo_writable);
      if (!memo.ok() && memo.status().code() == Status::Code::kReadOnly) {
        memo_writable = false;
        memo = env->Open(t.memo_path, false);
      }
      if (!memo.ok()) return memo.status();
      t.memo = std::make_unique<MemoFile>(std::move(*memo), t.memo_path, memo_writable);
    }
  }
  t.code_page = FindCodePage(env, path, t.header.language_driver);

  // Exclusive opens hold our open marker for writing, every other open for
  // reading, so that each side refuses the other.
  bool exclusive = mode == OpenMode::kExclusive;
  switch (t.file->Lock(lock_scheme::kOpenMarkerOffset, 1, exclusive ? LockKind::kWrite : LockKind::kRead)) {
    case LockOutcome::kGranted:
      t.open_marker_held = true;
      break;
    case LockOutcome::kRefused:
      return Status::Locked(
          path + (exclusive ? ": in use by another station" : ": opened exclusively by another station"));
    case LockOutcome::kFailed:
      if (exclusive) return Status::IOError(path + ": the system refused the exclusive lock");
      break;  // a file system without locks still reads
  }

  std::unique_ptr<Table> table(new Table(std::move(impl)));
  table->impl_->owner = table.get();
  table->impl_->GoTop();
  return table;
}

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Table::~Table() {
  if (impl_) impl_->Close();
}

void Table::Close() { impl_->Close(); }

const std::string& Table::path() const { return impl_->path; }
bool Table::read_only() const { return impl_->read_only; }
const Status& Table::read_only_reason() const { return impl_->read_only_reason; }
const std::string& Table::memo_path() const { return impl_->memo_path; }
uint8_t Table::version() const { return impl_->header.version; }
CodePage Table::code_page() const { return impl_->code_page; }

// ---- Structure ----

int Table::FieldCount() const { return static_cast<int>(impl_->fields.size()); }

const FieldInfo* Table::Field(int pos) const {
  if (pos < 1 || pos > FieldCount()) return nullptr;
  return &impl_->fields[static_cast<size_t>(pos - 1)];
}

std::string Table::FieldName(int pos) const {
  const FieldInfo* f = Field(pos);
  return f ? f->name : std::string();
}

int Table::FieldPos(std::string_view name) const {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return 0;
  for (size_t i = 0; i < impl_->fields.size(); ++i) {
    const std::string& candidate = impl_->fields[i].name;
    if (candidate.size() == name.size() &&
        std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        })) {
      return static_cast<int>(i + 1);
    }
  }
  return 0;
}

const std::vector<FieldInfo>& Table::Structure() const { return impl_->fields; }

char Table::FieldType(int pos) const {
  const FieldInfo* f = Field(pos);
  return f ? f->type : '\0';
}
int Table::FieldLength(int pos) const {
  const FieldInfo* f = Field(pos);
  return f ? f->length : 0;
}
int Table::FieldDecimals(int pos) const {
  const FieldInfo* f = Field(pos);
  return f ? f->decimals : 0;
}

// ---- Values ----

std::string Table::FieldBytes(int pos) {
  const FieldInfo* f = Field(pos);
  if (!f) return std::string();
  return impl_->record.substr(static_cast<size_t>(f->offset), static_cast<size_t>(f->length));
}

std::string_view Table::RecordView() const { return impl_->record; }

Result<uint32_t> Table::ReadRecords(uint32_t first, uint32_t max_records, std::string& bytes) {
  return impl_->ReadRecords(first, max_records, bytes);
}

Value Table::FieldGet(int pos) {
  const FieldInfo* f = Field(pos);
  if (!f) return Value::Undefined();
  std::string bytes = FieldBytes(pos);
  if (f->type != 'M') return DecodeFieldValue(*f, bytes);
  auto block = ParseMemoPointer(bytes);
  if (!block || !impl_->memo) return Value::Memo("");
  auto text = impl_->memo->Read(*block);
  return Value::Memo(text.ok() ? std::move(*text) : std::string());
}

Status Table::FieldPut(int pos, const Value& value) { return impl_->Put(pos, value); }

FieldBlock Table::MakeFieldBlock(std::string_view name) {
  int pos = FieldPos(name);
  return [this, pos](const std::optional<Value>& value) -> Value {
    if (pos == 0) return Value::Undefined();
    if (value) {
      FieldPut(pos, *value);
      return *value;
    }
    return FieldGet(pos);
  };
}

// ---- Position ----

uint32_t Table::RecCount() { return impl_->count; }
uint32_t Table::RecNo() const { return impl_->recno; }
void Table::GoTo(uint32_t recno) { impl_->GoTo(recno); }

int64_t Table::Skip(int64_t n) {
  if (n == 0) {
    impl_->DropReadAhead();
    if (!impl_->at_end) impl_->Load(impl_->recno);
    return 0;
  }
  return impl_->order ? impl_->SkipOrdered(n) : impl_->SkipNatural(n);
}

void Table::GoTop() { impl_->GoTop(); }
void Table::GoBottom() { impl_->GoBottom(); }
bool Table::Eof() const { return impl_->at_end; }
bool Table::Bof() const { return impl_->bof; }

// ---- Deletion marks ----

bool Table::Deleted() { return !impl_->at_end && impl_->record[0] == kDeletedMark; }
Status Table::Delete() { return impl_->SetMark(kDeletedMark); }
Status Table::Recall() { return impl_->SetMark(kActiveMark); }

// ---- Append ----

Status Table::AppendBlank() { return impl_->Append(); }
bool Table::NetErr() const { return impl_->net_err; }

// ---- Locks ----

bool Table::LockRecord() { return impl_->LockRecord(impl_->recno); }
bool Table::LockRecord(uint32_t recno) { return impl_->LockRecord(recno); }
bool Table::LockFile() { return impl_->LockFile(); }
void Table::UnlockAll() { impl_->UnlockAll(); }
Refusal Table::last_refusal() const { return impl_->refusal; }
const Status& Table::last_status() const { return impl_->status; }

// ---- Header facts ----

uint32_t Table::HeaderSize() const { return impl_->header.header_length; }
uint32_t Table::RecordSize() const { return impl_->header.record_length; }
Date Table::LastUpdate() const { return impl_->header.LastUpdate(); }

void Table::set_sync_writes(bool sync) { impl_->sync_writes = sync; }

void Table::Refresh() {
  impl_->DropReadAhead();
  impl_->ReadCount();
  if (!impl_->at_end) impl_->Load(impl_->recno);
}

// ---- Order ----

void Table::SetOrder(std::unique_ptr<RecordOrder> order) {
  impl_->order = std::move(order);
  impl_->GoTop();
}

RecordOrder* Table::order() const { return impl_->order.get(); }
std::unique_ptr<RecordOrder> Table::ReleaseOrder() { return std::move(impl_->order); }
std::string Table::IndexKey() const { return impl_->order ? impl_->order->KeyText() : std::string(); }

std::string Table::Alias() const { return impl_->alias; }

}  // namespace quillon
