// Error values of the core. A Status is cheap to copy on success; a failure
// carries its kind and a message that names the file concerned.
#pragma once

#include <string>
#include <utility>

namespace lexara {

class Status {
 public:
  enum class Code { kOk = 0, kNotFound, kCorruption, kIOError, kInvalidArgument };

  Status() = default;

  static Status OK() { return Status(); }
  static Status NotFound(std::string msg) { return Status(Code::kNotFound, std::move(msg)); }
  static Status Corruption(std::string msg) { return Status(Code::kCorruption, std::move(msg)); }
  static Status IOError(std::string msg) { return Status(Code::kIOError, std::move(msg)); }
  // A failure the system reported, with its own words for it ("No space
  // left on device").
  static Status FromSystem(Code code, std::string msg, std::string reason) {
    Status s(code, std::move(msg));
    s.reason_ = std::move(reason);
    return s;
  }
  static Status InvalidArgument(std::string msg) {
    return Status(Code::kInvalidArgument, std::move(msg));
  }

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  Code code() const { return code_; }
  const std::string& message() const { return msg_; }
  // The system's words for the failure; empty when it did not come from the
  // system.
  const std::string& reason() const { return reason_; }

  // "OK", or the kind followed by the message.
  std::string ToString() const;

 private:
  Status(Code code, std::string msg) : code_(code), msg_(std::move(msg)) {}

  Code code_ = Code::kOk;
  std::string msg_;
  std::string reason_;
};

}  // namespace lexara
