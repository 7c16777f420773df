// The file under the table: another program may rewrite it with other
// fields, cut it short or rename another file over its name while we hold
// it open. Every write first checks that the file is still the table
// opened; after a refusal the table takes up what the file holds now.
#include <algorithm>
#include <string>

#include "platform/engine/dbf_field_codec.h"
#include "platform/engine/lock_scheme.h"
#include "platform/engine/memo_file.h"
#include "platform/engine/record_order.h"
#include "platform/engine/table.h"

namespace quillon {

bool Table::SameLayout(const DbfHeader& header, const std::vector<FieldInfo>& fields) const {
  return header.header_length == header_.header_length && header.record_length == header_.record_length &&
         fields == fields_;
}

Status Table::Changed(std::string_view what) const {
  return Status::Changed(path_ + " was changed by another program: " + std::string(what));
}

Status Table::ReadSameLayout(DbfHeader& header, uint64_t& size) {
  std::vector<FieldInfo> fields;
  TableVersion version = table_version_;
  if (Status read = ReadLayout(*file_, path_, versions_, header, version, fields, size); !read.ok()) {
    if (read.code() == Status::Code::kCorruption) return Changed(read.message());
    return read;
  }
  if (!SameLayout(header, fields) || version != table_version_)
    return Changed("its fields are laid out differently now");
  return Status::Ok();
}

Status Table::CheckUnchanged(uint32_t recno) {
  if (identity_) {
    Result<FileIdentity> now = env_->IdentityOf(path_);
    if (now.status().code() == Status::Code::kNotFound) return Changed("the file was removed or renamed");
    // A name the system cannot look up (kIOError) leaves the header checks.
    if (now.ok() && *now != *identity_) return Changed("another file has taken its name");
  }
  DbfHeader header;
  uint64_t size = 0;
  if (Status same = ReadSameLayout(header, size); !same.ok()) return same;
  if (recno > 0 && EffectiveCount(header.record_count, size) < recno)
    return Changed("record " + std::to_string(recno) + " is no longer in the file");
  return Status::Ok();
}

Status Table::CheckLayout() {
  unchecked_bytes_ = 0;
  if (!file_) return Status::Ok();
  DbfHeader header;
  uint64_t size = 0;
  if (Status same = ReadSameLayout(header, size); !same.ok()) return same;
  const uint32_t held = EffectiveCount(header.record_count, size);
  if (held < count_)
    return Changed("it holds " + std::to_string(held) + " records now, " + std::to_string(count_) +
                   " before");
  return Status::Ok();
}

Status Table::CheckLayoutAfterReading(uint64_t bytes) {
  unchecked_bytes_ += bytes;
  if (unchecked_bytes_ < RecordStore::kReadAheadBytes) return Status::Ok();
  return CheckLayout();
}

Status Table::Reopen() {
  if (!file_) return Status::IOError(path_ + ": the table is closed");
  auto opened = env_->Open(path_, !read_only_);
  DbfHeader header;
  std::vector<FieldInfo> fields;
  uint64_t size = 0;
  TableVersion version = table_version_;
  Status read =
      opened.ok() ? ReadLayout(**opened, path_, versions_, header, version, fields, size) : opened.status();
  if (!read.ok()) {
    // What the old file holds now: no records at all when it was cut short.
    const bool was_at_end = at_end_;
    Status now = Refresh();
    if (now.ok() && !was_at_end && at_end_) now = GoBottom();
    return WithUndo(read, now);
  }
  const bool same_layout = SameLayout(header, fields) && version == table_version_;
  UnlockAll();
  if (open_marker_held_) file_->Unlock(lock_scheme::kOpenMarkerOffset, 1);
  open_marker_held_ = false;
  records_.Attach(nullptr, header_.header_length, header_.record_length);
  file_ = std::move(*opened);
  identity_ = file_->Identity();
  header_ = header;
  if (!same_layout) {
    fields_ = std::move(fields);
    table_version_ = version;
    // Their keys were made of the old fields: kept on, they would be
    // written with keys of another layout.
    order_.reset();
    kept_.clear();
    ++structure_version_;
  }
  records_.Attach(file_.get(), header_.header_length, header_.record_length);
  if (table_version_ != TableVersion::kDbase3)
    records_.SetBlank(BlankRecordOf(fields_, header_.record_length, table_version_));
  count_ = EffectiveCount(header_.record_count, size);

  memo_.reset();
  memo_status_ = Status::Ok();
  const bool has_memo_fields = std::any_of(fields_.begin(), fields_.end(),
                                           [](const FieldInfo& f) { return f.type == FieldType::kMemo; });
  if (WantsMemoFile(has_memo_fields)) memo_status_ = OpenMemo(has_memo_fields);
  // Another station that opened the new file exclusively is told after the
  // file is taken up: the table is on it either way.
  const Status marker = TakeOpenMarker(exclusive_);

  const bool was_at_end = at_end_;
  const uint32_t recno = recno_;
  bof_ = false;
  Status moved = Status::Ok();
  if (was_at_end) {
    GoEnd();
  } else {
    moved = recno <= count_ ? Load(recno) : GoBottom();
  }
  return marker.ok() ? moved : marker;
}

}  // namespace quillon
