// The history of the words read, kept in "Lexara.json" of the data folder
// (member "history", newest first). The window holds the list; this writes
// it when it changed, at most every kHistoryFlushSeconds by a clock the
// caller passes, and at once on closing or after a clear. A write reads the
// file afresh and replaces only the history, so the settings that others
// wrote meanwhile stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/status.h"
#include "base/write_pace.h"

namespace lexara {

inline constexpr int64_t kHistoryFlushSeconds = 3;

class HistoryFile {
 public:
  // folder ends with '/' (or is empty for the working folder).
  HistoryFile(Env* env, std::string folder);

  // The history the file holds (empty when there is none); it is also the
  // list that a Set is compared with.
  const std::vector<std::u16string>& Load();

  // The list as the window now holds it; a list unlike the last one set or
  // loaded is due to be written.
  void Set(std::vector<std::u16string> words);
  bool dirty() const { return dirty_; }

  // Writes the list when it changed and the last write was at least
  // kHistoryFlushSeconds before now (or after now: the clock went back). A
  // failed write keeps the list dirty, to be tried at the next call.
  Status Flush(int64_t now);
  // Writes the list now when it changed.
  Status FlushNow();

 private:
  Status Write();

  Env* env_;
  std::string folder_;
  std::vector<std::u16string> words_;
  bool dirty_ = false;
  WritePace pace_{kHistoryFlushSeconds};
};

}  // namespace lexara
