// Opening a table: the .dbf header and field checks, the memo file and the
// code page beside it, and the open marker that keeps exclusive opens apart.
#include <algorithm>
#include <cctype>

#include "platform/engine/code_page_file.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/lock_scheme.h"
#include "platform/engine/memo_file.h"
#include "platform/engine/memo_formats.h"
#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {
namespace {

// Two uppercase hex digits of the low eight bits, with "0x" before them; higher bits are dropped,
// so 0x8B gives "0x8B" and 0x1F5 gives "0xF5". CheckHeader uses it to show the version byte.
std::string Hex(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

// "dir/name.dbf" -> "dir/name" (the extension, if the file name has one, goes).
std::string StripExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, not the file: "old.d/name" comes back
  // whole, while "old.d/name.dbf" gives "old.d/name".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Only the first letter after the last dot decides: "T.DBF" and "t.Dbf" count as upper, while
// "t.dbf", "name" and "name." do not.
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
  // With "data/T.DBF" and ".fpt" the name looked up is "data/T.FPT". Callers read an empty result
  // as no sidecar found.
  std::string preferred = base + (EndsUpper(path) ? upper_ext : lower_ext);
  return env->FindIgnoringCase(preferred);
}

std::string AliasOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // "dir/orders.dbf" gives the alias "ORDERS": the directory and extension go, and the rest is
  // upper-cased.
  std::string name = StripExtension(slash == std::string::npos ? path : path.substr(slash + 1));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

Status CheckHeader(const DbfHeader& h, std::optional<TableVersion> version, Versions versions, uint64_t size,
                   const std::string& path) {
  // An unknown version byte fails in either mode. Under Versions::kDbase3 a known version other
  // than dBase III fails too, and the message names the byte.
  if (!version || (versions == Versions::kDbase3 && *version != TableVersion::kDbase3))
    return Status::Corruption(path + ": not a dBase III table (version byte " + Hex(h.version) + ")");
  // The header must hold at least the file header and one field descriptor, else no field could be
  // decoded.
  if (h.header_length < DbfHeader::kSize + kFieldDescriptorSize)
    return Status::Corruption(path + ": header length " + std::to_string(h.header_length) +
                              " is too short to describe any field");
  // This also bounds the buffer that ReadHeaderBytes sizes from header_length: it can never exceed
  // the file's own size.
  if (h.header_length > size)
    return Status::Corruption(path + ": header length " + std::to_string(h.header_length) +
                              " but the file holds only " + std::to_string(size) + " bytes");
  // Byte 0 of each record is its deletion mark, so a record needs at least one more byte to hold
  // any field.
  if (h.record_length < 2)
    return Status::Corruption(path + ": record length " + std::to_string(h.record_length) + " is too short");
  return Status::Ok();
}

// A code page named in the .cpg text wins, then the header's language driver byte, then 437 when
// neither gives one.
CodePage FindCodePage(Env* env, const std::string& path, uint8_t ldid) {
  if (auto cpg = ReadCodePageFile(*env, path)) {
    if (auto page = CodePageFromCpgText(cpg->text)) return *page;
  }
  if (auto page = CodePageFromLanguageDriver(ldid)) return *page;
  return CodePage{437};
}

// The whole header (file header and field descriptors), checked.
Result<std::string> ReadHeaderBytes(File& file, uint64_t size, const std::string& path, Versions versions,
                                    DbfHeader& header, TableVersion& version) {
  if (size < DbfHeader::kSize)
    return Status::Corruption(path + ": too short to be a table (" + std::to_string(size) + " bytes)");
  // There are two reads: first the fixed header, to learn and check header_length, then the whole
  // header at that length. The second buffer is therefore sized by a checked value.
  std::string head(DbfHeader::kSize, '\0');
  Result<size_t> got = file.ReadAt(0, head.data(), head.size());
  if (!got.ok()) return got.status();
  if (*got != head.size()) return Status::Corruption(path + ": the header cannot be read in full");
  header = DecodeDbfHeader(head);
  // For byte 0x04 the version from this short read is provisional, since a level-7 terminator lies
  // beyond these bytes. The full header decides it below.
  if (Status s = CheckHeader(header, TableVersionOf(head), versions, size, path); !s.ok()) return s;
  std::string bytes(header.header_length, '\0');
  got = file.ReadAt(0, bytes.data(), bytes.size());
  if (!got.ok()) return got.status();
  if (*got != bytes.size()) return Status::Corruption(path + ": the header cannot be read in full");
  // The whole header tells dBase 7 from dBase IV, which share a version byte.
  std::optional<TableVersion> whole = TableVersionOf(bytes);
  if (!whole) return Status::Corruption(path + ": not a table of a known version");
  version = *whole;
  // A level-7 header needs 68 bytes, one 48-byte descriptor and the terminator, 117 bytes in all;
  // a shorter one describes no field.
  if (version == TableVersion::kDbase7 && header.header_length < 68 + 48 + 1)
    return Status::Corruption(path + ": header length " + std::to_string(header.header_length) +
                              " is too short to describe any field");
  return bytes;
}

}  // namespace

