// Editing and saving the open word base. Edits append lines to the entry
// file and replace the working index in one rename; a save writes the new
// entry file completely and durably before it takes the old one's place, so
// that a failure or a crash at any moment leaves either the old or the new
// dictionary on disk.
#include <algorithm>
#include <cstring>

#include "wordbase/text.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

constexpr size_t kSaveWindow = 1 << 20;
constexpr size_t kWriteChunk = 1 << 20;

std::string Utf16Bytes(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  std::memcpy(out.data(), s.data(), out.size());
  return out;
}

std::u16string WithoutLineFeeds(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s)
    if (c != u'\n') out.push_back(c);
  return out;
}

}  // namespace

bool CWordString::EntryFileFailed(const char* what) {
  prompts_->ShowMessage(u"Access  is Denied!\nFile " + m_strName + u".DIC cannot be " +
                        Utf8ToUtf16(what));
  return false;
}

bool CWordString::WordExists(std::u16string_view key) {
  std::u16string entry;
  bool exact = false;
  FindWord(key, &entry, &exact);
  return exact;
}

// --- the working index ---------------------------------------------------------

bool CWordString::LoadWorkingIndex(std::vector<uint64_t>* offsets) {
  std::string data;
  if (!ReadWholeFile(env_, WorkingIndexPath(), &data).ok()) return false;
  offsets->resize(data.size() / 8);
  if (!offsets->empty()) std::memcpy(offsets->data(), data.data(), offsets->size() * 8);
  return true;
}

bool CWordString::StoreWorkingIndex(const std::vector<uint64_t>& offsets) {
  // Written beside the working index and renamed over it, so the working
  // index is always either the old or the new one.
  std::unique_ptr<File> f;
  if (!env_->Open(ScratchIndexPath(), OpenMode::kCreateTruncate, &f).ok()) return false;
  const char* p = reinterpret_cast<const char*>(offsets.data());
  size_t left = offsets.size() * 8;
  while (left > 0) {
    size_t n = std::min(left, kWriteChunk);
    if (!f->Write(p, n).ok()) {
      f.reset();
      env_->Remove(ScratchIndexPath());
      return false;
    }
    p += n;
    left -= n;
  }
  f.reset();
  if (!env_->Rename(ScratchIndexPath(), WorkingIndexPath()).ok()) {
    env_->Remove(ScratchIndexPath());
    return false;
  }
  return true;
}

bool CWordString::AppendOffset(uint64_t offset) {
  std::unique_ptr<File> f;
  uint64_t end = 0;
  if (!env_->Open(WorkingIndexPath(), OpenMode::kWriteExisting, &f).ok()) return false;
  if (!f->SeekEnd(&end).ok()) return false;
  if (end % 8 != 0) return false;  // not a working index of ours
  if (!f->Write(&offset, 8).ok()) {
    f->SetLength(end);
    return false;
  }
  return true;
}

bool CWordString::InsertOffset(uint64_t index, uint64_t offset) {
  std::vector<uint64_t> offsets;
  if (!LoadWorkingIndex(&offsets) || index > offsets.size()) return false;
  offsets.insert(offsets.begin() + static_cast<ptrdiff_t>(index), offset);
  return StoreWorkingIndex(offsets);
}

bool CWordString::DeleteOffset(uint64_t index) {
  std::vector<uint64_t> offsets;
  if (!LoadWorkingIndex(&offsets) || index >= offsets.size()) return false;
  offsets.erase(offsets.begin() + static_cast<ptrdiff_t>(index));
  return StoreWorkingIndex(offsets);
}

// --- the entry file -------------------------------------------------------------

bool CWordString::AppendEntryLine(const std::u16string& line, uint64_t* offset) {
  std::unique_ptr<File> f;
  uint64_t end = 0;
  if (!env_->Open(EntryFilePath(), OpenMode::kReadWrite, &f).ok()) return false;
  if (!f->SeekEnd(&end).ok()) return false;
  // A last line without its line break (a file of another program) is ended
  // first; the new line would run on from it otherwise.
  unsigned char last[2] = {'\n', 0};
  size_t got = 0;
  if (end >= 2 && (!f->ReadAt(end - 2, last, 2, &got).ok() || got != 2)) return false;
  const bool run_on = last[0] != '\n' || last[1] != 0;
  const std::string bytes = Utf16Bytes((run_on ? u"\r\n" : u"") + line + u"\r\n");
  if (!f->Write(bytes.data(), bytes.size()).ok() || !f->Sync().ok()) {
    f->SetLength(end);  // no half line stays behind
    return false;
  }
  *offset = end + (run_on ? 4 : 0);
  return true;
}

void CWordString::TruncateEntryFile() {
  std::unique_ptr<File> f;
  if (!env_->Open(EntryFilePath(), OpenMode::kWriteExisting, &f).ok()) return;
  uint64_t size = 0;
  // Only lines appended since the last open or save are cut off.
  if (f->Size(&size).ok() && m_nSavedDicLength <= size) f->SetLength(m_nSavedDicLength);
}

