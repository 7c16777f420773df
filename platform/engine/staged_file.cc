#include "platform/engine/staged_file.h"

#include <cstring>

#include "platform/engine/temporary_names.h"

namespace quillon {
namespace {

// Room beyond the buffer's limit for one more line or record, so that it
// rarely grows.
constexpr size_t kInitialBufferBytes = 4 << 10;
// Temporary names taken by others (a file of ours being written, a link
// someone planted) are skipped at most this often.
constexpr int kMostNameAttempts = 100;

}  // namespace

Result<std::unique_ptr<StagedFile>> StagedFile::Create(Env* env, const std::string& final_path) {
  RemoveDeadTemporaries(env, final_path);
  for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
    std::string temp = TemporaryName(final_path, attempt);
    Result<std::unique_ptr<File>> file = env->CreateNew(temp);
    if (file.ok())
      return std::unique_ptr<StagedFile>(new StagedFile(env, std::move(*file), temp, final_path));
    // A name in use is tried again under the next one; any other failure
    // (no such folder, no right to write there) would be the same again.
    if (!env->NameInUse(temp))
      return Status::IOError(final_path + ": cannot be created: " + FailureCause(file.status()));
  }
  return Status::IOError(final_path + ": cannot be created: no free temporary name");
}

std::unique_ptr<StagedFile> StagedFile::Streaming(Env* env, std::unique_ptr<File> stream, std::string name) {
  std::unique_ptr<StagedFile> file(new StagedFile(env, std::move(stream), std::string(), std::move(name)));
  file->streaming_ = true;
  return file;
}

StagedFile::StagedFile(Env* env, std::unique_ptr<File> file, std::string temp, std::string final_path)
    : env_(env), file_(std::move(file)), temp_(std::move(temp)), final_(std::move(final_path)) {
  // The buffer grows as bytes come (Room), so that a small file costs no
  // block of the full size, zeroed and mapped for each copy.
  buffer_.reserve(kInitialBufferBytes);
}

StagedFile::~StagedFile() {
  file_.reset();
  if (!committed_ && !streaming_)
    IgnoreStatus(env_->Remove(temp_), "what cannot be removed now goes with the next run's clean-up");
}

Status StagedFile::Append(std::string_view bytes) {
  if (!failure_.ok()) return failure_;
  if (bytes.size() >= kWriteBufferBytes) {
    // A piece as large as the buffer goes out as it is, not copied first.
    Status flushed = Flush();
    return flushed.ok() ? WriteOut(bytes) : flushed;
  }
  char* at = Room(bytes.size());
  std::memcpy(at, bytes.data(), bytes.size());
  return Advance(at + bytes.size());
}

Status StagedFile::WriteAt(uint64_t offset, std::string_view bytes) {
  Status flushed = Flush();
  if (!flushed.ok()) return flushed;
  Status written = file_->WriteAt(offset, bytes);
  return written.ok() ? written : Failed(written);
}

Status StagedFile::Flush() {
  if (!failure_.ok()) return failure_;
  if (used_ == 0) return Status::Ok();
  Status written = WriteOut(std::string_view(buffer_.data(), used_));
  if (written.ok()) used_ = 0;
  return written;
}

Status StagedFile::WriteOut(std::string_view bytes) {
  Status written = file_->WriteAt(written_, bytes);
  if (!written.ok()) return Failed(written);
  written_ += bytes.size();
  return Status::Ok();
}

Status StagedFile::Complete(bool durable) {
  Status flushed = Flush();
  if (!flushed.ok() || !durable) return flushed;
  Status synced = file_->Sync();
  return synced.ok() ? synced : Failed(synced);
}

Status StagedFile::Commit(bool durable) {
  if (!failure_.ok()) return failure_;
  if (streaming_) {
    Status flushed = Flush();
    committed_ = flushed.ok();
    return flushed;
  }
  file_.reset();
  Status renamed = env_->Rename(temp_, final_);
  if (!renamed.ok()) return Failed(renamed);
  committed_ = true;
  // The file is whole under its name by now; a folder that cannot be
  // synced only leaves the rename to the system's own schedule.
  if (durable) IgnoreStatus(env_->SyncFolderOf(final_), "the rename is done; the system syncs it later");
  return Status::Ok();
}

Result<bool> StagedFile::CommitIfFree(const std::string& name) {
  if (!failure_.ok()) return failure_;
  file_.reset();
  Result<bool> renamed = env_->RenameIfFree(temp_, name);
  if (!renamed.ok()) return Failed(renamed.status());
  if (*renamed) {
    committed_ = true;
    final_ = name;
  }
  return renamed;
}

Status StagedFile::Failed(const Status& cause) {
  if (failure_.ok()) failure_ = Status::IOError(final_ + ": cannot be written: " + FailureCause(cause));
  return failure_;
}

}  // namespace quillon