Table::Table() = default;

// Only the first byte is read. The two dBase III version bytes pass in every mode; any other byte
// that TableVersionOf knows passes only under Versions::kAny. A file that cannot be opened, or
// that is empty, gives false rather than an error.
bool Table::HasTableSignature(const std::string& path, Env* env, Versions versions) {
  Result<std::unique_ptr<File>> file = env->Open(path, false);
  if (!file.ok()) return false;
  char first = ' ';
  Result<size_t> got = (*file)->ReadAt(0, &first, 1);
  if (!got.ok() || *got != 1) return false;
  const auto version = static_cast<uint8_t>(first);
  if (version == DbfHeader::kVersionPlain || version == DbfHeader::kVersionWithMemo) return true;
  return versions == Versions::kAny && TableVersionOf(std::string_view(&first, 1)).has_value();
}

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, OpenMode mode) {
  return Open(path, mode, Env::Default());
}

// Without a Versions argument the table must be dBase III; the two-argument form also adds the
// default Env.
Result<std::unique_ptr<Table>> Table::Open(const std::string& path, OpenMode mode, Env* env) {
  return Open(path, mode, env, Versions::kDbase3);
}

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, OpenMode mode, Env* env,
                                           Versions versions) {
  std::unique_ptr<Table> table(new Table());
  // A null env falls back to the default, and any failure in OpenFiles is returned in place of the
  // table.
  if (Status s = table->OpenFiles(path, mode, env == nullptr ? Env::Default() : env, versions); !s.ok())
    return s;
  // Natural order: reading the first record is all it does.
  IgnoreStatus(table->GoTop(), "a first record that cannot be read reads as blanks; each move says why");
  return table;
}

Status Table::OpenFiles(const std::string& path, OpenMode mode, Env* env, Versions versions) {
  env_ = env;
  versions_ = versions;
  path_ = path;
  alias_ = AliasOf(path);

  auto file = env->Open(path, mode != OpenMode::kReadOnly);
  // When the system refuses writing with kReadOnly, a shared open retries for reading and keeps
  // the refusal as its reason. Exclusive opens, and every other error, fail instead.
  if (!file.ok() && file.status().code() == Status::Code::kReadOnly && mode == OpenMode::kShared) {
    read_only_reason_ = file.status();
    file = env->Open(path, false);
  }
  if (!file.ok()) return file.status();
  file_ = std::move(*file);
  // The table is read-only when asked to be, or when the shared open fell back. An explicit
  // read-only open replaces the reason with its own message, which RefuseReadOnly hands to
  // writers.
  read_only_ = mode == OpenMode::kReadOnly || !read_only_reason_.ok();
  if (mode == OpenMode::kReadOnly) read_only_reason_ = Status::ReadOnly(path + ": opened read-only");

  // Kept so that CheckUnchanged can later tell whether another file has taken this path.
  identity_ = file_->Identity();
  uint64_t size = 0;
  if (Status s = ReadLayout(*file_, path, versions_, header_, table_version_, fields_, size); !s.ok())
    return s;
  count_ = EffectiveCount(header_.record_count, size);
  records_.Attach(file_.get(), header_.header_length, header_.record_length);
  // Other versions need a blank record built from their field types. ReadOnlyVersionReason decides
  // their writability, but only while nothing else has made the table read-only, so an earlier
  // reason stays.
  if (table_version_ != TableVersion::kDbase3) {
    records_.SetBlank(BlankRecordOf(fields_, header_.record_length, table_version_));
    if (!read_only_) {
      read_only_reason_ = ReadOnlyVersionReason();
      read_only_ = !read_only_reason_.ok();
    }
  }

  // The lock scheme cannot cover a file above lock_scheme::kMaxTableBytes, so writers are refused
  // even when the open itself allowed writing.
  if (!read_only_ && size > lock_scheme::kMaxTableBytes) {
    read_only_ = true;
    read_only_reason_ = Status::ReadOnly(path +
                                         ": larger than 1,000,000,000 bytes, so it cannot be shared for "
                                         "writing under the usual lock scheme");
  }

  bool has_memo_fields = std::any_of(fields_.begin(), fields_.end(),
                                     [](const FieldInfo& f) { return f.type == FieldType::kMemo; });
  // A memo file that is missing or unreadable costs the memos, not the
  // table: its other fields are all there.
  if (WantsMemoFile(has_memo_fields)) memo_status_ = OpenMemo(has_memo_fields);
  code_page_ = FindCodePage(env, path, header_.language_driver);
  exclusive_ = mode == OpenMode::kExclusive;
  // exclusive_ is kept so that Reopen takes a marker of the same kind on a new file. A refused
  // marker fails the whole open.
  return TakeOpenMarker(exclusive_);
}

Status Table::ReadLayout(File& file, const std::string& path, Versions versions, DbfHeader& header,
                         TableVersion& version, std::vector<FieldInfo>& fields, uint64_t& size) {
  Result<uint64_t> got_size = file.Size();
  if (!got_size.ok()) return got_size.status();
  size = *got_size;
  Result<std::string> header_bytes = ReadHeaderBytes(file, size, path, versions, header, version);
  if (!header_bytes.ok()) return header_bytes.status();
  auto layout = DecodeFieldLayout(*header_bytes, header.record_length, path, version);
  if (!layout.ok()) return layout.status();
  fields = std::move(*layout);
  return Status::Ok();
}