bool CWordString::SaveWordBase() {
  save_replaced_file_ = false;
  if (!m_bModified) return false;
  {
    ProgressScope progress(progress_);
    const uint64_t n = GetWordCount();
    progress->SetRange(0, static_cast<int>(n / 100));
    progress->SetStep(1);
    progress->SetStatusText(u"Save Main Word Basa");

    std::vector<uint64_t> offsets;
    std::unique_ptr<File> out;
    EntryReader reader(*this);
    reader.SetWindow(kSaveWindow);
    if (!LoadWorkingIndex(&offsets) || !reader.OpenEntries())
      return EntryFileFailed("changed");
    if (!env_->Open(SaveFilePath(), OpenMode::kCreateTruncate, &out).ok())
      return EntryFileFailed("changed");
    auto abandon = [&](const char* what) {
      out.reset();
      env_->Remove(SaveFilePath());
      return EntryFileFailed(what);
    };

    std::string buf;
    buf.reserve(kWriteChunk + 4096);
    std::u16string line, previous;
    for (uint64_t i = 0; i < offsets.size(); ++i) {
      reader.LineAtOffset(offsets[i], &line);
      // Strictly ascending headwords only: this drops empty headwords, the
      // later of equal headwords and whatever is out of order.
      if (HeadwordOf(line).compare(HeadwordOf(previous)) > 0) {
        size_t end = line.size();
        while (end > 0 && line[end - 1] == u'\r') --end;
        const size_t at = buf.size();
        buf.resize(at + end * 2 + 4);
        std::memcpy(buf.data() + at, line.data(), end * 2);
        std::memcpy(buf.data() + at + end * 2, u"\r\n", 4);
        if (buf.size() >= kWriteChunk) {
          if (!out->Write(buf.data(), buf.size()).ok()) return abandon("changed");
          buf.clear();
        }
      }
      if (i % 100 == 0) progress->StepIt();
      previous.swap(line);
    }
    // A line that could not be read would be missing from the new file.
    if (reader.failed()) return abandon("changed");
    if (!buf.empty() && !out->Write(buf.data(), buf.size()).ok()) return abandon("changed");
    if (!out->Sync().ok()) return abandon("changed");
    out.reset();

    // The offset index of the old file goes first: should the program stop
    // between the replacement and the new index, the next open builds it.
    Status removed = env_->Remove(IndexFilePath());
    if (!removed.ok() && !removed.IsNotFound()) return abandon("changed");
    if (!env_->Rename(SaveFilePath(), EntryFilePath()).ok()) return abandon("renamed");
    env_->SyncDir(folder_);
    save_replaced_file_ = true;
  }
  // The old working index points into the old entry file. Should the new
  // one not be made, none may stay behind for later edits and saves to work
  // from; the next open builds both indexes.
  const bool built = BuildOffsetIndex();
  if (!CreateWorkingIndex() || !built) {
    env_->Remove(WorkingIndexPath());
    return false;
  }
  return true;
}

bool CWordString::SaveChanges() {
  if (m_bModified) {
    SaveWordBase();
    if (!save_replaced_file_) return false;
    m_bModified = false;
  }
  m_nSavedDicLength = GetEntryFileLength();
  return true;
}

bool CWordString::DiscardChanges(bool keep_running) {
  m_bModified = false;
  TruncateEntryFile();
  if (!keep_running) return true;
  // Lines the cut could not take off are the discarded changes: an index
  // built now would take them in, out of order. The offset index of the last
  // open or save is the one to go back to then.
  bool built = GetEntryFileLength() == m_nSavedDicLength && BuildOffsetIndex();
  // The old working index holds the discarded changes: should the new one
  // not be made, none may stay behind for later edits and saves to work from.
  if (!CreateWorkingIndex()) {
    env_->Remove(WorkingIndexPath());
    return false;
  }
  return built;
}

// --- sequences --------------------------------------------------------------------

bool CWordString::AddEntry(const std::u16string& headword, const std::u16string& entry_text) {
  uint64_t offset = 0;
  if (!AppendEntryLine(headword + u"@" + entry_text, &offset)) return EntryFileFailed("changed");
  std::u16string entry;
  bool exact = false;
  const uint64_t p = FindWord(headword, &entry, &exact);
  uint64_t i = p == 0 ? 0 : p - 1;
  EntryReader reader(*this);
  std::u16string line;
  for (; i < reader.Count(); ++i) {
    reader.LineAt(i, &line);
    if (headword.compare(HeadwordOf(line)) < 0) return InsertOffset(i, offset);
  }
  return AppendOffset(offset);
}

