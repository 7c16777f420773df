/*
 * Sends listing output to the screen and to a printer target, which is either a file opened by
 * SetPrinterFile or a temporary spool file that is later fed to the spooler program. WriteValues
 * formats values with StandardText and passes the bytes to WriteScreen and, re-encoded by
 * PrintableText, to WritePrinter. The first write failure is kept in write_error_ and is reported
 * when the file is closed, when printer output is switched off, or when the spool job is finished.
 * FinishSpoolJob runs the spooler on the job with posix_spawnp; on a refusal, KeepRefusedJob may
 * copy the job to a numbered file.
 */
#include "platform/console/output_switches.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quillon {
namespace {

constexpr char kFormFeed = '\f';

// Table text for a printed listing: UTF-8, with the form feed kept as the
// page break and every other control byte shown as its picture.
std::string PrintableText(std::string_view bytes, CodePage page) {
  std::string out;
  size_t start = 0;
  // Each form feed splits the text, the pieces are decoded, and the feed is put back raw between
  // them: "ab\fcd" gives decoded "ab", '\f', decoded "cd". A trailing feed leaves an empty last
  // piece, which the <= test still lets through before the npos break.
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

std::string ReadAll(std::FILE* file) {
  std::string content;
  // Reading starts from the beginning, whatever position the writer left the file at.
  std::rewind(file);
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
  return content;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

OutputSwitches::OutputSwitches(Console& console) : console_(console) {}

OutputSwitches::~OutputSwitches() {
  // No one is left to tell: a caller that cares finishes the job first.
  IgnoreStatus(FinishSpoolJob(), "finished in a destructor");
  IgnoreStatus(CloseFile(), "closed in a destructor");
}

std::string OutputSwitches::PrintFileName(std::string_view name) {
  std::string path(name);
  size_t slash = path.rfind('/');
  // Only the part after the last slash is checked for a dot, so "out.d/list" gets ".prn" but
  // "list.txt" does not; an empty base such as "dir/" is left as it is.
  std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (!base.empty() && base.find('.') == std::string_view::npos) path += ".prn";
  return path;
}

bool OutputSwitches::SpoolerFound() const {
  if (spooler_.empty() || spooler_[0].empty()) return false;
  const std::string& program = spooler_[0];
  // A name containing a slash is tested directly for execute permission. Otherwise each PATH entry
  // is tried, an empty entry standing for the current directory, and the candidate must be a
  // regular executable file.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += program;
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

Status OutputSwitches::SetPrinter(bool on) {
  // A switch to the state already set does nothing and reports no pending write error.
  if (on == printer_on_) return Status::Ok();
  if (on) {
    // With a print file open, switching on writes to that file. Only without a file is a spool job
    // started, so a missing spooler makes switching on fail.
    if (file_ == nullptr) {
      Status opened = OpenSpoolJob();
      if (!opened.ok()) return opened;
    }
    printer_on_ = true;
    return Status::Ok();
  }
  printer_on_ = false;
  // Switching off leaves a print file open for a later switch on; only pending errors, a failed
  // flush among them, are reported and cleared. Without a file, the gathered job goes to the
  // spooler now.
  if (file_ != nullptr) {
    if (std::fflush(file_) != 0 && write_error_.ok()) {
      write_error_ =
          Status::IOError("Cannot write the print file " + file_path_ + ": " + std::strerror(errno));
    }
    Status error = write_error_;
    write_error_ = Status::Ok();
    return error;
  }
  return FinishSpoolJob();
}

Status OutputSwitches::SetPrinterFile(const std::string& path) {
  // The pending spool job and any open file are both finished before the new target is chosen. A
  // failure to open the new target outranks their errors; otherwise the spool job's error comes
  // first.
  Status finished = FinishSpoolJob();
  Status closed = CloseFile();
  if (!path.empty()) {
    // "wb" truncates an existing file. The file is opened even while printer output is off, so
    // writes go to it once printing is switched on.
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      return Status::IOError("Cannot create the print file " + path + ": " + std::strerror(errno));
    }
    file_path_ = path;
  } else if (printer_on_) {
    Status opened = OpenSpoolJob();
    if (!opened.ok()) return opened;
  }
  return !finished.ok() ? finished : closed;
}

Status OutputSwitches::CloseFile() {
  if (file_ == nullptr) return Status::Ok();
  // The file and the spool job share write_error_; closing reports it and clears it, and an fclose
  // failure counts only when no earlier error is pending.
  Status status = write_error_;
  write_error_ = Status::Ok();
  if (std::fclose(file_) != 0 && status.ok()) {
    status = Status::IOError("Cannot write the print file " + file_path_ + ": " + std::strerror(errno));
  }
  file_ = nullptr;
  file_path_.clear();
  return status;
}

Status OutputSwitches::OpenSpoolJob() {
  // A job already open keeps gathering.
  if (spool_ != nullptr) return Status::Ok();
  if (!SpoolerFound()) {
    return Status::NotFound("No printer: the print spooler " +
                            (spooler_.empty() ? std::string() : spooler_[0]) + " is not installed.");
  }
  spool_ = std::tmpfile();
  if (spool_ == nullptr)
    return Status::IOError(std::string("Cannot gather the print job: ") + std::strerror(errno));
  return Status::Ok();
}

Status OutputSwitches::FinishSpoolJob() {
  if (spool_ == nullptr) return Status::Ok();
  // spool_ is cleared before the hand-off so that a later call, the destructor included, does not
  // finish the same job again.
  std::FILE* job = spool_;
  spool_ = nullptr;
  Status status = write_error_;
  write_error_ = Status::Ok();
  if (std::fflush(job) != 0 && status.ok()) {
    status = Status::IOError(std::string("Cannot gather the print job: ") + std::strerror(errno));
  }
  // After the flush, ftell gives the job's size. An empty job, or one with a write error, is
  // closed without running the spooler.
  long size = std::ftell(job);
  if (!status.ok() || size <= 0) {  // nothing printed: no empty job
    std::fclose(job);
    return status;
  }
  const Status handed = HandToSpooler(job);
  if (handed.ok()) {
    std::fclose(job);
    return handed;
  }
  // KeepRefusedJob takes over the job stream and closes it.
  return KeepRefusedJob(job, handed);
}

Status OutputSwitches::HandToSpooler(std::FILE* job) {
  // The child reads the job on standard input through the stream's descriptor, which shares the
  // file offset, so the stream is rewound first.
  std::rewind(job);
  // The spooler's standard error is caught in a temporary file so it can be quoted in the refusal;
  // if that file cannot be made, errors go to /dev/null.
  std::FILE* errors = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(job), 0);
  // The spooler's own chatter ("request id is ...") must not reach the screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errors != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, fileno(errors), 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& word : spooler_) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // The terminal back end keeps SIGTSTP blocked while it holds the screen;
  // the spooler must not inherit that.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t mask;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  sigdelset(&mask, SIGTSTP);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    if (errors != nullptr) std::fclose(errors);
    return Status::NotFound("No printer: cannot run the print spooler " + spooler_[0] + ": " +
                            std::strerror(spawned));
  }
  int wait_status = 0;
  // waitpid is retried when a signal interrupts it, so that the exit status is really read.
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  std::string complaint = errors != nullptr ? Trimmed(ReadAll(errors)) : std::string();
  if (errors != nullptr) std::fclose(errors);
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) return Status::Ok();
  // An exit status of 127 is reported like a spooler that could not be started.
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 127) {
    return Status::NotFound("No printer: cannot run the print spooler " + spooler_[0] + ".");
  }
  return Status::IOError("The print spooler refused the listing" +
                         (complaint.empty() ? std::string(".") : ": " + complaint));
}

