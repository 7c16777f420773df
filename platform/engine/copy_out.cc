/*
 * Copies a table's records out as SDF or delimited text, as CSV, or as a new dBase III table with
 * its memo file and .cpg file beside it. CopyOut checks the target and chooses columns, then
 * CopyText or CopyTable builds a sink and RunPass feeds records to it. The records go either in
 * blocks straight from the file, when the whole table is passed in file order and no memo is read,
 * or one by one through EvaluateRecords. Every sink offers reads_memos, Add and count; the text
 * sinks also offer Format, Wrote and file for the ordered writer. All output goes into staged
 * files that are committed only after the whole pass succeeds.
 */
#include "platform/engine/copy_out.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/base/blank_text.h"
#include "platform/engine/code_page_file.h"
#include "platform/engine/csv_line.h"
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/dbf_field_descriptor.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/expr/text_util.h"
#include "platform/engine/file_names.h"
#include "platform/engine/line_plan.h"
#include "platform/engine/memo_block.h"
#include "platform/engine/ordered_record_writer.h"
#include "platform/engine/record_blocks.h"
#include "platform/engine/staged_file.h"

namespace quillon {
namespace {

// Every record handed to a sink has kSlack more readable bytes after it. RunPass appends them, and
// RecordBlocks and RecordFormat are told the same amount.
constexpr size_t kSlack = LinePlan::kSlack;
// Appended by Finish after the last record of a copied table.
constexpr char kEndOfFile = 0x1A;

// pos is the field's number in the source table, counted from 1. field may be rewritten for a
// dBase III table, but its offset always stays the source's, so In reads the right bytes of a
// source record.
struct Column {
  int pos;
  FieldInfo field;  // as in the source table

  std::string_view In(std::string_view record) const {
    return record.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.length));
  }
};

std::vector<FieldInfo> FieldsOf(const std::vector<Column>& columns) {
  std::vector<FieldInfo> fields;
  fields.reserve(columns.size());
  for (const Column& c : columns) fields.push_back(c.field);
  return fields;
}

// Writes SDF or delimited lines through a LinePlan. Add reserves room() bytes in the staged file
// and advances by the end pointer that Write returns. Deleted records are written like any other.
class TextSink {
 public:
  TextSink(StagedFile& out, const std::vector<Column>& columns, CopyKind kind, char delimiter)
      : out_(out),
        plan_(FieldsOf(columns), kind == CopyKind::kSdf ? LineKind::kSdf : LineKind::kDelimited, delimiter) {}

  // Records reach Add() as their raw bytes; the table is not on them.
  bool reads_memos() const { return false; }
  uint64_t count() const { return count_; }

  Status Add(std::string_view record, Table&) {
    ++count_;
    return out_.Advance(plan_.Write(out_.Room(plan_.room()), record));
  }

  // The same line for each record, made by either worker of a pass.
  RecordFormat Format() const {
    return {kSlack, plan_.room(),
            [this](char* at, std::string_view record, uint32_t) { return plan_.Write(at, record); }};
  }
  // Adds what the ordered writer reports, because Add is not called on that path.
  void Wrote(uint64_t records) { count_ += records; }
  StagedFile& file() { return out_; }

 private:
  StagedFile& out_;
  LinePlan plan_;
  uint64_t count_ = 0;
};

// Writes a CSV header first, then one line per record, skipping deleted records unless a deleted
// column is asked for. columns_ is a reference, so the caller's vector must outlive the sink.
class CsvSink {
 public:
  CsvSink(StagedFile& out, const std::vector<Column>& columns, CodePage page, bool deleted_column)
      : out_(out),
        columns_(columns),
        line_(FieldsOf(columns), page, deleted_column),
        keep_deleted_(deleted_column) {}

  Status Begin() {
    line_.AppendHeader(text_);
    return out_.Append(text_);
  }

  // The table is on the record only when memos are read.
  bool reads_memos() const { return line_.has_memos(); }
  uint64_t count() const { return count_; }

