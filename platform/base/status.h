// Status: the outcome of an operation at the storage and operating-system
// boundary. Callers turn a failed status into an alert or a console text;
// nothing below the application throws.
//
// Both Status and Result must be looked at: the compiler refuses a call
// whose outcome is dropped. Where an outcome truly does not matter, say why
// with IgnoreStatus(outcome, "why").
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

class [[nodiscard]] Status {
 public:
  enum class Code {
    kOk,
    kNotFound,         // a file or name that does not exist
    kCorruption,       // a damaged file; the message names the file and the fault
    kIOError,          // the operating system refused (disk full, file gone, ...)
    kInvalidArgument,  // a wrong expression, name or value
    kReadOnly,         // the table or file cannot be written by this user
    kLocked,           // another station holds a conflicting lock
    kChanged,          // another program changed the file's structure, cut it or replaced it
  };

  Status() = default;
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  static Status Ok() { return Status(); }
  static Status NotFound(std::string message) { return Status(Code::kNotFound, std::move(message)); }
  static Status Corruption(std::string message) { return Status(Code::kCorruption, std::move(message)); }
  static Status IOError(std::string message) { return Status(Code::kIOError, std::move(message)); }
  static Status InvalidArgument(std::string message) {
    return Status(Code::kInvalidArgument, std::move(message));
  }
  static Status ReadOnly(std::string message) { return Status(Code::kReadOnly, std::move(message)); }
  static Status Locked(std::string message) { return Status(Code::kLocked, std::move(message)); }
  static Status Changed(std::string message) { return Status(Code::kChanged, std::move(message)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  // Plain English, fit for an alert box; empty when ok.
  const std::string& message() const { return message_; }
  // The file that failed, when the layer that saw the failure said which
  // (an index of a table written as one unit with it); empty otherwise.
  const std::string& file() const { return file_; }

  // The same failure, told to be about the file at `path`.
  Status AboutFile(std::string path) const {
    Status about = *this;
    if (!about.ok()) about.file_ = std::move(path);
    return about;
  }
  // The same failure (its kind and its file) told with `message`.
  Status Retold(std::string message) const {
    Status retold = *this;
    if (!retold.ok()) retold.message_ = std::move(message);
    return retold;
  }

 private:
  Code code_ = Code::kOk;
  std::string message_;
  std::string file_;
};

// A value or the status that explains why there is none. Reaching for the
// value of a failed result is a fault of the caller: it stops the program
// with the status's message in every build, rather than read what is not
// there.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}          // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {}  // NOLINT: implicit by design

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  T& value() { return (Check(), *value_); }
  const T& value() const { return (Check(), *value_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  void Check() const {
    if (value_) return;
    std::fprintf(stderr, "quillon: the value of a failed result was used: %s\n", status_.message().c_str());
    std::abort();
  }

  std::optional<T> value_;
  Status status_;
};

// `failure` as it is when putting things back after it (`undo`) went well;
// else with the undo's failure added, so that the caller is not told the
// old state is back when it is not.
inline Status WithUndo(const Status& failure, const Status& undo) {
  if (undo.ok()) return failure;
  return failure.Retold(failure.message() + "; putting back what was there failed too: " + undo.message());
}

// Drops an outcome on purpose; `why` tells the reader why it cannot matter
// (a clean-up after a failure already reported, a best-effort refresh).
inline void IgnoreStatus(const Status&, std::string_view /*why*/) {}
template <typename T>
void IgnoreStatus(const Result<T>&, std::string_view /*why*/) {}

}  // namespace quillon
