#include "platform/engine/record_store.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/engine/dbf_field_codec.h"

namespace quillon {
namespace {

// A read that came back short of records the count says the file holds:
// another program cut the file (or rewrote it shorter) under us.
Status RecordGone(uint32_t recno) {
  return Status::Changed("record " + std::to_string(recno) + " is no longer in the file");
}

}  // namespace

void RecordStore::Attach(File* file, uint32_t header_length, uint32_t record_length) {
  file_ = file;
  header_length_ = header_length;
  record_length_ = std::max<uint32_t>(1, record_length);
  Drop();
  LoadBlank();
}

void RecordStore::SetBlank(std::string blank) {
  blank_ = std::move(blank);
  if (current_recno_ == 0) LoadBlank();
}

void RecordStore::LoadBlank() {
  fresh_ = blank_.size() == record_length_ ? blank_ : BlankRecord(record_length_);
  current_ = fresh_;
  current_recno_ = 0;
}

std::string_view RecordStore::FromBlock(uint32_t recno) const {
  return std::string_view(block_).substr(static_cast<size_t>(recno - block_first_) * record_length_,
                                         record_length_);
}

Status RecordStore::FillBlock(uint32_t recno, uint32_t count) {
  block_count_ = 0;
  uint32_t want = static_cast<uint32_t>(std::max<size_t>(1, kReadAheadBytes / record_length_));
  want = std::min(want, count - recno + 1);
  block_.resize(static_cast<size_t>(want) * record_length_);
  Result<size_t> got = file_->ReadAt(Offset(recno), block_.data(), block_.size());
  if (!got.ok()) return got.status();
  block_first_ = recno;
  block_count_ = static_cast<uint32_t>(*got / record_length_);
  return block_count_ < want ? RecordGone(recno + block_count_) : Status::Ok();
}

void RecordStore::LoadRead(uint32_t recno, std::string_view bytes) {
  current_recno_ = recno;
  if (bytes.size() >= record_length_ && fresh_.size() == record_length_) {
    // A pass in key order comes here for every record: one plain copy.
    std::memcpy(fresh_.data(), bytes.data(), record_length_);
  } else {
    fresh_.assign(bytes.substr(0, record_length_));
    fresh_.resize(record_length_, ' ');
  }
  current_ = fresh_;
}

Status RecordStore::Load(uint32_t recno, uint32_t count, bool sequential) {
  if (file_ == nullptr || recno < 1 || recno > count) {
    LoadBlank();
    return Status::Ok();
  }
  current_recno_ = recno;
  if (sequential) {
    if (!BlockHolds(recno)) {
      Status filled = FillBlock(recno, count);
      if (filled.code() == Status::Code::kChanged) {
        Drop();
        LoadBlank();
        current_recno_ = recno;
        return filled;
      }
      // Any other failure falls back to a fresh read.
    }
    if (BlockHolds(recno)) {
      current_ = FromBlock(recno);
      return Status::Ok();
    }
  } else {
    Drop();
  }
  fresh_.assign(record_length_, ' ');
  current_ = fresh_;
  Result<size_t> got = file_->ReadAt(Offset(recno), fresh_.data(), fresh_.size());
  // A record cut short by another program reads as blanks past the cut.
  size_t have = got.ok() ? *got : 0;
  std::fill(fresh_.begin() + static_cast<std::ptrdiff_t>(have), fresh_.end(), ' ');
  if (!got.ok()) return got.status();
  return have < fresh_.size() ? RecordGone(recno) : Status::Ok();
}

void RecordStore::Stage(size_t offset, std::string_view bytes) {
  if (current_.data() != fresh_.data()) {
    // A view into the block: the block stays as the file holds it.
    fresh_.assign(current_);
    current_ = fresh_;
  }
  fresh_.replace(offset, bytes.size(), bytes);
}

Status RecordStore::Write(uint32_t recno, size_t offset, std::string_view bytes) {
  if (file_ == nullptr) return Status::IOError("the table is closed");
  Status written = file_->WriteAt(Offset(recno) + offset, bytes);
  if (!written.ok()) return written;
  // Same-size replacements: views of the current record stay valid.
  if (BlockHolds(recno)) {
    block_.replace(static_cast<size_t>(recno - block_first_) * record_length_ + offset, bytes.size(), bytes);
  }
  if (current_recno_ == recno && current_.data() == fresh_.data())
    fresh_.replace(offset, bytes.size(), bytes);
  return Status::Ok();
}

Status RecordStore::WriteFrom(uint32_t recno, std::string_view bytes) {
  if (file_ == nullptr) return Status::IOError("the table is closed");
  Drop();  // the records written may lie inside a block read before a truncation
  return file_->WriteAt(Offset(recno), bytes);
}

Result<uint32_t> RecordStore::ReadRecords(uint32_t first, uint32_t max_records, uint32_t count,
                                          std::string& bytes) {
  if (file_ == nullptr || first < 1 || first > count || max_records == 0) {
    bytes.clear();
    return 0u;
  }
  uint32_t want = std::min(max_records, count - first + 1);
  bytes.resize(static_cast<size_t>(want) * record_length_);
  Result<size_t> got = file_->ReadAt(Offset(first), bytes.data(), bytes.size());
  if (!got.ok()) return got.status();
  uint32_t whole = static_cast<uint32_t>(*got / record_length_);
  bytes.resize(static_cast<size_t>(whole) * record_length_);
  if (whole < want) return RecordGone(first + whole);
  return whole;
}

}  // namespace quillon
