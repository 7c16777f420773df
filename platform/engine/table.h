// Table: one open dBase III table (.dbf, with its .dbt memo file) shared
// with other programs through the traditional byte-range lock scheme.
//
// The current record is read from the file when it becomes current, except
// in a pass forward one record at a time, which reads ahead in blocks (a
// refresh reads fresh); writes go through to the file at once. Records count from 1; the end position is
// record count + 1 and has blank fields. Deleted records stay visible.
//
// Every operation that can fail says so in its result: a Status whose code
// a caller can switch on (kLocked: another station holds a conflicting lock;
// kReadOnly; kIOError: the system refused; kCorruption: a damaged table or
// index; kChanged: another program restructured, cut or replaced the file
// since it was opened, so nothing was written). Nothing is remembered for
// later, and nothing here throws.
//
// Before every write the engine checks that the file is still the table it
// opened: the same file under the name, the same header and record lengths
// and field layout, and the record still in the file. A write at offsets of
// a layout the file no longer has would ruin it for every reader.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/base/date.h"
#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/engine/dbf_header.h"
#include "platform/engine/env.h"
#include "platform/engine/field_info.h"
#include "platform/engine/lock_scheme.h"
#include "platform/engine/record_context.h"
#include "platform/engine/record_store.h"
#include "platform/engine/table_version.h"

namespace quillon {

class MemoFile;     // see memo_file.h
class RecordOrder;  // a controlling index order; see record_order.h

// Which versions of table an open takes: dBase III alone (the default), or
// also dBase IV, FoxPro 2, Visual FoxPro and dBase 7 (see TableVersion).
enum class Versions { kDbase3, kAny };

enum class OpenMode {
  kShared,     // the default: other programs may use the table at the same time
  kExclusive,  // no other open of this engine may use it (other programs cannot tell)
  kReadOnly,   // never written; locks are read locks
};

class Table : public RecordContext {
 public:
  // Driver name of this engine; the only one it has.
  static constexpr std::string_view kDriver = "DbfNtx";

  // Opens a table. A file this user may not write is opened read-only even
  // in shared mode. Errors name the file and what is wrong with it.
  static Result<std::unique_ptr<Table>> Open(const std::string& path, OpenMode mode = OpenMode::kShared);
  // The same through another operating-system layer (tests inject faults).
  static Result<std::unique_ptr<Table>> Open(const std::string& path, OpenMode mode, Env* env);
  // The same, taking tables of the `versions` given.
  static Result<std::unique_ptr<Table>> Open(const std::string& path, OpenMode mode, Env* env,
                                             Versions versions);
  // Whether the file begins as a table this engine opens: its first byte is
  // a dBase III version byte (0x03, or 0x83 with a memo file). A file that
  // cannot be opened or read, is empty or is no regular file is none; the
  // check never waits (a FIFO is no table) and takes no lock.
  static bool HasTableSignature(const std::string& path, Env* env = Env::Default(),
                                Versions versions = Versions::kDbase3);
  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Releases all locks and closes the files (also done by the destructor).
  void Close();

  const std::string& path() const { return path_; }
  bool read_only() const { return read_only_; }
  // Why the table is read-only (names the file and the cause); ok when not.
  const Status& read_only_reason() const { return read_only_reason_; }
  // The memo file, empty when the table has none.
  const std::string& memo_path() const { return memo_path_; }
  // Ok when the table's memos can be read; else why not (the memo file is
  // missing or cannot be opened, the message names it). The table opens all
  // the same: its memos then cannot be read (MemoText gives this status)
  // and no memo field is written.
  const Status& memo_status() const { return memo_status_; }
  // The version byte (0x03, or 0x83 with a memo file; others with
  // Versions::kAny).
  uint8_t version() const { return header_.version; }
  // The layout the version byte names.
  TableVersion table_version() const { return table_version_; }
  // Code page of the table's text: the .cpg file, else the language driver
  // byte, else 437.
  CodePage code_page() const { return code_page_; }
  // Reads and writes the table's text in `page` for this open, whatever the
  // table's own marks say (a table written on a system whose code page it
  // does not name). Nothing is written to the table or beside it.
  void OverrideCodePage(CodePage page) { code_page_ = page; }

  // ---- Structure --------------------------------------------------------
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Empty text when pos is out of range.
  std::string FieldName(int pos) const;
  // 0 when there is no such field (any case; an empty name gives 0).
  int FieldPos(std::string_view name) const override;
  // Nothing when pos is out of range.
  const FieldInfo* Field(int pos) const;
  const std::vector<FieldInfo>& Structure() const { return fields_; }

