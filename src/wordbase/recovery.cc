// The recovery of unsaved lines: lines that edits appended to the entry file
// behind the saved offset index, found when the dictionary is opened again
// after the program stopped without a save.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "wordbase/word_string.h"

namespace lexara {
namespace {

constexpr size_t kSaveWindow = 1 << 20;

}  // namespace

bool CWordString::EntryFileIsNewer() {
  // Appends come after the offset index was written; an offset index written
  // after the entry file (or in the same instant, as far as the file system
  // tells) was not left by an open or a save before them.
  FileStamp dic, dat;
  if (env_->Stamp(EntryFilePath(), &dic).ok() && env_->Stamp(IndexFilePath(), &dat).ok())
    return dic.mtime_ns > dat.mtime_ns;
  int64_t dic_s = 0, dat_s = 0;
  return env_->ModTime(EntryFilePath(), &dic_s).ok() &&
         env_->ModTime(IndexFilePath(), &dat_s).ok() && dic_s > dat_s;
}

bool CWordString::HasAppendedLines(const std::vector<uint64_t>& saved,
                                   const std::vector<uint64_t>& records, size_t* first,
                                   bool* appended) {
  *appended = false;
  if (saved.empty() || records.empty()) return true;
  const size_t k = saved.size() - 1;  // lines of the saved file
  const uint64_t end = saved[k];
  if (records.size() - 1 <= k) return true;  // nothing behind the saved lines
  if (!std::equal(saved.begin(), saved.begin() + static_cast<ptrdiff_t>(k), records.begin()))
    return true;
  *first = k;
  if (records[k] == end) {
    *appended = true;
    return true;
  }
  // The saved file's last line had no line feed: the first append ended it
  // with CR LF before its own line.
  if (k == 0 || records[k] != end + 4 || end < 2) return true;
  std::unique_ptr<File> dic;
  unsigned char b[6];
  size_t got = 0;
  if (!env_->Open(EntryFilePath(), OpenMode::kRead, &dic).ok() ||
      !dic->ReadAt(end - 2, b, 6, &got).ok())
    return false;
  *appended = got == 6 && !(b[0] == '\n' && b[1] == 0) && std::memcmp(b + 2, "\r\0\n\0", 4) == 0;
  return true;
}

bool CWordString::RecoverAppendedLines(const std::vector<uint64_t>& records, size_t first) {
  // The lines before `first` are the saved dictionary, the ones from there
  // on were appended by edits that were never saved. An appended line is
  // the newest text of its headword: it replaces the saved line of that
  // headword and any line appended before it. Where the saved part holds a
  // headword more than once, which one was edited cannot be told, and every
  // line stays. Lines without a headword (a note) and a last line without
  // its line feed (an append cut short) replace nothing: they stay beside
  // what they would have replaced, for the user to see and mend. Deletions
  // are not in the files and are lost.
  const size_t n = records.size() - 1;
  std::u16string heads;
  std::vector<std::pair<size_t, size_t>> spans(n);
  size_t cut_short = n;
  {
    EntryReader reader(*this);
    reader.SetWindow(kSaveWindow);
    if (!reader.OpenEntries()) return false;
    if (n > first && !reader.StartsLine(records[n])) cut_short = n - 1;
    std::u16string line;
    for (size_t k = 0; k < n; ++k) {
      reader.LineAtOffset(records[k], &line);
      std::u16string_view head = HeadwordOf(line);
      spans[k] = {heads.size(), head.size()};
      heads.append(head);
    }
    // Sorted by headwords that could not be read, lines would stand out of
    // order and the save would write them where no search finds them.
    if (reader.failed()) return false;
  }
  auto head = [&](size_t k) {
    return std::u16string_view(heads).substr(spans[k].first, spans[k].second);
  };
  std::unordered_map<std::u16string_view, size_t> newest;
  for (size_t k = first; k < n; ++k)
    if (!head(k).empty() && k != cut_short) newest[head(k)] = k;
  std::unordered_map<std::u16string_view, size_t> saved_count;
  for (size_t k = 0; k < first; ++k)
    if (newest.contains(head(k))) ++saved_count[head(k)];
  std::vector<size_t> kept;
  kept.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    if (head(k).empty() || k == cut_short) {
      kept.push_back(k);
      continue;
    }
    auto it = newest.find(head(k));
    if (it == newest.end()) {
      kept.push_back(k);
    } else if (k < first ? saved_count[head(k)] > 1 : it->second == k) {
      kept.push_back(k);
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return head(a) < head(b); });
  std::vector<uint64_t> sorted;
  sorted.reserve(kept.size());
  for (size_t k : kept) sorted.push_back(records[k]);
  StoreWorkingIndex(std::move(sorted));
  if (!WriteWorkingIndex()) {
    DropWorkingIndex();
    prompts_->ShowMessage(u"Problem with creating cache file");
    return false;
  }
  // Saved at once. Should the save fail, the recovered entries stay in the
  // working index to be saved later, and the old offset index stays on disk,
  // so that another open recovers them again.
  m_bModified = true;
  m_nSavedDicLength = GetEntryFileLength();
  if (!read_only_) SaveChanges();
  return true;
}

}  // namespace lexara
