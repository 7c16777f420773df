// Table: one open dBase III table (.dbf, with its .dbt memo file) shared
// with other programs through the traditional byte-range lock scheme.
//
// The current record is read from the file when it becomes current; writes
// go through to the file at once. Records count from 1; the end position is
// record count + 1 and has blank fields. Deleted records stay visible.
//
// Failures that another station or the user can cause come back as results
// (a Status or false); nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/base/date.h"
#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/engine/env.h"
#include "platform/engine/field_info.h"
#include "platform/engine/record_context.h"

namespace quillon {

class RecordOrder;  // a controlling index order; see record_order.h

enum class OpenMode {
  kShared,     // the default: other programs may use the table at the same time
  kExclusive,  // no other open of this engine may use it (other programs cannot tell)
  kReadOnly,   // never written; locks are read locks
};

// Why the last lock, append or write did not happen.
enum class Refusal {
  kNone,
  kLockedElsewhere,  // another station holds a conflicting lock
  kReadOnly,         // the file cannot be written by this user
  kIOError,          // the operating system refused the write (message in last_status())
};

// A get-and-set operation on one field of the current record: called with
// nothing it reads the field; called with a value it writes it and returns
// it. Writing outside a record (end position) does nothing.
using FieldBlock = std::function<Value(const std::optional<Value>&)>;

class Table : public RecordContext {
 public:
  // Driver name of this engine; the only one it has.
  static constexpr std::string_view kDriver = "DbfNtx";

  // Opens a table. A file this user may not write is opened read-only even
  // in shared mode. Errors name the file and what is wrong with it.
  static Result<std::unique_ptr<Table>> Open(const std::string& path, OpenMode mode = OpenMode::kShared);
  // The same through another operating-system layer (tests inject faults).
  static Result<std::unique_ptr<Table>> Open(const std::string& path, OpenMode mode, Env* env);
  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Releases all locks and closes the files (also done by the destructor).
  void Close();

  const std::string& path() const;
  bool read_only() const;
  // Why the table is read-only (names the file and the cause); ok when not.
  const Status& read_only_reason() const;
  // The memo file, empty when the table has none.
  const std::string& memo_path() const;
  // The version byte (0x03, or 0x83 with a memo file).
  uint8_t version() const;
  // Code page of the table's text: the .cpg file, else the language driver
  // byte, else 437.
  CodePage code_page() const;

  // ---- Structure --------------------------------------------------------
  int FieldCount() const;
  // Empty text when pos is out of range.
  std::string FieldName(int pos) const;
  // 0 when there is no such field (any case; an empty name gives 0).
  int FieldPos(std::string_view name) const override;
  // Nothing when pos is out of range.
  const FieldInfo* Field(int pos) const;
  const std::vector<FieldInfo>& Structure() const;

  // ---- Values of the current record -------------------------------------
  // Typed value of field pos: character at full width, numeric with the
  // field's width and decimals, date (empty date when blank), logical, memo
  // text from the .dbt. Undefined when pos is out of range.
  Value FieldGet(int pos);
  // Writes a value into field pos of the current record, through to the file,
  // and sets the header's last-update date. Keeps the controlling index
  // true. A memo value appends a new memo block (an empty one clears the
  // field). At the end position nothing is written. Fails with
  // kInvalidArgument for a value of the wrong type or a field of a foreign
  // type, kReadOnly on a read-only table, kIOError when the system refused
  // the write (the field then keeps its old value).
  Status FieldPut(int pos, const Value& value);
  // The raw bytes of field pos of the current record.
  std::string FieldBytes(int pos);
  // The raw bytes of the current record: the deletion mark, then each field
  // at its offset (blanks at the end position). Valid until the record
  // pointer moves or the record is written.
  std::string_view RecordView() const;
  // For passes over the whole table in record-number order, such as copy
  // out: the raw bytes of up to `max_records` records from record `first`
  // on, into `bytes`, without moving the record pointer. Gives the number of
  // whole records read: fewer at the end of the table, 0 past it (records
  // appended elsewhere meanwhile are seen).
  Result<uint32_t> ReadRecords(uint32_t first, uint32_t max_records, std::string& bytes);
  FieldBlock MakeFieldBlock(std::string_view name);

  // ---- Position -----------------------------------------------------------
  // The record count, re-read from the header where records appended
  // elsewhere matter (go bottom, going past the known end, append, lock).
  uint32_t RecCount() override;
  uint32_t RecNo() const override;
  // Outside 1..count: the end position.
  void GoTo(uint32_t recno);
  // Moves n records in the controlling order (negative: back), stopping at
  // the first record and at the end position. Returns the count moved.
  int64_t Skip(int64_t n = 1);
  void GoTop();
  void GoBottom();
  bool Eof() const;  // at the end position
  bool Bof() const;  // the last skip tried to go before the first record

  // ---- Deletion marks -------------------------------------------------------
  bool Deleted() override;
  Status Delete();
  Status Recall();

  // ---- Append --------------------------------------------------------------
  // Appends a blank record under the append lock and makes it current; the
  // new record stays locked until UnlockAll.
  Status AppendBlank();
  // True when the last append failed because another station's lock prevented it.
  bool NetErr() const;

  // ---- Locks ---------------------------------------------------------------
  // True when granted, false while another station holds a conflicting lock
  // (see last_refusal). Locks add up: a record lock keeps the others, and a
  // file lock takes in the record locks held. A granted lock re-reads the
  // count and the current record. At the end position LockRecord() locks
  // the next record number.
  bool LockRecord();  // the current record
  bool LockRecord(uint32_t recno);
  bool LockFile();
  void UnlockAll();
  // Why the last lock, append or write was refused.
  Refusal last_refusal() const;
  const Status& last_status() const;

  // ---- Header facts ----------------------------------------------------------
  uint32_t HeaderSize() const;
  uint32_t RecordSize() const;
  Date LastUpdate() const;

  // Whether each write is flushed to disk before the next step depends on it
  // (default on; a bulk writer of a new file may turn it off).
  void set_sync_writes(bool sync);

  // Drops every read-ahead buffer and re-reads the current record and the
  // count, so that what other stations wrote is seen.
  void Refresh();

  // ---- Controlling order (an index) -------------------------------------------
  // Installs an order (nothing: natural order) and goes top.
  void SetOrder(std::unique_ptr<RecordOrder> order);
  RecordOrder* order() const;
  // Takes the controlling order away (the table is then in natural order)
  // without moving the record pointer; for a scan in record-number order
  // that puts it back afterwards.
  std::unique_ptr<RecordOrder> ReleaseOrder();
  // Key text of the controlling index; blank when none.
  std::string IndexKey() const;

  // ---- RecordContext ---------------------------------------------------------------
  std::string Alias() const override;
  char FieldType(int pos) const override;
  int FieldLength(int pos) const override;
  int FieldDecimals(int pos) const override;
  Value FieldValue(int pos) override { return FieldGet(pos); }

 private:
  struct Impl;
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