namespace {

// `path` with "-n" before its extension (n from 2).
std::string NumberedName(const std::string& path, int n) {
  // Example: "out/list.prn" with n 3 gives "out/list-3.prn". A dot directly after the slash does
  // not count as an extension, so "out/.cfg" gives "out/.cfg-3", and "a.b/list" gives
  // "a.b/list-3".
  if (n == 1) return path;
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const size_t cut = has_extension ? dot : path.size();
  return path.substr(0, cut) + "-" + std::to_string(n) + path.substr(cut);
}

bool CopyAll(std::FILE* from, int to) {
  std::rewind(from);
  char buffer[1 << 15];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) {
    for (size_t done = 0; done < got;) {
      const ssize_t wrote = ::write(to, buffer + done, got - done);
      // A write interrupted by a signal is retried, and a short write continues from where it
      // stopped; zero or an error gives up.
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      done += static_cast<size_t>(wrote);
    }
  }
  return !std::ferror(from);
}

}  // namespace

Status OutputSwitches::KeepRefusedJob(std::FILE* job, const Status& failure) {
  std::string kept_at;
  // Up to 100 names are tried. O_EXCL makes creation fail on an existing file, and only EEXIST
  // moves on to the next number; any other failure, or a finished attempt, ends the loop.
  for (int n = 1; !keep_refused_at_.empty() && n <= 100 && kept_at.empty(); ++n) {
    const std::string name = NumberedName(keep_refused_at_, n);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    const bool copied = CopyAll(job, fd);
    // A failed copy or close removes the partial file, and the plain failure is returned.
    if (::close(fd) == 0 && copied) {
      kept_at = name;
    } else {
      ::unlink(name.c_str());
    }
    break;
  }
  std::fclose(job);
  if (kept_at.empty()) return failure;
  std::string message = failure.message();
  if (!message.empty() && message.back() != '.') message += '.';
  message += " The listing is kept in " + kept_at + ".";
  // NotFound stays NotFound; every other code becomes IOError.
  return failure.code() == Status::Code::kNotFound ? Status::NotFound(message) : Status::IOError(message);
}

