/*
 * Holds the word list with a flag for unsaved changes: Set raises it when the list differs, and
 * Load or a successful Write lowers it.
 */
#include "config/history_file.h"

#include <utility>

#include "config/settings.h"

namespace lexara {

HistoryFile::HistoryFile(Env* env, std::string folder) : env_(env), folder_(std::move(folder)) {}

const std::vector<std::u16string>& HistoryFile::Load() {
  words_ = ReadSettings(env_, folder_).history;
  dirty_ = false;
  return words_;
}

void HistoryFile::Set(std::vector<std::u16string> words) {
  // An equal list leaves dirty_ alone, so an earlier change still waiting to be written is not
  // forgotten.
  if (words == words_) return;
  words_ = std::move(words);
  dirty_ = true;
}

Status HistoryFile::Flush(int64_t now) {
  if (!dirty_ || !pace_.Due(now)) return Status::OK();
  Status st = Write();
  if (st.ok()) pace_.Written(now);
  return st;
}

Status HistoryFile::FlushNow() { return dirty_ ? Write() : Status::OK(); }

Status HistoryFile::Write() {
  Settings settings = ReadSettings(env_, folder_);
  settings.history = words_;
  Status st = WriteSettings(env_, folder_, settings);
  if (st.ok()) dirty_ = false;
  return st;
}

}  // namespace lexara
