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
// The edit log (see editing.cc and doc/wordbase-format.md).
constexpr uint64_t kLogHeaderSize = 48;
constexpr uint64_t kInsertBit = uint64_t{1} << 63;

// The edit log's hash: the steps of FNV-1a 64 from the start value
// 1469598103934665603, which is not the usual offset basis
// 14695981039346656037 (a digit short of it). Every log on disk depends on
// it; doc/wordbase-format.md gives it as the format's own.
constexpr uint64_t kLogHashStart = 1469598103934665603ULL;

uint64_t Fnv(const char* p, size_t n) {
  uint64_t h = kLogHashStart;
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 1099511628211ULL;
  }
  return h;
}

uint64_t Get64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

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

bool CWordString::ReplayEditLog(const std::vector<uint64_t>& saved,
                                const std::vector<uint64_t>& records, size_t first,
                                size_t cut_short, const std::vector<size_t>& base_order,
                                uint64_t* damaged_after) {
  *damaged_after = kNoPosition;
  // Read a record at a time: the log's size is checked against what its
  // records may hold, never trusted for an allocation.
  std::unique_ptr<File> log;
  uint64_t log_size = 0;
  char header[kLogHeaderSize];
  size_t got = 0;
  if (!env_->Exists(EditLogPath()) || !env_->Open(EditLogPath(), OpenMode::kRead, &log).ok() ||
      !log->Size(&log_size).ok() || log_size < kLogHeaderSize ||
      !log->ReadAt(0, header, kLogHeaderSize, &got).ok() || got != kLogHeaderSize)
    return false;
  // The header must name the saved lines of this entry file.
  if (std::memcmp(header, "LXEDITS1", 8) != 0 || Get64(header + 8) != saved.back() ||
      Get64(header + 16) != saved.size() - 1 || Get64(header + 40) != Fnv(header, 40))
    return false;
  FileStamp stamp;
  if (!env_->Stamp(IndexFilePath(), &stamp).ok()) stamp = FileStamp{};
  if (Get64(header + 24) != stamp.device || Get64(header + 32) != stamp.inode) return false;
  std::vector<uint64_t> base;
  base.reserve(first);
  for (size_t k : base_order) base.push_back(records[k]);
  StoreWorkingIndex(std::move(base));
  dropped_.clear();
  base_end_ = saved.back();
  const size_t n = records.size() - 1;
  // No step changes more than every line of the file twice (erased from
  // the index and inserted): a record that says it does is damaged.
  const uint64_t most_changes = 2 * static_cast<uint64_t>(records.size());
  // A step is taken whole or not at all, and the first that does not fit
  // (torn, or naming a line that is not there) ends the replay: what it
  // gives is the dictionary as a finished step left it.
  std::vector<IndexOp> ops;
  std::string record;
  uint64_t inserted = 0;  // the greatest offset a replayed step inserted
  for (uint64_t at = kLogHeaderSize; at + 24 <= log_size;) {
    char head_bytes[8];
    if (!log->ReadAt(at, head_bytes, 8, &got).ok() || got != 8) {
      *damaged_after = inserted;
      break;
    }
    const uint64_t head = Get64(head_bytes);
    const uint64_t count = head & 0xFFFFFFFFu;
    const uint64_t kind = head >> 32;
    const uint64_t size = 24 + count * 16;
    const bool known = kind <= static_cast<uint64_t>(EditKind::kRecover) && count <= most_changes;
    // The last record cut short (a stop while it was written) was a step
    // never taken; a record damaged in any other way hides the steps after
    // it, whose lines are then taken as the recovery without a log takes
    // them.
    if (known && count <= (log_size - at) / 16 && at + size > log_size) break;
    if (!known || count > (log_size - at) / 16) {
      *damaged_after = inserted;
      break;
    }
    record.resize(static_cast<size_t>(size));
    if (!log->ReadAt(at, record.data(), record.size(), &got).ok() || got != record.size() ||
        Get64(record.data() + size - 8) != Fnv(record.data(), size - 8)) {
      *damaged_after = inserted;
      break;
    }
    const char* p = record.data();
    const int64_t time = static_cast<int64_t>(Get64(p + 8));
    ops.clear();
    bool fits = true;
    for (uint64_t k = 0; k < count && fits; ++k) {
      const uint64_t index = Get64(p + 16 + 16 * k);
      const uint64_t offset = Get64(p + 24 + 16 * k);
      const bool insert = (index & kInsertBit) != 0;
      if (insert) {
        // A line that starts in the file and was appended whole.
        const auto it = std::lower_bound(records.begin(), records.begin() + n, offset);
        fits = it != records.begin() + n && *it == offset &&
               static_cast<size_t>(it - records.begin()) != cut_short;
      }
      ops.push_back({insert, index & ~kInsertBit, offset});
    }
    if (!fits || !ApplyOps(ops, static_cast<EditKind>(kind), time, nullptr)) {
      *damaged_after = inserted;
      break;
    }
    for (const IndexOp& op : ops)
      if (op.insert) inserted = std::max(inserted, op.offset);
    at += size;
  }
  return true;
}