Status Table::ReadOnlyVersionReason() const {
  if (table_version_ == TableVersion::kDbase7) {
    return Status::ReadOnly(path_ +
                            ": a dBase 7 table is opened for reading only (its field types are "
                            "not written by this program)");
  }
  // Other versions stay writable unless the header flags an index and that index file is found
  // beside the table: .cdx for versions with FoxPro memos, .mdx for the rest. A flag with no file
  // found leaves the table writable.
  if ((header_.table_flags & DbfHeader::kHasIndexFlag) == 0) return Status::Ok();
  const bool foxpro = MemoFormatOf(table_version_) == MemoFormat::kFoxPro;
  const std::string index = FindSidecar(env_, path_, foxpro ? ".cdx" : ".mdx");
  if (index.empty()) return Status::Ok();
  return Status::ReadOnly(path_ + ": opened for reading only, because its " +
                          (foxpro ? std::string("structural") : std::string("production")) + " index " +
                          index + " is kept by other programs and an edit would leave it untrue");
}

// Any memo field asks for the memo file. Otherwise dBase III needs its memo version byte; dBase
// IV, dBase 7 and FoxPro 2 need the version byte's high bit; and Visual FoxPro needs its memo flag
// or any binary field.
bool Table::WantsMemoFile(bool has_memo_fields) const {
  if (has_memo_fields) return true;
  switch (table_version_) {
    case TableVersion::kDbase3:
      return header_.version == DbfHeader::kVersionWithMemo;
    case TableVersion::kDbase4:
    case TableVersion::kDbase7:
    case TableVersion::kFoxPro2:
      return (header_.version & 0x80) != 0;
    case TableVersion::kVisualFoxPro:
      return (header_.table_flags & DbfHeader::kHasMemoFlag) != 0 ||
             std::any_of(fields_.begin(), fields_.end(),
                         [](const FieldInfo& f) { return f.type == FieldType::kBinary; });
  }
  return false;
}

Status Table::OpenMemo(bool has_memo_fields) {
  const MemoFormat format = MemoFormatOf(table_version_);
  const std::string extension = format == MemoFormat::kFoxPro ? ".fpt" : ".dbt";
  memo_path_ = FindSidecar(env_, path_, extension);
  // A missing memo file is an error only when the high bit says one exists and a memo field needs
  // it. Otherwise the table opens with no memo_, and EncodeMemo refuses non-empty memos.
  if (memo_path_.empty()) {
    if ((header_.version & 0x80) != 0 && has_memo_fields)
      return Status::NotFound(StripExtension(path_) + extension + ": the memo file of " + path_ +
                              " is missing");
    return Status::Ok();
  }
  // The memo is opened writable like the table, with the same kReadOnly fallback to reading, even
  // while the table itself stays writable.
  bool memo_writable = !read_only_;
  auto memo = env_->Open(memo_path_, memo_writable);
  if (!memo.ok() && memo.status().code() == Status::Code::kReadOnly) {
    memo_writable = false;
    memo = env_->Open(memo_path_, false);
  }
  if (!memo.ok()) return memo.status();
  // The dBase III format opens without reading a header. The others read up to kMemoHeaderBytes,
  // keep only what the file held, and take the block size from those bytes.
  if (format == MemoFormat::kDbase3) {
    memo_ = std::make_unique<MemoFile>(std::move(*memo), memo_path_, memo_writable);
    return Status::Ok();
  }
  std::string header(kMemoHeaderBytes, '\0');
  Result<size_t> got = (*memo)->ReadAt(0, header.data(), header.size());
  if (!got.ok()) return got.status();
  header.resize(*got);
  const uint32_t block_size = MemoBlockSizeOf(format, header);
  memo_ = std::make_unique<MemoFile>(std::move(*memo), memo_path_, memo_writable, format, block_size);
  return Status::Ok();
}

// Exclusive opens hold our open marker for writing, every other open for
// reading, so that each side refuses the other.
Status Table::TakeOpenMarker(bool exclusive) {
  // The marker is one byte at kOpenMarkerOffset. A write lock and any read lock refuse each other,
  // while read locks share, so shared opens coexist.
  switch (file_->Lock(lock_scheme::kOpenMarkerOffset, 1, exclusive ? LockKind::kWrite : LockKind::kRead)) {
    case LockOutcome::kGranted:
      open_marker_held_ = true;
      return Status::Ok();
    case LockOutcome::kRefused:
      return Status::Locked(
          path_ + (exclusive ? ": in use by another station" : ": opened exclusively by another station"));
    // When the system fails to take the lock, only an exclusive open fails.
    case LockOutcome::kFailed:
      if (exclusive) return Status::IOError(path_ + ": the system refused the exclusive lock");
      return Status::Ok();  // a file system without locks still reads
  }
  return Status::Ok();
}

}  // namespace quillon
