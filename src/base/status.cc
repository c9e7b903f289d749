/*
 * Puts a fixed prefix for the kind before the message; the system's reason() is left out and must
 * be fetched separately.
 */
#include "base/status.h"

namespace lexara {

std::string Status::ToString() const {
  switch (code_) {
    case Code::kOk:
      return "OK";
    case Code::kNotFound:
      return "not found: " + msg_;
    case Code::kCorruption:
      return "corruption: " + msg_;
    case Code::kIOError:
      return "I/O error: " + msg_;
    case Code::kInvalidArgument:
      return "invalid argument: " + msg_;
  }
  return msg_;
}

}  // namespace lexara