  Status Add(std::string_view record, Table& table) {
    if (!keep_deleted_ && record[0] == kDeletedMark) return Status::Ok();
    // Without memos, a line has a fixed most size; with memos, the room depends on the memo texts
    // read for this record.
    if (!line_.has_memos()) {
      ++count_;
      return out_.Advance(line_.PutRecord(out_.Room(line_.MaxLineBytes()), record));
    }
    // Reused across records, so its storage is not reallocated each time.
    memos_.clear();
    for (const Column& c : columns_) {
      if (c.field.type != FieldType::kMemo) continue;
      Result<std::string> memo = table.MemoText(c.pos);
      // A memo that cannot be read fails the whole copy, naming the record.
      if (!memo.ok()) {
        return Status(memo.status().code(),
                      "The memo of record " + std::to_string(table.RecNo()) +
                          " cannot be read, so nothing was copied: " + memo.status().message());
      }
      memos_.push_back(std::move(*memo));
    }
    ++count_;
    return out_.Advance(line_.PutRecord(out_.Room(line_.MaxLineBytes(memos_)), record, memos_));
  }

  // The same line for each record of a table without memos, made by
  // either worker of a pass.
  RecordFormat Format() const {
    return {kSlack, line_.MaxLineBytes(), [this](char* at, std::string_view record, uint32_t) {
              // A skipped record returns `at` unchanged, so it writes nothing. This format is used
              // only when no memo is read, since reads_memos then is false.
              if (!keep_deleted_ && record[0] == kDeletedMark) return at;
              return line_.PutRecord(at, record);
            }};
  }
  void Wrote(uint64_t records) { count_ += records; }
  StagedFile& file() { return out_; }

 private:
  StagedFile& out_;
  const std::vector<Column>& columns_;
  CsvLine line_;
  const bool keep_deleted_;
  std::string text_;
  std::vector<std::string> memos_;
  uint64_t count_ = 0;
};

