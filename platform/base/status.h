// Status: the outcome of an operation at the storage and operating-system
// boundary. Callers turn a failed status into an alert or a console text;
// nothing below the application throws.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quillon {

class Status {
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

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  Code code_ = Code::kOk;
  std::string message_;
};

// A value or the status that explains why there is none.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}          // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {}  // NOLINT: implicit by design

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  T* operator->() { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace quillon