std::string OutputSwitches::StandardText(const Value& value) const {
  switch (value.type) {
    case ValueType::kUndefined:
      return "NIL";
    case ValueType::kCharacter:
      return value.text;
    case ValueType::kMemo: {
      // When unreadable is set, it is shown in place of the memo text.
      if (!value.unreadable.empty()) return value.unreadable;
      // One line per record: the memo's line breaks become blanks.
      std::string text = value.text;
      for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      return text;
    }
    case ValueType::kNumeric:
      return NumberText(value);
    case ValueType::kDate:
      return value.date.Format(console_.settings().date_format);
    case ValueType::kLogical:
      return value.logical ? ".T." : ".F.";
  }
  return std::string();
}

void OutputSwitches::WriteValues(const std::vector<Value>& values, bool new_line) {
  std::string bytes;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) bytes += ' ';
    bytes += StandardText(values[i]);
  }
  if (screen_on_) WriteScreen(bytes, new_line);
  if (printer_on_) {
    // On the printer, the line break comes before the values and is always "\n".
    if (new_line) WritePrinter("\n");
    WritePrinter(PrintableText(bytes, console_.text_code_page()));
  }
}

void OutputSwitches::WritePrinter(std::string_view bytes) {
  // A print file takes precedence over a spool job; with neither, the bytes are dropped.
  std::FILE* target = file_ != nullptr ? file_ : spool_;
  if (target == nullptr || bytes.empty()) return;
  // Only the first write error is kept; later ones are ignored until that one is reported.
  if (std::fwrite(bytes.data(), 1, bytes.size(), target) != bytes.size() && write_error_.ok()) {
    write_error_ = Status::IOError((file_ != nullptr ? "Cannot write the print file " + file_path_
                                                     : std::string("Cannot gather the print job")) +
                                   ": " + std::strerror(errno));
  }
}

void OutputSwitches::WriteScreen(std::string_view bytes, bool new_line) {
  int row = console_.row(), col = console_.col();
  if (new_line) {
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