// Writes a new dBase III table. The constructor fills the header, Begin writes the header, the
// field descriptors and the memo file header, Add writes one record at a time while streaming
// memos, and Finish appends the end byte and rewrites both headers with the final counts.
class TableSink {
 public:
  TableSink(StagedFile& dbf, StagedFile* dbt, std::vector<Column> columns, uint8_t language_driver,
            Date today)
      : dbf_(dbf), dbt_(dbt), columns_(std::move(columns)) {
    header_.version = dbt_ ? DbfHeader::kVersionWithMemo : DbfHeader::kVersionPlain;
    header_.SetLastUpdate(today);
    header_.header_length = static_cast<uint16_t>(HeaderLengthFor(columns_.size()));
    uint32_t record_length = 1;
    // One byte for the deletion mark plus each field's bytes: fields of 10 and 8 bytes give 19.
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
  uint64_t count() const { return count_; }

  Status Add(std::string_view record, Table& table) {
    // Any first byte other than the deleted mark is written as the active mark.
    record_.assign(1, record[0] == kDeletedMark ? kDeletedMark : kActiveMark);
    for (const Column& c : columns_) {
      if (c.field.type != FieldType::kMemo) {
        record_ += c.In(record);
        continue;
      }
      // Streamed into the new memo file: a memo of any length takes no
      // more memory than a piece of it.
      uint64_t length = 0;
      Status s = table.MemoPieces(c.pos, [&](std::string_view piece) {
        if (!dbt_) return Status::Ok();
        length += piece.size();
        return dbt_->Append(piece);
      });
      if (!s.ok()) {
        return Status(s.code(), "The memo of record " + std::to_string(table.RecNo()) +
                                    " cannot be read, so nothing was copied: " + s.message());
      }
      // An empty memo uses no blocks; its pointer field is left blank.
      if (length == 0) {
        record_.append(static_cast<size_t>(c.field.length), ' ');
        continue;
      }
      // stored counts the text plus the two bytes of what EncodeMemoText("") appends, and is
      // rounded up to whole blocks with NUL padding. A memo of kMemoBlockSize - 2 bytes fills one
      // block; one byte more takes two.
      const uint64_t stored = length + 2;
      const uint64_t blocks = (stored + kMemoBlockSize - 1) / kMemoBlockSize;
      s = dbt_->Append(std::string(EncodeMemoText("")) +
                       std::string(static_cast<size_t>(blocks * kMemoBlockSize - stored), '\0'));
      if (!s.ok()) return s;
      // Points at the memo's first block, then moves past the blocks it took. Numbering starts at
      // 1, since the start of the memo file holds the header that Begin writes and Finish
      // rewrites.
      record_ += FormatMemoPointer(next_block_, static_cast<size_t>(c.field.length));
      next_block_ += static_cast<uint32_t>(blocks);
    }
    ++count_;
    return dbf_.Append(record_);
  }

  Status Finish() {
    Status s = dbf_.Append(std::string(1, kEndOfFile));
    header_.record_count = count_;
    // The header is written again at offset 0, now with the record count known.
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

// A field of a later version as a new dBase III table holds it: F as N
// (the same digits), a Visual FoxPro memo pointer as ten digits; nothing of
// the version's null flags. The offset stays the source's, where the
// field's bytes are read.
FieldInfo AsDbaseIIIField(const FieldInfo& field) {
  // Only the members set here are carried over; everything else keeps FieldInfo's defaults.
  FieldInfo out;
  out.name = field.name;
  out.type = field.type == FieldType::kFloat ? FieldType::kNumeric : field.type;
  out.length = field.binary_pointer ? static_cast<int>(kMemoPointerWidth) : field.length;
  out.decimals = field.decimals;
  out.offset = field.offset;
  return out;
}

// Names are trimmed and blank ones skipped; an unknown name fails the whole copy. Duplicate names
// are dropped only for a table copy, so a text copy may repeat a column. No names means all
// fields. For example, {" NAME ", "", "NAME"} gives a table copy a single column.
Result<std::vector<Column>> ChooseColumns(Table& table, const std::vector<std::string>& names,
                                          CopyKind kind) {
  std::vector<int> positions;
  for (const std::string& name : names) {
    const std::string trimmed = TrimmedText(name);
    if (trimmed.empty()) continue;
    int pos = table.FieldPos(trimmed);
    // FieldPos gives 0 for a name the table does not have.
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
    // Memos have no place in an SDF or delimited line; a new table holds
    // only the five dBase III types.
    if ((kind == CopyKind::kSdf || kind == CopyKind::kDelimited) && field->type == FieldType::kMemo) continue;
    if (kind == CopyKind::kTable && !IsEditableType(field->type)) continue;
    columns.push_back({pos, kind == CopyKind::kTable ? AsDbaseIIIField(*field) : *field});
  }
  return columns;
}

Status CheckTarget(Table& table, const std::string& target, Env& env) {
  // An .ntx target is refused in any letter case.
  if (EqualsNoCase(ExtensionOf(target), ".ntx")) {
    return Status::InvalidArgument("Cannot copy onto an index file: " + target);
  }
  // SameFile compares the files themselves, so another spelling of the same path is refused too.
  if (env.SameFile(target, table.path())) {
    return Status::InvalidArgument("Cannot copy the table onto itself: " + target);
  }
  if (env.SameFile(target, table.memo_path())) {
    return Status::InvalidArgument("Cannot copy onto the table's memo file: " + target);
  }
  return Status::Ok();
}

// The language driver byte of the source, so that the copy names the same
// code page; 0 when it cannot be read.
uint8_t LanguageDriverOf(const std::string& path, Env& env) {
  Result<std::unique_ptr<File>> file = env.Open(path, false);
  if (!file.ok()) return 0;
  char byte = 0;
  Result<size_t> got = (*file)->ReadAt(DbfHeader::kLanguageDriverOffset, &byte, 1);
  return got.ok() && *got == 1 ? static_cast<uint8_t>(byte) : 0;
}

// With no progress callback, the pass never stops; a callback's error stops it.
Status Report(const CopyOptions& options, uint64_t visited) {
  return options.progress ? options.progress(visited) : Status::Ok();
}

// Hands the sink blocks of records read straight from the file, and
// leaves the table at the end position as the record pass would.
template <typename Sink>
Status RunBlockPass(Table& table, const CopyOptions& options, Sink& sink) {
  // Chosen at compile time by whether the sink has a Format member.
  if constexpr (requires { sink.Format(); }) {
    Result<OrderedWriteCount> wrote = WriteRecordsInOrder(
        table, sink.file(), sink.Format(), [&](uint64_t passed) { return Report(options, passed); });
    if (!wrote.ok()) return wrote.status();
    sink.Wrote(wrote->written);
    IgnoreStatus(table.GoTo(0), "the end position reads no record");
    return Status::Ok();
  }
  RecordBlocks blocks(table, 1, kSlack);
  uint64_t visited = 0;
  for (;;) {
    Result<uint32_t> got = blocks.Next();
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    for (uint32_t i = 0; i < *got; ++i) {
      Status s = sink.Add(blocks.record(i), table);
      if (!s.ok()) return s;
    }
    visited += *got;
    Status reported = Report(options, visited);
    if (!reported.ok()) return reported;
  }
  IgnoreStatus(table.GoTo(0), "the end position reads no record");
  return Status::Ok();
}

template <typename Sink>
Status RunPass(Table& table, const CopyOptions& options, Sink& sink) {
  // Blocks are used only when no memo is read, because Add then needs no table positioned on the
  // record.
  if (!sink.reads_memos() && PassesWholeTableInFileOrder(table, options.scope))
    return RunBlockPass(table, options, sink);
  PassScope scope = options.scope;
  scope.progress = options.progress;
  std::string record;
  return EvaluateRecords(table, scope, [&](Table& t) {
    // Each record is copied and padded with kSlack blanks, so a sink may read past its end as it
    // can on the block path; the view handed to the sink leaves the padding out.
    record.assign(t.RecordView());
    record.append(kSlack, ' ');
    return sink.Add(std::string_view(record).substr(0, record.size() - kSlack), t);
  });
}

// The file a text copy is written to: the stream given, or a new file
// staged under a temporary name.
Result<std::unique_ptr<StagedFile>> TextTarget(const CopyOptions& options, const std::string& target,
                                               Env* env) {
  // Without a stream, a new staged file is created at the target.
  if (options.stream == nullptr) return StagedFile::Create(env, target);
  // Wraps the caller's stream and forwards every call, so the staged file can own a File without
  // owning the stream; the stream must outlive the copy.
  struct Borrowed : File {
    explicit Borrowed(File& file) : file_(file) {}
    Result<size_t> ReadAt(uint64_t offset, char* buffer, size_t length) override {
      return file_.ReadAt(offset, buffer, length);
    }
    Status WriteAt(uint64_t offset, std::string_view bytes) override { return file_.WriteAt(offset, bytes); }
    Result<uint64_t> Size() override { return file_.Size(); }
    Status Sync() override { return file_.Sync(); }
    LockOutcome Lock(uint64_t offset, uint64_t length, LockKind kind) override {
      return file_.Lock(offset, length, kind);
    }
    void Unlock(uint64_t offset, uint64_t length) override { file_.Unlock(offset, length); }
    File& file_;
  };
  return StagedFile::Streaming(env, std::make_unique<Borrowed>(*options.stream), target);
}

template <typename Sink>
Result<CopyResult> WriteText(StagedFile& out, const CopyOptions& options, Table& table, Sink& sink) {
  // The file is completed and committed only when the whole pass succeeded.
  Status s = RunPass(table, options, sink);
  if (s.ok()) s = out.Complete(options.durable);
  if (s.ok()) s = out.Commit(options.durable);
  if (!s.ok()) return s;
  return CopyResult{out.path(), sink.count()};
}

Result<CopyResult> CopyText(Table& table, const CopyOptions& options, const std::string& target,
                            const std::vector<Column>& columns, Env* env) {
  auto out = TextTarget(options, target, env);
  if (!out.ok()) return out.status();
  if (options.kind == CopyKind::kCsv) {
    CsvSink sink(**out, columns, table.code_page(), options.deleted_column);
    Status begun = sink.Begin();
    if (!begun.ok()) return begun;
    return WriteText(**out, options, table, sink);
  }
  // A blank or NUL delimiter becomes '"'; any other character is used as given.
  char delimiter = options.delimiter == ' ' || options.delimiter == '\0' ? '"' : options.delimiter;
  TextSink sink(**out, columns, options.kind, delimiter);
  return WriteText(**out, options, table, sink);
}

// The files of a table copy, written side by side under temporary names.
struct TableFiles {
  std::unique_ptr<StagedFile> dbf;
  std::unique_ptr<StagedFile> dbt;  // when a memo field is copied
  std::unique_ptr<StagedFile> cpg;  // when the source names its code page in one

  // Completes all and gives them their names. The table goes last: a
  // table whose memo file is missing is worse than a memo file nobody
  // points at; and when the table cannot take its name, the files that
  // went before it are taken away again.
  Status Commit(Env& env, bool durable) {
    Status s = dbf->Complete(durable);
    // Every file is completed before any file takes its name.
    for (StagedFile* side : {dbt.get(), cpg.get()})
      if (s.ok() && side) s = side->Complete(durable);
    std::vector<std::string> placed;
    for (StagedFile* side : {dbt.get(), cpg.get()}) {
      if (!s.ok() || !side) continue;
      s = side->Commit(durable);
      if (s.ok()) placed.push_back(side->path());
    }
    if (s.ok()) s = dbf->Commit(durable);
    if (!s.ok())
      for (const std::string& path : placed)
        IgnoreStatus(env.Remove(path), "clean-up after the failure told");
    return s;
  }
};

// Creates the side files of a table copy: its memo file and a copy of the
// source's .cpg file.
Status StageSideFiles(Table& table, const std::string& target, bool has_memo, TableFiles& files, Env& env) {
  if (has_memo) {
    auto created = StagedFile::Create(&env, ReplaceExtension(target, ".dbt"));
    if (!created.ok()) return created.status();
    files.dbt = std::move(*created);
  }
  std::optional<CodePageFile> cpg = ReadCodePageFile(env, table.path());
  std::string cpg_target = ReplaceExtension(target, ".cpg");
  // A copy beside the source under the same name shares its .cpg file.
  if (!cpg || env.SameFile(cpg_target, cpg->path)) return Status::Ok();
  auto created = StagedFile::Create(&env, cpg_target);
  if (!created.ok()) return created.status();
  files.cpg = std::move(*created);
  return files.cpg->Append(cpg->text);
}

Result<CopyResult> CopyTable(Table& table, const CopyOptions& options, const std::string& target,
                             std::vector<Column> columns, Env* env) {
  bool has_memo = std::any_of(columns.begin(), columns.end(),
                              [](const Column& c) { return c.field.type == FieldType::kMemo; });
  // A target such as "data.dbt" would make the memo file the table itself, and the memo target is
  // checked against the source like the table.
  if (has_memo) {
    std::string memo_target = ReplaceExtension(target, ".dbt");
    if (memo_target == target) {
      return Status::InvalidArgument("A table with memo fields cannot be named like its memo file: " +
                                     target);
    }
    Status checked = CheckTarget(table, memo_target, *env);
    if (!checked.ok()) return checked;
  }
  TableFiles files;
  auto dbf = StagedFile::Create(env, target);
  if (!dbf.ok()) return dbf.status();
  files.dbf = std::move(*dbf);
  // Side files are staged before anything is written, so a failure here leaves only staged files.
  Status s = StageSideFiles(table, target, has_memo, files, *env);
  if (!s.ok()) return s;
  TableSink sink(*files.dbf, files.dbt.get(), std::move(columns), LanguageDriverOf(table.path(), *env),
                 env->Today());
  s = sink.Begin();
  if (!s.ok()) return s;
  // Header, records, end byte and final headers are written in this order, then everything is
  // committed together.
  s = RunPass(table, options, sink);
  if (s.ok()) s = sink.Finish();
  if (s.ok()) s = files.Commit(*env, options.durable);
  if (!s.ok()) return s;
  return CopyResult{target, sink.count()};
}

}  // namespace

std::string CopyTargetPath(const std::string& file, CopyKind kind) {
  // A name with an extension is used as given. Otherwise "out" becomes "out.csv", "out.dbf" or
  // "out.txt", by kind.
  if (!ExtensionOf(file).empty()) return file;
  if (kind == CopyKind::kCsv) return file + ".csv";
  return file + (kind == CopyKind::kTable ? ".dbf" : ".txt");
}

Result<CopyResult> CopyOut(Table& table, const CopyOptions& options, Env* env) {
  if (IsBlankText(options.file)) {
    return Status::InvalidArgument("No file name to copy to");
  }
  std::string target = CopyTargetPath(options.file, options.kind);
  Status checked = CheckTarget(table, target, *env);
  if (!checked.ok()) return checked;
  Result<std::vector<Column>> columns = ChooseColumns(table, options.fields, options.kind);
  if (!columns.ok()) return columns.status();
  if (options.kind == CopyKind::kTable) {
    if (options.stream != nullptr) return Status::InvalidArgument("A table cannot be copied to a stream");
    // A table needs at least one field; a text copy may have none.
    if (columns->empty()) return Status::InvalidArgument("No field to copy into a table");
    return CopyTable(table, options, target, std::move(*columns), env);
  }
  return CopyText(table, options, target, *columns, env);
}

}  // namespace quillon