bool CWordString::RecoverAppendedLines(const std::vector<uint64_t>& saved,
                                       const std::vector<uint64_t>& records, size_t first) {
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
  // The edit log of the session, when it is there, tells exactly what the
  // working index was; the lines alone are the fallback.
  std::vector<size_t> base_order(first);
  for (size_t k = 0; k < first; ++k) base_order[k] = k;
  std::stable_sort(base_order.begin(), base_order.end(),
                   [&](size_t a, size_t b) { return head(a) < head(b); });
  uint64_t damaged_after = kNoPosition;
  if (ReplayEditLog(saved, records, first, cut_short, base_order, &damaged_after)) {
    if (damaged_after == kNoPosition) return SaveRecovered();
    // The steps behind a damaged record: their lines, as the lines alone
    // give them, over the working index the replay reached. Each replaces
    // the one entry of its headword there; beside several, or none, it is
    // added. Their deletions and undos are lost.
    const int64_t now = Now();
    std::unordered_map<std::u16string_view, size_t> newest;
    std::vector<size_t> later;
    for (size_t k = first; k < n; ++k) {
      if (records[k] <= damaged_after) continue;
      later.push_back(k);
      if (!head(k).empty() && k != cut_short) newest[head(k)] = k;
    }
    auto line_of = [&](uint64_t offset) {
      return static_cast<size_t>(std::lower_bound(records.begin(), records.begin() + n, offset) -
                                 records.begin());
    };
    std::vector<size_t> current;
    std::unordered_map<std::u16string_view, size_t> count;
    for (uint64_t offset : index_.ToVector()) {
      current.push_back(line_of(offset));
      if (newest.contains(head(current.back()))) ++count[head(current.back())];
    }
    std::vector<size_t> kept;
    kept.reserve(current.size() + later.size());
    for (size_t k : current) {
      if (count.contains(head(k)) && count[head(k)] == 1) {
        if (records[k] < base_end_) dropped_[records[k]] = {EditKind::kRecover, now, drop_seq_++};
        continue;
      }
      kept.push_back(k);
    }
    for (size_t k : later) {
      auto it = newest.find(head(k));
      if (it == newest.end() || it->second == k) kept.push_back(k);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](size_t a, size_t b) { return head(a) < head(b); });
    std::vector<uint64_t> index;
    index.reserve(kept.size());
    for (size_t k : kept) index.push_back(records[k]);
    StoreWorkingIndex(std::move(index));
    return SaveRecovered();
  }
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
  std::vector<bool> stays(first, false);
  for (size_t k : kept) {
    sorted.push_back(records[k]);
    if (k < first) stays[k] = true;
  }
  StoreWorkingIndex(std::move(sorted));
  // The saved lines that appended ones replace go to the journal with the
  // save below.
  dropped_.clear();
  base_end_ = saved.back();
  const int64_t now = Now();
  for (size_t k = 0; k < first; ++k)
    if (!stays[k]) dropped_[records[k]] = {EditKind::kRecover, now, drop_seq_++};
  return SaveRecovered();
}

bool CWordString::SaveRecovered() {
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