  // ---- Values of the current record -------------------------------------
  // Typed value of field pos: character at full width, numeric with the
  // field's width and decimals, date (empty date when blank), logical, memo
  // text from the .dbt (Value::UnreadableMemo when MemoText fails).
  // Undefined when pos is out of range.
  Value FieldGet(int pos);
  // The text of memo field pos of the current record (empty for a blank
  // field), or why it cannot be read: the memo file is missing or cannot be
  // opened, the memo lies beyond its end, the system refused the read, or
  // the memo is too long to be read whole (see MemoFile::Read).
  // kInvalidArgument when pos is no memo field.
  Result<std::string> MemoText(int pos);
  // The same text handed to `take` piece by piece, with no limit on its
  // length (for a copy); stops at the first failure, `take`'s included.
  Status MemoPieces(int pos, const std::function<Status(std::string_view)>& take);
  // Writes a value into field pos of the current record, through to the file,
  // and sets the header's last-update date. Keeps the controlling index
  // true, and every index kept beside it (AddIndex): the record, the date
  // and every index change as one unit, so that when any of their writes
  // fails all of them are as they were (the message then says "nothing was
  // written", or, should even putting back fail, that the table and its
  // indexes may not agree). A memo value appends a new memo block (an empty
  // one clears the field). At the end position nothing is written. Fails
  // with kInvalidArgument for a value of the wrong type or a field of a
  // foreign type, kReadOnly on a read-only table or index, kChanged when the
  // file is no longer the table opened or no longer holds the record, or an
  // index's name no longer leads to an index of its key, kCorruption when
  // an index is damaged (among others: it lacks the record's old entry),
  // kLocked when another station holds an index lock, kIOError when the
  // system refused a write.
  Status FieldPut(int pos, const Value& value);
  // The raw bytes of field pos of the current record.
  std::string FieldBytes(int pos);
  // The raw bytes of the current record: the deletion mark, then each field
  // at its offset (blanks at the end position). Valid until the record
  // pointer moves or the record is written.
  std::string_view RecordView() const { return records_.current(); }
  // For passes over the whole table in record-number order, such as copy
  // out: the raw bytes of up to `max_records` records from record `first`
  // on, into `bytes`, without moving the record pointer. Gives the number of
  // whole records read: fewer at the end of the table, 0 past it (records
  // appended elsewhere meanwhile are seen). kChanged when another program
  // cut the file or laid it out anew meanwhile (see CheckLayout): what was
  // read may not be the table's records, and a pass must stop.
  Result<uint32_t> ReadRecords(uint32_t first, uint32_t max_records, std::string& bytes);
  // Makes record `recno` current with its bytes as ReadRecords gave them,
  // for a pass that reads records in another order than it visits them.
  // Nothing is read; `recno` must be one of the records counted.
  void TakeRecord(uint32_t recno, std::string_view bytes);

  // ---- Position -----------------------------------------------------------
  // The record count, re-read from the header where records appended
  // elsewhere matter (go bottom, going past the known end, append, lock).
  uint32_t RecCount() override { return count_; }
  uint32_t RecNo() const override { return recno_; }
  // Outside 1..count: the end position. kIOError when the record cannot be
  // read (it then reads as blanks).
  //
  // Every move gives kChanged when it finds the file changed by another
  // program: a record counted comes back short (the file was cut), the
  // header counts fewer records than before, or, at the checks CheckLayout
  // describes, the layout is another. The record then reads as blanks past
  // the cut; Reopen takes up what the file holds.
  Status GoTo(uint32_t recno);
  // Moves n records in the controlling order (negative: back), stopping at
  // the first record and at the end position; gives the count moved. A
  // damaged index gives kCorruption and leaves the table where the move
  // stopped. A forward skip of one record in natural order reads through
  // the read-ahead block (kAhead: a pass over the table) or fresh from the
  // file (kFresh: a screen, which shows what the file holds as the user
  // moves, and finds a cut at the first record gone).
  enum class Reading { kAhead, kFresh };
  Result<int64_t> Skip(int64_t n = 1, Reading reading = Reading::kAhead);
  // The first / last record in the controlling order, or the end position
  // in an empty table. A damaged index gives kCorruption and the end position.
  Status GoTop();
  Status GoBottom();
  bool Eof() const { return at_end_; }  // at the end position
  bool Bof() const { return bof_; }     // the last skip tried to go before the first record

  // ---- Deletion marks -------------------------------------------------------
  // Delete and Recall write the mark as FieldPut writes a field, with every
  // open index (a FOR condition may read DELETED()), and fail as it does.
  bool Deleted() override;
  Status Delete();
  Status Recall();

