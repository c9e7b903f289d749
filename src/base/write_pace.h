// The pace of a file that is rewritten whenever a list of the user's
// changes: the first write at once, then at most one every `interval`
// seconds, so that a burst of changes costs one write.
#pragma once

#include <cstdint>

namespace lexara {

class WritePace {
 public:
  explicit WritePace(int64_t interval) : interval_(interval) {}

  // Whether a write at `now` (seconds) is due: none was written yet, the
  // interval has passed, or the clock went back.
  bool Due(int64_t now) const {
    return !written_ || now < last_write_ || now - last_write_ >= interval_;
  }
  // A write at `now` succeeded.
  void Written(int64_t now) {
    written_ = true;
    last_write_ = now;
  }

 private:
  int64_t interval_;
  bool written_ = false;  // last_write_ holds a time
  int64_t last_write_ = 0;
};

}  // namespace lexara
