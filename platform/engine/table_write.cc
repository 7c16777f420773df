// Writing the table: field values, deletion marks and appended records,
// each through to the file at once, with the header's last-update date and
// every open index kept true.
#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/index_unit.h"
#include "platform/engine/lock_scheme.h"
#include "platform/engine/memo_block.h"
#include "platform/engine/memo_file.h"
#include "platform/engine/memo_formats.h"
#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {
namespace {

constexpr char kEndOfFile = 0x1A;

}  // namespace

Status Table::RefuseReadOnly() const {
  return read_only_reason_.ok() ? Status::ReadOnly(path_ + ": the table is open read-only")
                                : read_only_reason_;
}

// The header's last-update date as of today, and the bytes to write for
// it: none when the header already says today.
std::string Table::TodaysStamp(DbfHeader& today) const {
  today = header_;
  today.SetLastUpdate(env_->Today());
  if (today.year_byte == header_.year_byte && today.month == header_.month && today.day == header_.day)
    return "";
  return EncodeUpdateStamp(today).substr(0, 3);
}

// Writes `bytes` at `offset` within the current record, the last-update
// date and every open index's change as one unit. The order keeps a crash
// from leaving more than the smallest disagreement: first each index's new
// pages (which no reader reaches yet) and the record with the date, each
// made durable, then each index's header, one small write that makes its
// new tree seen. When any write fails, every index published goes back to
// its old tree and the old bytes and date go back into the table.
Status Table::WriteRecordBytes(size_t offset, std::string_view bytes) {
  const std::string old(RecordView().substr(offset, bytes.size()));
  IndexUnit indexes(OpenIndexes());
  if (Status s = indexes.Before(*this, recno_); !s.ok()) return s;
  records_.Stage(offset, bytes);
  Status s = indexes.Prepare(*this, recno_);
  if (s.ok()) s = indexes.Write();
  if (!s.ok()) {
    records_.Stage(offset, old);
    return UnitFailure(s, Status::Ok());
  }
  DbfHeader today;
  const std::string stamp = TodaysStamp(today);
  s = records_.Write(recno_, offset, bytes);
  if (s.ok() && !stamp.empty()) s = file_->WriteAt(kUpdateStampOffset, stamp);
  if (s.ok() && sync_writes_ && !indexes.empty()) s = file_->Sync();
  if (s.ok()) s = indexes.Publish();
  if (!s.ok()) {
    Status undo = indexes.Withdraw();
    Status back = records_.Write(recno_, offset, old);
    if (back.ok() && !stamp.empty())
      back = file_->WriteAt(kUpdateStampOffset, EncodeUpdateStamp(header_).substr(0, 3));
    if (undo.ok()) undo = back;
    records_.Stage(offset, old);
    return UnitFailure(s, undo);
  }
  if (!stamp.empty()) header_ = today;
  return Status::Ok();
}

Result<std::string> Table::EncodeMemo(const FieldInfo& field, const Value& value) {
  if (!value.is_text()) {
    return Status::InvalidArgument("field " + field.name + " of type M cannot hold a value of type " +
                                   std::string(1, value.type_letter()));
  }
  // Without its memo file even clearing a memo would lose a pointer to a
  // memo that may well be there.
  if (!memo_status_.ok()) return memo_status_;
  size_t width = static_cast<size_t>(field.length);
  if (value.text.empty())
    return field.binary_pointer ? FormatBinaryMemoPointer(std::nullopt)
                                : FormatMemoPointer(std::nullopt, width);
  if (!memo_) return Status::IOError(path_ + ": the table has no memo file");
  if (Status s = LockHeader(); !s.ok()) return s;
  auto block = memo_->Append(value.text, sync_writes_);
  UnlockHeader();
  if (!block.ok()) return block.status();
  if (field.binary_pointer) return FormatBinaryMemoPointer(*block);
  std::string pointer = FormatMemoPointer(*block, width);
  if (ParseMemoPointer(pointer) != *block)
    return Status::InvalidArgument("field " + field.name + " is too narrow for memo block numbers");
  return pointer;
}

Status Table::FieldPut(int pos, const Value& value) {
  const FieldInfo* field = Field(pos);
  if (field == nullptr)
    return Status::InvalidArgument(path_ + ": there is no field number " + std::to_string(pos));
  if (at_end_ || !file_) return Status::Ok();  // the end position holds nothing to write
  if (read_only_) return RefuseReadOnly();
  if (Status s = CheckUnchanged(recno_); !s.ok()) return s;
  auto bytes = field->type == FieldType::kMemo ? EncodeMemo(*field, value) : EncodeFieldValue(*field, value);
  if (!bytes.ok()) return bytes.status();
  if (field->null_mask != 0) return WriteClearingNull(*field, *bytes);
  return WriteRecordBytes(static_cast<size_t>(field->offset), *bytes);
}

// A value written into a field that may be null makes it no longer null:
// the field and its null bit go in one write, of the record's bytes from
// the first of them to the last (the record is locked and was read fresh).
Status Table::WriteClearingNull(const FieldInfo& field, std::string_view bytes) {
  std::string record(RecordView());
  const auto offset = static_cast<size_t>(field.offset);
  const auto flag = static_cast<size_t>(field.null_byte);
  if (offset + bytes.size() > record.size() || flag >= record.size())
    return Status::Corruption(path_ + ": field " + field.name + " lies beyond its record");
  record.replace(offset, bytes.size(), bytes);
  record[flag] = static_cast<char>(record[flag] & ~field.null_mask);
  const size_t first = std::min(offset, flag);
  const size_t last = std::max(offset + bytes.size(), flag + 1);
  return WriteRecordBytes(first, std::string_view(record).substr(first, last - first));
}

