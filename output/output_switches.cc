/*
 * Routes the listing stream to the screen and to one printer target: a staged print file, or a
 * staged job file for the spooler. SetPrinterFile and SetPrinter choose and open the target.
 * WriteValues, WritePrinted and printer_target feed it. Switching printer output off completes the
 * target: a print file is committed at once, while a job is only marked finished and waits for
 * PrintJob. The first failed append is held in write_error_, silences later printer writes, and is
 * returned by the call that finishes the file or the job.
 */
#include "output/output_switches.h"

#include <cstdlib>

#include "platform/engine/file_names.h"

namespace quillon {
namespace {

constexpr char kFormFeed = '\f';

// Table text for a printed listing: UTF-8, with the form feed kept as the
// page break and every other control byte shown as its picture.
std::string PrintableText(std::string_view bytes, CodePage page) {
  // Each piece between form feeds is decoded on its own and the raw form feed is put back, because
  // decoding would turn it into a picture too; "ab\fcd" gives the decoded "ab", a form feed, then
  // the decoded "cd".
  std::string out;
  size_t start = 0;
  // The <= lets a form feed at the very end be followed by one empty piece, and an empty input
  // passes once with an empty piece.
  while (start <= bytes.size()) {
    size_t feed = bytes.find(kFormFeed, start);
    std::string_view piece = bytes.substr(start, feed == std::string_view::npos ? feed : feed - start);
    out += DecodeToUtf8(piece, page);
    if (feed == std::string_view::npos) break;
    out += kFormFeed;
    start = feed + 1;
  }
  return out;
}

// `path` with "-n" before its extension (n from 2).
std::string NumberedName(const std::string& path, int n) {
  // Number 1 is the plain name, so the first try in KeepRefusedJob uses the path unchanged; later
  // numbers go in front of whatever ExtensionOf returns.
  if (n == 1) return path;
  const std::string extension = ExtensionOf(path);
  return path.substr(0, path.size() - extension.size()) + "-" + std::to_string(n) + extension;
}

// The system's folder for temporary files.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is taken; an unset, empty or relative one falls back to /tmp.
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

}  // namespace

OutputSwitches::OutputSwitches(Console& console, Env* env) : console_(console), env_(env) {}

// The staged files go with their temporary names.
OutputSwitches::~OutputSwitches() = default;

std::string OutputSwitches::PrintFileName(std::string_view name) {
  std::string path(name);
  // Only the part after the last slash is looked at, so "old.d/sales" becomes "old.d/sales.prn",
  // while "sales.txt" and a path ending in a slash stay as given.
  size_t slash = path.rfind('/');
  std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (!base.empty() && base.find('.') == std::string_view::npos) path += ".prn";
  return path;
}

Status OutputSwitches::SetPrinter(bool on) {
  // Setting the state it already has does nothing, so a repeated call neither starts a second job
  // nor finishes the file twice.
  if (on == printer_on_) return Status::Ok();
  if (on) {
    // With a print file open, the printer device is not used, so no spooler is needed.
    if (file_ == nullptr) {
      Status started = StartJob();
      if (!started.ok()) return started;
    }
    printer_on_ = true;
    return Status::Ok();
  }
  // Switching off finishes a print file at once. For a job, a held write error wins over
  // completing it, a failed job is dropped, and a completed one is marked finished so that
  // WritePrinter stops appending and PrintJob may hand it over.
  printer_on_ = false;
  if (file_ != nullptr) return FinishFile();
  if (job_ == nullptr || job_finished_) return Status::Ok();
  Status status = write_error_;
  write_error_ = Status::Ok();
  if (status.ok()) status = job_->Complete(false);
  if (!status.ok()) {
    job_.reset();
    return status;
  }
  job_finished_ = true;
  return Status::Ok();
}

Status OutputSwitches::SetPrinterFile(const std::string& path) {
  // The old file is finished first and its status is returned last, unless creating the new file
  // fails, in which case that status is returned instead.
  Status finished = FinishFile();
  job_.reset();  // a job not handed to the spooler is dropped
  if (!path.empty()) {
    Result<std::unique_ptr<StagedFile>> created = StagedFile::Create(env_, path);
    if (!created.ok()) return created.status();
    file_ = std::move(*created);
    file_path_ = path;
  } else if (printer_on_) {
    Status started = StartJob();
    if (!started.ok()) return started;
  }
  return finished;
}

Status OutputSwitches::FinishFile() {
  if (file_ == nullptr) return Status::Ok();
  Status status = write_error_;
  write_error_ = Status::Ok();
  // Not forced to disk, like the other files the program writes whole:
  // the rename alone keeps a failure from showing half a listing.
  if (status.ok()) status = file_->Complete(false);
  if (status.ok()) status = file_->Commit(false);
  // The file is released and the path cleared whatever the outcome, so a failed print file is
  // never finished twice.
  file_.reset();
  file_path_.clear();
  return status;
}

Status OutputSwitches::StartJob() {
  // An unfinished job is reused, so switching on again keeps appending to the same job file.
  if (job_ != nullptr && !job_finished_) return Status::Ok();
  if (spooler_.empty() || !env_->ProgramInstalled(spooler_[0])) {
    return Status::NotFound("No printer: the print spooler " +
                            (spooler_.empty() ? std::string() : spooler_[0]) + " is not installed.");
  }
  job_finished_ = false;
  Result<std::unique_ptr<StagedFile>> created = StagedFile::Create(env_, keep_refused_at_);
  // A folder that cannot be written does not stop printing; only a refused
  // job then cannot be kept.
  if (!created.ok())
    created = StagedFile::Create(env_, TemporaryFolder() + "/" + FileNameOf(keep_refused_at_));
  if (!created.ok()) {
    return Status::IOError("Cannot gather the print job: " + FailureCause(created.status()));
  }
  job_ = std::move(*created);
  return Status::Ok();
}

Status OutputSwitches::PrintJob(const SpoolerWait& wait) {
  // Only a job that SetPrinter(false) completed is handed over; otherwise this returns Ok and
  // leaves the job alone.
  if (job_ == nullptr || !job_finished_) return Status::Ok();
  Result<uint64_t> size = job_->file().Size();
  // A size that cannot be read does not count as empty, so the job still goes to the spooler.
  if (size.ok() && *size == 0) {  // nothing printed: no empty job
    job_.reset();
    return Status::Ok();
  }
  Status handed = RunSpooler(env_, spooler_, job_->temporary_path(), wait);
  if (handed.ok()) {
    job_.reset();
    return handed;
  }
  return KeepRefusedJob(handed);
}

Status OutputSwitches::KeepRefusedJob(const Status& failure) {
  // job_ is emptied first, so no job remains after this call whichever way it ends.
  std::unique_ptr<StagedFile> job = std::move(job_);
  std::string kept_at;
  // Names are tried in turn until CommitIfFree reports one free: the plain name, then "-2", "-3"
  // and so on. An error from CommitIfFree returns the spooler's failure with no kept name.
  for (int n = 1; kept_at.empty(); ++n) {
    const std::string name = NumberedName(keep_refused_at_, n);
    Result<bool> renamed = job->CommitIfFree(name);
    if (!renamed.ok()) return failure;
    if (*renamed) kept_at = name;
  }
  std::string message = failure.message();
  // A full stop is added when missing before the kept name is told; a kNotFound failure stays
  // kNotFound, and any other becomes kIOError.
  if (!message.empty() && message.back() != '.') message += '.';
  message += " The listing is kept in " + kept_at + ".";
  return failure.code() == Status::Code::kNotFound ? Status::NotFound(message) : Status::IOError(message);
}

std::string OutputSwitches::StandardText(const Value& value) const {
  switch (value.type) {
    case ValueType::kUndefined:
      return "NIL";
    case ValueType::kCharacter:
      return value.text;
    case ValueType::kMemo: {
      // Stored text, when the value has it, is used as it stands in place of the memo text.
      if (!value.stored_text.empty()) return value.stored_text;
      // One line per record: the memo's line breaks become blanks.
      std::string text = value.text;
      for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      return text;
    }
    case ValueType::kNumeric:
      return ShownNumberText(value);
    case ValueType::kDate:
      return value.date.Format(console_.settings().date_format);
    case ValueType::kLogical:
      return value.logical ? ".T." : ".F.";
  }
  // A type outside these cases gives empty text.
  return std::string();
}

void OutputSwitches::WriteValues(const std::vector<Value>& values, bool new_line) {
  std::string bytes;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) bytes += ' ';
    bytes += StandardText(values[i]);
  }
  // The screen gets the bytes in the text code page and the printer gets their printed form; the
  // printer's line break is a separate "\n" written ahead of the text.
  if (screen_on_) WriteScreen(bytes, new_line);
  if (printer_on_) {
    if (new_line) WritePrinter("\n");
    WritePrinter(PrintableText(bytes, console_.text_code_page()));
  }
}