CWordString::StoreResult CWordString::StoreEntry(bool edit_mode,
                                                 std::u16string_view typed_headword,
                                                 const std::u16string& entry_text,
                                                 uint64_t* saved_index) {
  const std::u16string key = MapCase(KeepLetters(typed_headword));
  if (key.empty()) return StoreResult::kEmptyKey;
  if (!edit_mode) {
    // A search that could not read cannot tell that the word is new.
    EntryReader reader(*this);
    std::u16string entry;
    bool exact = false;
    FindWordIn(reader, key, &entry, &exact);
    if (reader.failed()) {
      EntryFileFailed("changed");
      return StoreResult::kFailed;
    }
    if (exact) {
      prompts_->ShowMessage(u"\"" + key + u"\"\nThis word already exist!");
      return StoreResult::kExists;
    }
  }
  const std::u16string line = key + u"@" + WithoutLineFeeds(entry_text);
  uint64_t offset = 0;
  if (!AppendEntryLine(line, &offset)) {
    EntryFileFailed("changed");
    return StoreResult::kFailed;
  }
  // The working index changes once, as a whole: the edited entry's offset
  // goes and the new one comes in a single replacement.
  std::vector<uint64_t> offsets;
  if (!LoadWorkingIndex(&offsets) || (edit_mode && m_nCurrent >= offsets.size())) {
    EntryFileFailed("changed");
    return StoreResult::kFailed;
  }
  if (edit_mode) offsets.erase(offsets.begin() + static_cast<ptrdiff_t>(m_nCurrent));

  class PendingSource : public LineSource {
   public:
    PendingSource(CWordString& ws, const std::vector<uint64_t>& offs) : reader_(ws), offs_(offs) {}
    uint64_t Count() override { return offs_.size(); }
    bool OpenLines() override { return reader_.OpenEntries(); }
    bool failed() const { return reader_.failed(); }
    void LineAt(uint64_t i, std::u16string* l) override {
      if (!reader_.OpenEntries() || !reader_.LineAtOffset(offs_[i], l)) l->clear();
    }

   private:
    EntryReader reader_;
    const std::vector<uint64_t>& offs_;
  } source(*this, offsets);

  std::u16string entry;
  bool exact = false;
  const uint64_t p = FindWordIn(source, key, &entry, &exact);
  uint64_t i = p == 0 ? 0 : p - 1;
  std::u16string stored;
  for (; i < offsets.size(); ++i) {
    source.LineAt(i, &stored);
    if (line.compare(stored) < 0) break;
  }
  if (i > offsets.size()) i = offsets.size();
  // A place found from lines that could not be read may be out of order,
  // and the next save would drop the entry.
  if (source.failed()) {
    EntryFileFailed("changed");
    return StoreResult::kFailed;
  }
  offsets.insert(offsets.begin() + static_cast<ptrdiff_t>(i), offset);
  if (!StoreWorkingIndex(offsets)) {
    EntryFileFailed("changed");
    return StoreResult::kFailed;
  }
  *saved_index = i;
  m_bModified = true;
  return StoreResult::kStored;
}

bool CWordString::DeleteCurrentEntry() {
  if (!DeleteOffset(m_nCurrent)) return false;
  if (m_nCurrent == GetWordCount() && m_nCurrent > 0) --m_nCurrent;
  m_bModified = true;
  return true;
}

// --- recovery -----------------------------------------------------------------------

bool CWordString::RecoverOrder() {
  // Every line of the entry file, by headword; among equal headwords the
  // newest (the last in the file) stays.
  struct Line {
    uint64_t offset;
    size_t head_start, head_len;
  };
  std::vector<uint64_t> file_order;
  if (!LoadWorkingIndex(&file_order)) return false;
  std::u16string heads;
  std::vector<Line> lines;
  lines.reserve(file_order.size());
  {
    EntryReader reader(*this);
    reader.SetWindow(kSaveWindow);
    if (!reader.OpenEntries()) return false;
    std::u16string line;
    for (uint64_t off : file_order) {
      reader.LineAtOffset(off, &line);
      std::u16string_view head = HeadwordOf(line);
      lines.push_back({off, heads.size(), head.size()});
      heads.append(head);
    }
    // Sorted by headwords that could not be read, lines would stand out of
    // order and the save would drop them.
    if (reader.failed()) return false;
  }
  auto head = [&](const Line& l) {
    return std::u16string_view(heads).substr(l.head_start, l.head_len);
  };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const Line& a, const Line& b) { return head(a) < head(b); });
  std::vector<uint64_t> sorted;
  sorted.reserve(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k + 1 < lines.size() && head(lines[k]) == head(lines[k + 1])) continue;
    sorted.push_back(lines[k].offset);
  }
  // Until the sorted dictionary is saved, a stop must bring us back here:
  // without an offset index the next open scans the entry file again.
  env_->Remove(IndexFilePath());
  if (!StoreWorkingIndex(sorted)) return false;
  m_bModified = true;
  SaveChanges();
  return true;
}

}  // namespace lexara