Status Table::SetMark(char mark) {
  if (at_end_ || !file_) return Status::Ok();
  if (read_only_) return RefuseReadOnly();
  if (RecordView()[0] == mark) return Status::Ok();
  if (Status s = CheckUnchanged(recno_); !s.ok()) return s;
  // The mark is no part of a key, but a FOR condition may read it.
  return WriteRecordBytes(0, std::string(1, mark));
}

bool Table::Deleted() { return !at_end_ && RecordView()[0] == kDeletedMark; }
Status Table::Delete() { return SetMark(kDeletedMark); }
Status Table::Recall() { return SetMark(kActiveMark); }

// ---- Append ----

Status Table::AppendBlank() {
  if (!file_) return Status::IOError(path_ + ": the table is closed");
  if (read_only_) return RefuseReadOnly();
  if (Status s = LockHeader(); !s.ok()) return s;
  Status s = AppendUnderHeaderLock();
  UnlockHeader();
  return s;
}

// Under the append lock the header's count is the truth: records appended
// elsewhere since we last looked count too.
Status Table::AppendUnderHeaderLock() {
  if (Status s = CheckUnchanged(0); !s.ok()) return s;
  char bytes[8];
  auto got = file_->ReadAt(0, bytes, sizeof bytes);
  auto size = file_->Size();
  if (!got.ok()) return got.status();
  if (!size.ok()) return size.status();
  if (*got != sizeof bytes) return Status::Corruption(path_ + ": header cut short");
  const std::string_view head(bytes, sizeof bytes);
  uint32_t header_count = ReadU32(head, DbfHeader::kCountOffset);
  uint32_t held = EffectiveCount(UINT32_MAX, *size);
  // Records the header does not count may be another program's: the new
  // record would overwrite the first of them. What follows an end marker
  // is no record (a failed append of ours leaves its blank record there).
  if (held > header_count) {
    char first = kEndOfFile;
    auto got_first = file_->ReadAt(records_.Offset(header_count + 1), &first, 1);
    if (!got_first.ok()) return got_first.status();
    if (first == kEndOfFile) held = header_count;
  }
  if (held != header_count) {
    return Status::Corruption(path_ + ": record count " + std::to_string(header_count) +
                              " but the file holds " + std::to_string(held) +
                              " records; nothing is appended to a damaged table");
  }
  uint32_t new_recno = header_count + 1;
  uint64_t new_end = records_.Offset(new_recno) + header_.record_length + 1;
  if (new_recno > lock_scheme::kMaxRecordNumber || new_end > lock_scheme::kMaxTableBytes) {
    return Status::IOError(path_ + ": the table is full (tables stay below 1,000,000,000 bytes)");
  }
  bool locked_here = false;
  if (!file_locked_ && !record_locks_.count(new_recno)) {
    if (Status s =
            TakeLockWaiting(lock_scheme::RecordOffset(new_recno), 1, LockKind::kWrite, "the new record");
        !s.ok())
      return s;
    locked_here = true;
  }
  Status appended = AppendRecord(new_recno, head.substr(kUpdateStampOffset, 7));
  if (locked_here) {
    if (!at_end_) {  // the new record is current: the append went through
      record_locks_.insert(new_recno);
    } else {
      file_->Unlock(lock_scheme::RecordOffset(new_recno), 1);
    }
  }
  return appended;
}

// Writes record `new_recno` (blank), then the header's count and date, and
// its entry into every open index, as one unit (see WriteRecordBytes). On a
// failed write every index published goes back to its old tree, the header
// keeps its old stamp (`old_stamp`) and the end mark goes back where it was
// (the file ended at the last record: the append checked that), so that
// every reader sees the table as before.
Status Table::AppendRecord(uint32_t new_recno, std::string_view old_stamp) {
  count_ = new_recno - 1;
  GoEnd();
  IndexUnit indexes(OpenIndexes());
  if (Status s = indexes.Before(*this, new_recno); !s.ok()) return s;
  // The indexes see the new record, blank, current and counted.
  count_ = new_recno;
  at_end_ = false;
  Status s = indexes.Prepare(*this, new_recno);
  if (s.ok()) s = indexes.Write();
  if (!s.ok()) {
    count_ = new_recno - 1;
    GoEnd();
    return UnitFailure(s, Status::Ok());
  }
  std::string blank = table_version_ == TableVersion::kDbase3
                          ? BlankRecord(header_.record_length)
                          : BlankRecordOf(fields_, header_.record_length, table_version_);
  s = records_.WriteFrom(new_recno, blank + kEndOfFile);
  if (s.ok() && sync_writes_) s = file_->Sync();
  DbfHeader updated = header_;
  updated.record_count = new_recno;
  updated.SetLastUpdate(env_->Today());
  bool header_written = false;
  if (s.ok()) {
    header_written = true;
    s = file_->WriteAt(kUpdateStampOffset, EncodeUpdateStamp(updated));
  }
  if (s.ok() && sync_writes_) s = file_->Sync();
  if (s.ok()) s = indexes.Publish();
  if (!s.ok()) {
    Status undo = indexes.Withdraw();
    Status back = header_written ? file_->WriteAt(kUpdateStampOffset, old_stamp) : Status::Ok();
    Status end_mark = records_.WriteFrom(new_recno, std::string(1, kEndOfFile));
    if (undo.ok()) undo = back.ok() ? end_mark : back;
    count_ = new_recno - 1;
    GoEnd();
    return UnitFailure(s, undo);
  }
  header_ = updated;
  bof_ = false;
  // The record is appended; one that cannot be read back shows as blanks.
  IgnoreStatus(Load(new_recno), "the append is done; the next read says why");
  return Status::Ok();
}

}  // namespace quillon