void OutputSwitches::WritePrinted(std::string_view printed, bool new_line) {
  if (!printer_on_) return;
  if (new_line) WritePrinter("\n");
  WritePrinter(printed);
}

std::string OutputSwitches::PrintedText(std::string_view bytes) const {
  return PrintableText(bytes, console_.text_code_page());
}

StagedFile* OutputSwitches::printer_target() {
  // Returns null after a write error, so a direct writer stops as WritePrinter does. A print file
  // wins over the job, and a finished job takes no more text.
  if (!printer_on_ || !write_error_.ok()) return nullptr;
  return file_ != nullptr ? file_.get() : job_finished_ ? nullptr : job_.get();
}

void OutputSwitches::WritePrinter(std::string_view bytes) {
  // Unlike printer_target, this does not look at printer_on_, so callers check it first; once
  // write_error_ is set, every later append is skipped.
  StagedFile* target = file_ != nullptr ? file_.get() : job_finished_ ? nullptr : job_.get();
  if (target == nullptr || bytes.empty() || !write_error_.ok()) return;
  Status written = target->Append(bytes);
  if (!written.ok()) {
    // Only the first failure is kept. A job's failure is reworded as a failure to gather the print
    // job, while a print file's failure passes unchanged.
    write_error_ =
        file_ != nullptr ? written : Status::IOError("Cannot gather the print job: " + FailureCause(written));
  }
}

void OutputSwitches::WriteScreen(std::string_view bytes, bool new_line) {
  int row = console_.row(), col = console_.col();
  if (new_line) {
    // A new line starts at column 0 of the next row; without one, the bytes go at the cursor.
    row += 1, col = 0;
    if (row > console_.MaxRow()) {
      // Scroll the screen up by a row, as a console does.
      ScreenImage below = console_.Save(1, 0, console_.MaxRow(), console_.MaxCol());
      below.top = 0;
      console_.DispBegin();
      console_.Restore(below);
      console_.Clear(console_.MaxRow(), 0, console_.MaxRow(), console_.MaxCol());
      console_.DispEnd();
      row = console_.MaxRow();
    }
  }
  console_.WriteBytes(row, col, bytes);
}

}  // namespace quillon