  // ---- Append --------------------------------------------------------------
  // Appends a blank record under the append lock and makes it current; the
  // new record stays locked until UnlockAll. kLocked when another station
  // holds the append lock or the new record's lock (past the lock wait);
  // kChanged as for FieldPut; kCorruption when the file holds more or fewer
  // whole records than its header counts (an append would overwrite the
  // ones it does not count; what follows an end marker is no record);
  // kIOError when the system refused a write; on any failure the table and
  // every index are as they were (one unit, as for FieldPut).
  Status AppendBlank();

  // ---- Locks ---------------------------------------------------------------
  // Ok when granted, kLocked while another station holds a conflicting lock,
  // kIOError when the system could not lock at all. A record lock and the
  // append lock are tried again for up to the lock wait, so that another
  // station's brief hold is no refusal; the file lock is tried once. Locks add up: a record
  // lock keeps the others, and a file lock takes in the record locks held.
  // A granted lock re-reads the count and the current record. At the end
  // position LockRecord() locks the next record number.
  // The current record; kChanged (and the lock let go) when the file is no
  // longer the table opened or no longer holds the record.
  Status LockRecord();
  Status LockRecord(uint32_t recno);
  Status LockFile();
  void UnlockAll();
  // How long a record lock or the append lock is tried (default one second;
  // zero: once).
  void set_lock_wait(std::chrono::milliseconds wait) { lock_wait_ = wait; }

  // ---- The file under us -------------------------------------------------------
  // Opens the file that now has the table's name again, after a write came
  // back kChanged. The same layout is taken up on the same record number
  // (the last record when that one is gone); a new layout is taken up whole,
  // in natural order, and structure_version() counts up so that screens
  // built on the old fields know to build again. When the name leads to no
  // readable table the table stays on the file it has, seen as it is now
  // (no records when it was cut), and the error says why.
  Status Reopen();
  // Counts the layouts taken up by Reopen.
  uint32_t structure_version() const { return structure_version_; }
  // Ok while the file has the header length, record length and fields the
  // table was opened with and holds every record counted; else kChanged
  // saying what is different. Reads are checked so with each new read-ahead
  // block and each block of ReadRecords, and once for every block's worth
  // of records read one by one; a pass checks once more at its end, so that
  // nothing it read can have come from another layout unseen.
  Status CheckLayout();

  // ---- Header facts ----------------------------------------------------------
  uint32_t HeaderSize() const { return header_.header_length; }
  uint32_t RecordSize() const { return header_.record_length; }
  Date LastUpdate() const { return header_.LastUpdate(); }

  // Whether each write is flushed to disk before the next step depends on it
  // (default on; a bulk writer of a new file may turn it off).
  void set_sync_writes(bool sync) { sync_writes_ = sync; }

  // Re-reads the current record and the count, so that what other
  // stations wrote is seen.
  Status Refresh();

  // ---- Controlling order (an index) -------------------------------------------
  // Installs an order (nothing: natural order) and goes top (GoTop's result).
  Status SetOrder(std::unique_ptr<RecordOrder> order);
  RecordOrder* order() const { return order_.get(); }
  // Takes the controlling order away (the table is then in natural order)
  // without moving the record pointer; for a scan in record-number order
  // that puts it back afterwards.
  std::unique_ptr<RecordOrder> ReleaseOrder();
  // Key text of the controlling index; blank when none.
  std::string IndexKey() const;

  // ---- Indexes kept beside the controlling order ----------------------------
  // Opens one more index of the table: it never moves the record pointer,
  // but every record write and append keeps it true, like the controlling
  // order, so that other programs that use it find it right. It stays open
  // until Close or DropIndexes. Writes are refused (and the record left as
  // it was) when any open index refuses the change.
  void AddIndex(std::unique_ptr<RecordOrder> index);
  const std::vector<std::unique_ptr<RecordOrder>>& kept_indexes() const { return kept_; }
  // Every open index: the controlling order first, then the kept ones.
  std::vector<RecordOrder*> OpenIndexes() const;
  // Closes the kept indexes for which `drop` is true (an index file that a
  // new one has replaced).
  void DropIndexes(const std::function<bool(const RecordOrder&)>& drop);

  // ---- RecordContext ---------------------------------------------------------------
  std::string Alias() const override { return alias_; }
  FieldType TypeOfField(int pos) const override;
  int FieldLength(int pos) const override;
  int FieldDecimals(int pos) const override;
  Value FieldValue(int pos) override { return FieldGet(pos); }

