// The table's structure and the values of its current record.
#include "platform/engine/table.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/lock_scheme.h"
#include "platform/engine/memo_block.h"
#include "platform/engine/memo_file.h"
#include "platform/engine/memo_formats.h"
#include "platform/engine/record_order.h"

namespace quillon {

Table::~Table() { Close(); }

void Table::Close() {
  // Locks are released while `file_` is still open, since unlocking goes through it.
  UnlockAll();
  // The open-marker byte is unlocked only when this open took it.
  if (file_ && open_marker_held_) file_->Unlock(lock_scheme::kOpenMarkerOffset, 1);
  open_marker_held_ = false;
  order_.reset();
  kept_.clear();
  memo_.reset();
  // The store is detached before the file is destroyed, as RecordStore requires, so it keeps no
  // pointer to a closed File.
  records_.Attach(nullptr, header_.header_length, header_.record_length);
  file_.reset();
  // `count_` is zeroed before GoEnd, so the position it sets is that of a table with no records.
  count_ = 0;
  GoEnd();
}

// ---- Structure ----

const FieldInfo* Table::Field(int pos) const {
  // Positions count from 1, so `pos` 1 is `fields_[0]`. 0, negatives and positions past the count
  // give null.
  if (pos < 1 || pos > FieldCount()) return nullptr;
  return &fields_[static_cast<size_t>(pos - 1)];
}

std::string Table::FieldName(int pos) const {
  const FieldInfo* f = Field(pos);
  return f ? f->name : std::string();
}

// Spaces are trimmed from both ends, then names are compared without regard to case, and the first
// match wins. Example: "  amount " finds AMOUNT.
int Table::FieldPos(std::string_view name) const {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& candidate = fields_[i].name;
    if (candidate.size() == name.size() &&
        std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        })) {
      return static_cast<int>(i + 1);
    }
  }
  return 0;
}

FieldType Table::TypeOfField(int pos) const {
  const FieldInfo* f = Field(pos);
  return f ? f->type : FieldType::kUnknown;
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
  // A field's offset already counts the deletion mark, so it indexes the record view directly. At
  // the end position these are blanks.
  return std::string(RecordView().substr(static_cast<size_t>(f->offset), static_cast<size_t>(f->length)));
}

Value Table::FieldGet(int pos) {
  const FieldInfo* f = Field(pos);
  if (!f) return Value::Undefined();
  // Decoded straight from the record's bytes: a pass reads a field per record.
  if (f->type != FieldType::kMemo) return DecodeRecordField(*f, RecordView());
  // A memo marked null reads as empty text without touching the memo file.
  if (IsNull(*f, RecordView())) return Value::Memo("");
  Result<std::string> text = MemoText(pos);
  return text.ok() ? Value::Memo(std::move(*text)) : Value::UnreadableMemo();
}

Result<std::optional<uint32_t>> Table::MemoBlock(int pos) const {
  const FieldInfo* f = Field(pos);
  if (!f || f->type != FieldType::kMemo)
    return Status::InvalidArgument("field " + std::to_string(pos) + " holds no memo");
  const std::string_view bytes =
      RecordView().substr(static_cast<size_t>(f->offset), static_cast<size_t>(f->length));
  // The field says whether its pointer is stored in binary or as text digits.
  auto block = f->binary_pointer ? ParseBinaryMemoPointer(bytes) : ParseMemoPointer(bytes);
  // A blank pointer is a valid answer even when the table has no memo file. A real pointer needs
  // the file.
  if (!block || memo_) return block;
  // Without a memo file, the reason the open could not use it comes first. Otherwise the pointer
  // leads nowhere.
  if (!memo_status_.ok()) return memo_status_;
  return Status::NotFound(path_ + ": a memo field points into a memo file the table does not have");
}

Result<std::string> Table::MemoText(int pos) {
  Result<std::optional<uint32_t>> block = MemoBlock(pos);
  if (!block.ok()) return block.status();
  if (!*block) return std::string();
  return memo_->Read(**block);
}

Status Table::MemoPieces(int pos, const std::function<Status(std::string_view)>& take) {
  Result<std::optional<uint32_t>> block = MemoBlock(pos);
  if (!block.ok()) return block.status();
  if (!*block) return Status::Ok();
  return memo_->ReadPieces(**block, take);
}

Result<uint32_t> Table::ReadRecords(uint32_t first, uint32_t max_records, std::string& bytes) {
  // Past the known count, the count is read again to see appends from other stations. If `first`
  // is still past it, the pass has ended: `bytes` is emptied and the layout is checked once more.
  if (first > count_) {
    // The end of a pass: records appended elsewhere since are seen; the
    // records passed are checked to have been the table's.
    if (Status counted = ReadCount(); !counted.ok()) return counted;
    if (first > count_) {
      bytes.clear();
      if (Status checked = CheckLayout(); !checked.ok()) return checked;
      return 0u;
    }
  }
  Result<uint32_t> got = records_.ReadRecords(first, max_records, count_, bytes);
  // The store's kChanged goes back through Changed, so the message names the table's file.
  if (got.status().code() == Status::Code::kChanged) return Changed(got.status().message());
  if (!got.ok()) return got.status();
  // Bytes read are counted so that the layout is checked again once they make up a read-ahead
  // block.
  if (Status checked = CheckLayoutAfterReading(bytes.size()); !checked.ok()) return checked;
  return *got;
}

void Table::TakeRecord(uint32_t recno, std::string_view bytes) {
  // Taking a record clears both edge flags, as a move onto a counted record does.
  at_end_ = false;
  bof_ = false;
  recno_ = recno;
  records_.LoadRead(recno, bytes);
}

// ---- Order ----

Status Table::SetOrder(std::unique_ptr<RecordOrder> order) {
  order_ = std::move(order);
  // The order is installed even when GoTop then fails; the result is GoTop's.
  return GoTop();
}

// After this, `order_` is null and the table is in natural order; the pointer stays where it was.
std::unique_ptr<RecordOrder> Table::ReleaseOrder() { return std::move(order_); }
std::string Table::IndexKey() const { return order_ ? order_->KeyText() : std::string(); }

}  // namespace quillon