 private:
  Table();
  // Opening (table_open.cc).
  Status OpenFiles(const std::string& path, OpenMode mode, Env* env, Versions versions);
  Status OpenMemo(bool has_memo_fields);
  // The header and field layout of an open table file, checked; the file's
  // size into `size`.
  // Tables of other versions than dBase III are refused unless `versions`
  // takes them; the version into `version`.
  static Status ReadLayout(File& file, const std::string& path, Versions versions, DbfHeader& header,
                           TableVersion& version, std::vector<FieldInfo>& fields, uint64_t& size);
  // Whether the table has memos to read: memo fields, or a version byte
  // that says a memo file belongs to it.
  bool WantsMemoFile(bool has_memo_fields) const;
  // Why a table of a later version cannot be written (dBase 7; a
  // production or structural index beside it); ok when it can.
  Status ReadOnlyVersionReason() const;
  // Why the file is no longer the table opened, or no longer holds record
  // `recno` (0: no record asked for); ok when it is.
  Status CheckUnchanged(uint32_t recno);
  // kChanged naming the file and `what` another program changed.
  Status Changed(std::string_view what) const;
  // The header read now, with kChanged when its layout is not the one
  // opened; its size into `size`.
  Status ReadSameLayout(DbfHeader& header, uint64_t& size);
  // Counts `bytes` read since the last layout check; checks (CheckLayout)
  // once they make up a read-ahead block.
  Status CheckLayoutAfterReading(uint64_t bytes);
  // Whether a header and layout read now are the ones this table was opened
  // with (lengths and every field's name, type, size and offset).
  bool SameLayout(const DbfHeader& header, const std::vector<FieldInfo>& fields) const;
  Status TakeOpenMarker(bool exclusive);
  // The memo block of memo field pos of the current record (nothing for a
  // blank field), or why its memo cannot be read.
  Result<std::optional<uint32_t>> MemoBlock(int pos) const;

  // The cursor (table_cursor.cc).
  Status ReadCount();
  uint32_t EffectiveCount(uint32_t header_count, uint64_t size) const;
  void GoEnd();
  Status Load(uint32_t recno, bool sequential = false);
  Status GoEdge(bool last);
  Result<int64_t> SkipNatural(int64_t n, Reading reading);
  Result<int64_t> SkipOrdered(int64_t n);

  // Writing (table_write.cc).
  Status RefuseReadOnly() const;
  std::string TodaysStamp(DbfHeader& today) const;
  Status WriteRecordBytes(size_t offset, std::string_view bytes);
  Status WriteClearingNull(const FieldInfo& field, std::string_view bytes);
  Result<std::string> EncodeMemo(const FieldInfo& field, const Value& value);
  Status SetMark(char mark);
  Status AppendUnderHeaderLock();
  Status AppendRecord(uint32_t new_recno, std::string_view old_stamp);

  // Locking (table_locks.cc).
  LockKind Kind() const { return read_only_ ? LockKind::kRead : LockKind::kWrite; }
  Status TakeLock(uint64_t offset, uint64_t length, LockKind kind, const std::string& what);
  Status TakeLockWaiting(uint64_t offset, uint64_t length, LockKind kind, const std::string& what,
                         const std::vector<lock_scheme::Range>& also = {});
  Status TakeLocks(uint64_t offset, uint64_t length, LockKind kind, const std::string& what,
                   const std::vector<lock_scheme::Range>& also);
  // Record `recno`'s lock in the other schemes of the table's version.
  std::vector<lock_scheme::Range> VersionRecordRanges(uint32_t recno) const;
  void UnlockRecordRanges(uint32_t recno);
  Status LockHeader();
  void UnlockHeader();
  Status AfterLock();

  Env* env_ = nullptr;
  std::unique_ptr<File> file_;
  std::string path_;
  std::string alias_;
  bool read_only_ = false;
  Status read_only_reason_;
  bool sync_writes_ = true;

  DbfHeader header_;
  TableVersion table_version_ = TableVersion::kDbase3;
  Versions versions_ = Versions::kDbase3;
  std::vector<FieldInfo> fields_;
  CodePage code_page_;
  std::unique_ptr<MemoFile> memo_;
  std::string memo_path_;
  Status memo_status_;

  // Records the table holds: the header's count, or fewer when the file is
  // shorter (never more: half-appended records past the count stay unseen).
  uint32_t count_ = 0;
  uint32_t recno_ = 1;
  bool at_end_ = true;
  bool bof_ = false;
  RecordStore records_;

  std::unique_ptr<RecordOrder> order_;
  std::vector<std::unique_ptr<RecordOrder>> kept_;

  // The file opened, to tell when another program renames another one over
  // its name; nothing when the system cannot tell.
  std::optional<FileIdentity> identity_;
  uint32_t structure_version_ = 0;
  // Record bytes read since the layout was last checked.
  uint64_t unchecked_bytes_ = 0;
  std::chrono::milliseconds lock_wait_{1000};

  bool file_locked_ = false;
  std::set<uint32_t> record_locks_;
  bool open_marker_held_ = false;
  bool exclusive_ = false;
};

}  // namespace quillon
