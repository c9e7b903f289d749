// Editing and saving the open word base. Edits append lines to the entry
// file and change the working index in memory; a save writes the new
// entry file completely and durably before it takes the old one's place, so
// that a failure or a crash at any moment leaves either the old or the new
// dictionary on disk.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "base/text.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

constexpr size_t kSaveWindow = 1 << 20;
constexpr size_t kWriteChunk = 1 << 20;
constexpr size_t kRunChunk = 8 << 20;
constexpr uint64_t kWriteBackChunk = 16 << 20;
// Runs of saved lines shorter than this, on average, are not copied as runs.
constexpr uint64_t kShortestRun = 64 << 10;

std::string Utf16Bytes(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  std::memcpy(out.data(), s.data(), out.size());
  return out;
}

// An entry line holds no line feed; a break the editor left in the text
// stays a word break.
std::u16string WithoutLineFeeds(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c == u'\n') c = u' ';
  return out;
}

// The lines of a save are written without their trailing CRs and with one
// CR LF; a line of nothing but CRs keeps one, since an empty line would end
// the dictionary for the index.
size_t SavedLength(std::u16string_view line) {
  size_t end = line.size();
  while (end > 0 && line[end - 1] == u'\r') --end;
  return end == 0 && !line.empty() ? 1 : end;
}

}  // namespace

bool CWordString::EntryFileFailed(const char* what) {
  // The system's own words for what went wrong, when it said any, on a line
  // of their own.
  std::u16string reason;
  if (!last_error_.reason().empty()) reason = u"\n" + Utf8ToUtf16(last_error_.reason());
  last_error_ = Status::OK();
  prompts_->ShowMessage(u"Access  is Denied!\nFile " + m_strName + u".DIC cannot be " +
                        Utf8ToUtf16(what) + reason);
  return false;
}

bool CWordString::Note(const Status& s) {
  if (!s.ok()) last_error_ = s;
  return s.ok();
}

bool CWordString::WordExists(std::u16string_view key) {
  std::u16string entry;
  bool exact = false;
  FindWord(key, &entry, &exact);
  return exact;
}

// --- the working index ---------------------------------------------------------

// The primitives change the working index outside the steps of undo.
bool CWordString::AppendOffset(uint64_t offset) {
  if (!index_ready_) return false;
  BreakEdits();
  index_.push_back(offset);
  return true;
}

bool CWordString::InsertOffset(uint64_t index, uint64_t offset) {
  if (!index_ready_ || index > index_.size()) return false;
  BreakEdits();
  index_.insert(index, offset);
  return true;
}

bool CWordString::DeleteOffset(uint64_t index) {
  if (!index_ready_ || index >= index_.size()) return false;
  BreakEdits();
  index_.erase(index);
  return true;
}

// --- the entry file -------------------------------------------------------------

bool CWordString::AppendEntryLine(const std::u16string& line, uint64_t* offset) {
  if (read_only_) return false;
  std::unique_ptr<File> f;
  uint64_t end = 0;
  if (!Note(env_->Open(EntryFileWritePath(), OpenMode::kReadWrite, &f))) return false;
  if (!Note(f->SeekEnd(&end))) return false;
  std::string bytes;
  // A file of odd length ends in half a code unit (a line cut short); it is
  // made whole, so that the new line starts on a code unit.
  if (end % 2 != 0) bytes.push_back('\0');
  const uint64_t whole = end + bytes.size();
  // A last line without its line break (a file of another program) is ended
  // first; the new line would run on from it otherwise.
  unsigned char last[2] = {'\n', 0};
  const size_t tail = static_cast<size_t>(end - (whole - 2));  // 2, or 1 before the padding
  size_t got = 0;
  if (whole >= 2 && (!Note(f->ReadAt(whole - 2, last, tail, &got)) || got != tail)) return false;
  const bool run_on = last[0] != '\n' || last[1] != 0;
  bytes += Utf16Bytes((run_on ? u"\r\n" : u"") + line + u"\r\n");
  if (!Note(f->Write(bytes.data(), bytes.size())) || (sync_appends_ && !Note(f->Sync()))) {
    f->SetLength(end);  // no half line stays behind
    return false;
  }
  *offset = whole + (run_on ? 4 : 0);
  append_from_ = end;
  f.reset();
  EntryFileAppended();
  return true;
}

void CWordString::CutAppendedLine() {
  if (read_only_ || append_from_ == kNoPosition) return;
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (env_->Open(EntryFilePath(), OpenMode::kWriteExisting, &f).ok() && f->Size(&size).ok() &&
      size > append_from_ && f->SetLength(append_from_).ok() && sync_appends_)
    f->Sync();
  f.reset();
  append_from_ = kNoPosition;
  EntryFileAppended();
}

void CWordString::TruncateEntryFile() {
  if (read_only_) return;
  std::unique_ptr<File> f;
  if (!env_->Open(EntryFileWritePath(), OpenMode::kWriteExisting, &f).ok()) return;
  uint64_t size = 0;
  // Only lines appended since the last open or save are cut off.
  if (f->Size(&size).ok() && m_nSavedDicLength <= size) f->SetLength(m_nSavedDicLength);
}

bool CWordString::SaveWordBase() {
  save_replaced_file_ = false;
  if (!m_bModified || read_only_) return false;
  {
    ProgressScope progress(progress_);
    const uint64_t n = GetWordCount();
    progress->SetRange(0, static_cast<int>(n / 100));
    progress->SetStep(1);
    progress->SetStatusText(u"Save Main Word Basa");

    // The offsets as one array for the pass (and a sort, when needed).
    // The working index as it is, or sorted when it is found out of order.
    std::vector<uint64_t> sorted_offsets;
    bool use_sorted = false;
    const uint64_t entries = index_.size();
    const auto offset_at = [&](uint64_t i) { return use_sorted ? sorted_offsets[i] : index_[i]; };
    std::unique_ptr<File> out;
    // The saved lines, when the last open or save found them in order, each
    // ending in one CR LF, and named by the offset index it kept open: runs
    // of them are copied without being read (only the lines at the ends of
    // a run are, for the order). Else every line is read, from a mapping.
    const uint64_t* saved = nullptr;
    size_t saved_lines = 0;
    if (saved_copyable_ && !SavedLinesStand(&saved, &saved_lines)) saved_lines = 0;
    if (saved_lines > 0) {
      // Every line added or dropped since ends a run and starts another;
      // short runs are cheaper read from a mapping than copied one by one.
      uint64_t added = 0;
      index_.ForEachBlock([&](const uint64_t* p, size_t n) {
        for (size_t k = 0; k < n; ++k) added += p[k] >= saved_length_;
      });
      const uint64_t kept = entries - added;
      const uint64_t dropped = saved_lines > kept ? saved_lines - kept : 0;
      if ((added + dropped) * 2 > 64 + saved_length_ / kShortestRun) saved_lines = 0;
    }
    EntryReader reader(*this);
    if (saved_lines == 0) reader.SetWindow(kSaveWindow);
    if (!index_ready_ || !reader.OpenEntries()) return EntryFileFailed("changed");
    const uint64_t size = reader.EntriesSize();
    // An entry file that is a symbolic link (a dictionary kept elsewhere) is
    // replaced where it lives; the link stays. The new file is written beside
    // the one it replaces, since a rename cannot cross file systems.
    std::string dest;
    if (!Note(env_->LinkTarget(EntryFilePath(), &dest))) return EntryFileFailed("changed");
    const std::string save_path = dest.empty() ? SaveFilePath() : dest + ".TEMP";
    if (dest.empty()) dest = EntryFilePath();
    if (!Note(env_->Open(save_path, OpenMode::kCreateFresh, &out)))
      return EntryFileFailed("changed");
    auto abandon = [&](const char* what) {
      out.reset();
      env_->Remove(save_path);
      return EntryFileFailed(what);
    };
    // Offsets that are not lines of the entry file (a damaged index) would
    // write something else in place of entries: nothing is saved then.
    auto mismatch = [&] {
      out.reset();
      env_->Remove(save_path);
      prompts_->ShowMessage(u"File " + m_strName +
                            u".DIC was not saved: its index does not match its lines.\n"
                            u"Open the dictionary again to rebuild the index.");
      return false;
    };

    // Every entry of the working index is written, in headword order: an
    // index out of that order is sorted first (equal headwords keep their
    // order), so that no line is dropped for its place.
    std::string buf;
    std::vector<uint64_t> records;
    buf.reserve(kWriteChunk + 4096);
    std::u16string_view line;
    std::u16string_view previous;  // the headword of the line before
    std::u16string previous_copy;
    // Lines that follow each other in the entry file and end in one CR LF
    // are copied as they stand, a run at a time (inside the system, where
    // the file layer can).
    // What is written goes on to the disk while the pass goes on, so that
    // the sync at the end has little left to wait for.
    uint64_t run = 0, run_bytes = 0, out_bytes = 0, out_started = 0;
    const auto flush = [&] {
      if (!buf.empty() && !Note(out->Write(buf.data(), buf.size()))) return false;
      out_bytes += buf.size();
      buf.clear();
      if (run_bytes > 0 && !Note(out->CopyFrom(reader.entries_file(), run, run_bytes)))
        return false;
      out_bytes += run_bytes;
      run_bytes = 0;
      if (out_bytes - out_started >= kWriteBackChunk) {
        out->StartWriteBack(out_started, out_bytes - out_started);
        out_started = out_bytes;
      }
      return true;
    };
    for (bool sorted = false;;) {
      bool in_order = true;
      uint64_t written = 0;
      records.clear();
      records.reserve(entries + 1);
      buf.clear();
      run_bytes = out_bytes = out_started = 0;
      previous = {};
      size_t next_saved = 0;            // the saved line behind the last one copied
      uint64_t run_last = kNoPosition;  // its offset, while its headword is unread
      const auto read_previous = [&] {
        if (run_last == kNoPosition) return true;
        std::u16string_view last;
        if (!reader.LineViewAt(run_last, &last)) return false;
        previous_copy.assign(HeadwordOf(last));
        previous = previous_copy;
        run_last = kNoPosition;
        return true;
      };
      for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t offset = offset_at(i);
        if (saved_lines > 0) {
          size_t k = next_saved;
          if (!(k < saved_lines && saved[k] == offset)) {
            k = static_cast<size_t>(std::lower_bound(saved, saved + saved_lines, offset) - saved);
            if (k < saved_lines && saved[k] != offset) k = saved_lines;
          }
          if (k < saved_lines) {
            if (!(run_bytes > 0 && k == next_saved && run + run_bytes == offset)) {
              // The first line of a run: read for its place after the line
              // before.
              if (!read_previous() || !reader.LineViewAt(offset, &line))
                return reader.failed() ? abandon("changed") : mismatch();
              const std::u16string_view head = HeadwordOf(line);
              if (i > 0 && head < previous) {
                in_order = false;
                break;
              }
              if (!flush()) return abandon("changed");
              run = offset;
            }
            records.push_back(written);
            const uint64_t bytes = saved[k + 1] - saved[k];
            run_bytes += bytes;
            written += bytes;
            next_saved = k + 1;
            run_last = offset;
            if (run_bytes >= kRunChunk && !flush()) return abandon("changed");
            if (i % 100 == 0) progress->StepIt();
            continue;
          }
          if (!read_previous()) return reader.failed() ? abandon("changed") : mismatch();
        }
        if (offset >= size || !reader.StartsLine(offset) || !reader.LineViewAt(offset, &line))
          return reader.failed() ? abandon("changed") : mismatch();
        const std::u16string_view head = HeadwordOf(line);
        if (i > 0 && head < previous) {
          in_order = false;
          break;
        }
        records.push_back(written);
        const size_t n = line.size();
        const bool ended = offset + n * 2 + 2 <= size;  // by a line feed
        const char* bytes = reinterpret_cast<const char*>(line.data());
        if (ended && n >= 2 && line[n - 1] == u'\r' && line[n - 2] != u'\r') {
          if (run_bytes > 0 && run + run_bytes != offset) {
            if (!flush()) return abandon("changed");
          }
          if (run_bytes == 0) {
            if (!flush()) return abandon("changed");
            run = offset;
          }
          run_bytes += n * 2 + 2;
          written += n * 2 + 2;
          if (run_bytes >= kRunChunk && !flush()) return abandon("changed");
        } else {
          if (run_bytes > 0 && !flush()) return abandon("changed");
          const size_t end = SavedLength(line);
          buf.append(bytes, end * 2);
          buf.append("\r\0\n\0", 4);
          written += end * 2 + 4;
          if (buf.size() >= kWriteChunk && !flush()) return abandon("changed");
        }
        if (i % 100 == 0) progress->StepIt();
        // A line of the mapping stays where it is; one read into the
        // reader's buffer does not.
        if (reader.views_stay()) {
          previous = head;
        } else {
          previous_copy.assign(head);
          previous = previous_copy;
        }
      }
      if (in_order) {
        records.push_back(written);
        break;
      }
      if (sorted) return abandon("changed");
      sorted_offsets = index_.ToVector();
      if (!SortByHeadword(&sorted_offsets)) return abandon("changed");
      use_sorted = true;
      sorted = true;
      out.reset();
      if (!Note(env_->Open(save_path, OpenMode::kCreateFresh, &out))) return abandon("changed");
    }
    // A line that could not be read would be missing from the new file.
    if (reader.failed()) return abandon("changed");
    if (!flush()) return abandon("changed");
    // The new offset index comes from the same pass; it is written before
    // the entry file is synced, so that both reach the disk together.
    if (!WriteScratchIndex(records)) return abandon("changed");
    if (!Note(out->Sync())) {
      env_->Remove(ScratchIndexPath());
      return abandon("changed");
    }
    out.reset();
    if (!SyncScratchIndex()) {
      env_->Remove(ScratchIndexPath());
      return abandon("changed");
    }
    // What the new file no longer holds goes to the journal, durably,
    // before the old file goes: every entry is in one of them at any time.
    std::vector<JournalRecord> journal;
    uint64_t journal_size = 0;
    const bool journaled = !dropped_.empty();
    if (journaled && (!DroppedRecords(reader, &journal) ||
                      !Note(AppendJournal(env_, JournalPath(), journal, &journal_size)))) {
      env_->Remove(ScratchIndexPath());
      return abandon("changed");
    }

    // Until the new files are in place, the old offset index is what tells
    // the next open which lines were saved and which appended since. It is
    // kept, and marked older than any entry file, so that an open after a
    // stop between the two renames below builds the index anew.
    Status marked = env_->SetModTime(IndexFilePath(), 0);
    if (!marked.ok() && !marked.IsNotFound()) {
      Note(marked);
      env_->Remove(ScratchIndexPath());
      if (journaled) CutJournal(env_, JournalPath(), journal_size);
      return abandon("changed");
    }
    if (!Note(env_->Rename(save_path, dest))) {
      env_->Remove(ScratchIndexPath());
      if (journaled) CutJournal(env_, JournalPath(), journal_size);
      return abandon("renamed");
    }
    save_replaced_file_ = true;
    // The old entry file and offset index are gone from the folder; their
    // blocks are freed when the last handle closes, which for a large file
    // takes long. A thread of their own closes them.
    std::vector<std::unique_ptr<File>> retired;
    retired.push_back(reader.ReleaseEntries());
    retired.push_back(std::move(saved_dat_));
    retired.push_back(std::move(saved_dic_));
    saved_copyable_ = false;
    const bool indexed = env_->Rename(ScratchIndexPath(), IndexFilePath()).ok();
    if (!indexed) {
      env_->Remove(ScratchIndexPath());
      env_->Remove(IndexFilePath());
    }
    env_->SyncDir(folder_);
    first_unordered_ = kNoPosition;
    // The new working index is the new file's lines, as they were written.
    // It serves the edits that follow even when its file or the offset
    // index could not be put in place (the next open builds those again).
    const uint64_t new_end = records.back();
    records.pop_back();
    StoreWorkingIndex(std::move(records));
    // The steps and the edit log belonged to the old file.
    ResetEdits(new_end);
    if (!WriteWorkingIndex()) env_->Remove(WorkingIndexPath());
    Retire(std::move(retired));
    if (!indexed) return false;
    // Written here: in order, each line with one CR LF.
    one_crlf_ = true;
    NoteSavedFiles();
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

bool CWordString::KeepChangesForRecovery() {
  // Every step since the base is in the log only when the log was started
  // and never given up; the lines alone would lose deletions and undos.
  if (read_only_ || log_off_ || !log_started_) return false;
  // The open replays the log only over lines appended behind the saved
  // ones: a session that only deleted has none.
  if (GetEntryFileLength() <= m_nSavedDicLength) return false;
  for (const std::string& path : {EntryFilePath(), EditLogPath()}) {
    std::unique_ptr<File> f;
    if (!Note(env_->Open(path, OpenMode::kReadWrite, &f)) || !Note(f->Sync())) return false;
  }
  return Note(env_->SyncDir(folder_));
}

CWordString::SaveOutcome CWordString::SaveOrKeepChanges() {
  if (SaveChanges()) return SaveOutcome::kSaved;
  if (KeepChangesForRecovery()) return SaveOutcome::kKept;
  return TakeBackChanges() ? SaveOutcome::kTakenBack : SaveOutcome::kStuck;
}

bool CWordString::TakeBackChanges() {
  if (read_only_) return false;
  m_bModified = false;
  TruncateEntryFile();
  bool back = GetEntryFileLength() == m_nSavedDicLength;
  // A log this session did not begin is the one the open recovered from.
  if (log_started_ && !log_off_) back = env_->Remove(EditLogPath()).ok() && back;
  undo_.clear();
  redo_.clear();
  log_started_ = false;
  log_off_ = true;
  return back;
}

bool CWordString::DiscardChanges(bool keep_running) {
  m_bModified = false;
  // Nothing of the discarded steps is to be undone or recovered.
  ResetEdits(m_nSavedDicLength);
  TruncateEntryFile();
  if (!keep_running) return true;
  // Lines the cut could not take off are the discarded changes: an index
  // built now would take them in. The offset index of the last open or save
  // is the one to go back to then.
  std::vector<uint64_t> records;
  bool built = false;
  if (GetEntryFileLength() == m_nSavedDicLength && ScanEntryFile(&records) &&
      WriteOffsetIndex(records)) {
    built = true;
  } else if (!(ReadOffsetIndex(&records).ok() && CheckOffsetIndex(records))) {
    records.clear();
  }
  // The old working index holds the discarded changes: should the new one
  // not be made, none may stay behind for later edits and saves to work from.
  if (records.empty() || !MakeWorkingIndex(records)) {
    DropWorkingIndex();
    return false;
  }
  NoteSavedFiles();
  ResetEdits(records.back());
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
  const uint64_t n = reader.Count();
  for (; i < n; ++i) {
    reader.LineAt(i, &line);
    if (headword.compare(HeadwordOf(line)) < 0) break;
  }
  if (i > n) i = n;
  if (CommitStep({EditKind::kAdd, Now(), {{true, i, offset}}})) return true;
  CutAppendedLine();
  return EntryFileFailed("changed");
}

namespace {

// The working index without one of its entries (none: hole kNoPosition),
// as the search sees it while that entry is being replaced.
class IndexWithHole : public LineSource {
 public:
  IndexWithHole(CWordString& ws, const OffsetList& offsets, uint64_t hole)
      : reader_(ws), offsets_(offsets), hole_(hole) {}
  uint64_t Count() override { return offsets_.size() - (hole_ == kNoPosition ? 0 : 1); }
  bool OpenLines() override { return reader_.OpenEntries(); }
  bool failed() const { return reader_.failed(); }
  void LineAt(uint64_t i, std::u16string* line) override {
    const uint64_t at = hole_ != kNoPosition && i >= hole_ ? i + 1 : i;
    if (!reader_.OpenEntries() || !reader_.LineAtOffset(offsets_[at], line)) line->clear();
  }

 private:
  EntryReader reader_;
  const OffsetList& offsets_;
  uint64_t hole_;
};

}  // namespace

CWordString::StoreResult CWordString::StoreEntry(bool edit_mode, std::u16string_view typed_headword,
                                                 const std::u16string& entry_text,
                                                 uint64_t* saved_index) {
  const std::u16string key = MapCase(KeepLetters(typed_headword));
  if (key.empty()) return StoreResult::kEmptyKey;
  if (!index_ready_ || (edit_mode && m_nCurrent >= index_.size())) {
    EntryFileFailed("changed");
    return StoreResult::kFailed;
  }
  // In edit mode the search runs over the working index without the edited
  // entry, and the new offset takes its place in one move of the entries
  // between the old place and the new.
  const uint64_t hole = edit_mode ? m_nCurrent : kNoPosition;
  bool renamed = !edit_mode;
  if (edit_mode) {
    EntryReader reader(*this);
    std::u16string current;
    if (!reader.OpenEntries() || !reader.LineAtOffset(index_[hole], &current) || reader.failed()) {
      EntryFileFailed("changed");
      return StoreResult::kFailed;
    }
    renamed = SearchKey(HeadwordOf(current)) != key;
  }
  IndexWithHole source(*this, index_, hole);
  const uint64_t n = source.Count();
  uint64_t found = kNoPosition;
  if (renamed) {
    // The headword of another entry is taken: an entry renamed onto it
    // would stand beside it. A search that could not read cannot tell that
    // the word is free.
    std::u16string entry;
    bool exact = false;
    found = FindWordIn(source, key, &entry, &exact);
    if (source.failed()) {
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

  // The place: behind the entries that sort before the line, from where
  // the search put the key (the search before the append, when there was
  // one: the append changed no entry it reads).
  std::u16string entry;
  bool exact = false;
  const uint64_t p = found != kNoPosition ? found : FindWordIn(source, key, &entry, &exact);
  uint64_t i = p == 0 || p == kNoPosition ? 0 : p - 1;
  std::u16string stored;
  for (; i < n; ++i) {
    source.LineAt(i, &stored);
    if (line.compare(stored) < 0) break;
  }
  if (i > n) i = n;
  // A place found from lines that could not be read may be out of order,
  // and the next save would drop the entry.
  if (source.failed()) {
    CutAppendedLine();
    EntryFileFailed("changed");
    return StoreResult::kFailed;
  }
  EditStep step{edit_mode ? EditKind::kEdit : EditKind::kAdd, Now(), {}};
  if (store_kind_ == EditKind::kRestore) step.kind = EditKind::kRestore;
  if (edit_mode) step.ops.push_back({false, hole, index_[hole]});
  step.ops.push_back({true, i, offset});
  if (!CommitStep(std::move(step))) {
    CutAppendedLine();
    EntryFileFailed("changed");
    return StoreResult::kFailed;
  }
  if (saved_index) *saved_index = i;
  m_bModified = true;
  return StoreResult::kStored;
}

bool CWordString::DeleteCurrentEntry() {
  if (!index_ready_ || m_nCurrent >= index_.size()) return false;
  if (!CommitStep({EditKind::kDelete, Now(), {{false, m_nCurrent, index_[m_nCurrent]}}}))
    return EntryFileFailed("changed");
  if (m_nCurrent == GetWordCount() && m_nCurrent > 0) --m_nCurrent;
  m_bModified = true;
  return true;
}

}  // namespace lexara

// --- undo and redo -----------------------------------------------------------------

namespace lexara {
namespace {

// The edit log: a header that names the saved lines it is to be replayed
// over, then one record per step. Layout in doc/wordbase-format.md.
constexpr char kLogMagic[8] = {'L', 'X', 'E', 'D', 'I', 'T', 'S', '1'};
constexpr uint64_t kLogHeader = 48;
constexpr uint64_t kInsertBit = uint64_t{1} << 63;
// Steps of more ops than this (an update) are applied in one pass over the
// working index rather than op by op.
constexpr size_t kLinearOps = 256;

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

void Put64(std::string* out, uint64_t v) { out->append(reinterpret_cast<const char*>(&v), 8); }

}  // namespace

int64_t CWordString::Now() const {
  if (clock_) return clock_();
  return static_cast<int64_t>(std::time(nullptr));
}

std::vector<CWordString::IndexOp> CWordString::Inverse(const std::vector<IndexOp>& ops) {
  std::vector<IndexOp> out;
  out.reserve(ops.size());
  for (auto it = ops.rbegin(); it != ops.rend(); ++it)
    out.push_back({!it->insert, it->index, it->offset});
  return out;
}

bool CWordString::ApplyOps(const std::vector<IndexOp>& ops, EditKind kind, int64_t time,
                           uint64_t* last_place) {
  if (!index_ready_) return false;
  bool ascending_inserts = ops.size() > kLinearOps, descending_erases = ops.size() > kLinearOps;
  for (size_t k = 0; k < ops.size() && (ascending_inserts || descending_erases); ++k) {
    ascending_inserts &= ops[k].insert && (k == 0 || ops[k].index > ops[k - 1].index);
    descending_erases &= !ops[k].insert && (k == 0 || ops[k].index < ops[k - 1].index);
  }
  if (ascending_inserts || descending_erases) {
    // One pass: positions of the new index (inserts) or of the old one
    // (erases), in order.
    std::vector<uint64_t> old = index_.ToVector(), out;
    if (ascending_inserts) {
      out.reserve(old.size() + ops.size());
      size_t from = 0;
      for (const IndexOp& op : ops) {
        const uint64_t take = op.index - out.size();
        if (op.index < out.size() || take > old.size() - from) return false;
        out.insert(out.end(), old.begin() + static_cast<ptrdiff_t>(from),
                   old.begin() + static_cast<ptrdiff_t>(from + take));
        from += take;
        out.push_back(op.offset);
      }
      out.insert(out.end(), old.begin() + static_cast<ptrdiff_t>(from), old.end());
    } else {
      for (auto it = ops.rbegin(); it != ops.rend(); ++it)
        if (it->index >= old.size() || old[it->index] != it->offset) return false;
      out.reserve(old.size() - ops.size());
      size_t next = ops.size();  // the erase with the smallest position is last
      for (uint64_t i = 0; i < old.size(); ++i) {
        if (next > 0 && ops[next - 1].index == i) {
          --next;
          continue;
        }
        out.push_back(old[i]);
      }
    }
    index_.assign(out);
  } else {
    for (size_t k = 0; k < ops.size(); ++k) {
      const IndexOp& op = ops[k];
      const bool fits = op.insert ? op.index <= index_.size()
                                  : op.index < index_.size() && index_[op.index] == op.offset;
      if (!fits) {
        // Take back what was applied: the working index is not the one
        // the steps were made on.
        for (size_t j = k; j-- > 0;) {
          if (ops[j].insert)
            index_.erase(ops[j].index);
          else
            index_.insert(ops[j].index, ops[j].offset);
        }
        return false;
      }
      if (op.insert)
        index_.insert(op.index, op.offset);
      else
        index_.erase(op.index);
    }
  }
  for (const IndexOp& op : ops) {
    if (op.offset >= base_end_) continue;
    if (op.insert)
      dropped_.erase(op.offset);
    else
      dropped_[op.offset] = {kind, time, drop_seq_++};
  }
  if (last_place && !ops.empty()) {
    const uint64_t n = index_.size();
    *last_place = n == 0 ? kNoPosition : std::min(ops.back().index, n - 1);
  }
  return true;
}

Status CWordString::AppendEditLog(const std::vector<IndexOp>& ops, EditKind kind, int64_t time) {
  if (log_off_ || read_only_) return Status::OK();
  std::unique_ptr<File> f;
  Status s;
  if (!log_started_) {
    // The header names the saved lines the steps start from: the offset
    // index as it is on disk now, which the open, save or discard wrote.
    std::unique_ptr<File> dat;
    uint64_t size = 0, end = 0;
    size_t got = 0;
    if (!env_->Open(IndexFilePath(), OpenMode::kRead, &dat).ok() || !dat->Size(&size).ok() ||
        size < 8 || size % 8 != 0 || !dat->ReadAt(size - 8, &end, 8, &got).ok() || got != 8) {
      // No offset index to replay over: the recovery works from the lines.
      log_off_ = true;
      return Status::OK();
    }
    // The file itself, so that an offset index written since (by another
    // save) with the same length is not taken for it.
    FileStamp stamp;
    if (!env_->Stamp(IndexFilePath(), &stamp).ok()) stamp = FileStamp{};
    std::string header(kLogMagic, 8);
    Put64(&header, end);
    Put64(&header, size / 8 - 1);
    Put64(&header, stamp.device);
    Put64(&header, stamp.inode);
    Put64(&header, Fnv(header.data(), header.size()));
    // Made durable with its name before any record, so that no record of a
    // step that failed is ever left to be replayed.
    if (!(s = env_->Open(EditLogPath(), OpenMode::kCreateFresh, &f)).ok() ||
        !(s = f->Write(header.data(), header.size())).ok() ||
        (sync_appends_ && (!(s = f->Sync()).ok() || !(s = env_->SyncDir(folder_)).ok()))) {
      f.reset();
      env_->Remove(EditLogPath());
      return s;
    }
    log_started_ = true;
    log_size_ = kLogHeader;
  } else if (!(s = env_->Open(EditLogPath(), OpenMode::kWriteExisting, &f)).ok()) {
    return s;
  }
  std::string rec;
  rec.reserve(24 + ops.size() * 16);
  Put64(&rec, ops.size() | (static_cast<uint64_t>(kind) << 32));
  Put64(&rec, static_cast<uint64_t>(time));
  for (const IndexOp& op : ops) {
    Put64(&rec, op.index | (op.insert ? kInsertBit : 0));
    Put64(&rec, op.offset);
  }
  Put64(&rec, Fnv(rec.data(), rec.size()));
  if (!(s = f->Seek(log_size_)).ok() || !(s = f->Write(rec.data(), rec.size())).ok() ||
      (sync_appends_ && !(s = f->Sync()).ok())) {
    f->SetLength(log_size_);  // a torn record is not read back either
    return s;
  }
  log_size_ += rec.size();
  return Status::OK();
}

bool CWordString::CommitStep(EditStep step, uint64_t* last_place) {
  if (!index_ready_ || read_only_) return false;
  if (!Note(AppendEditLog(step.ops, step.kind, step.time))) return false;
  if (!ApplyOps(step.ops, step.kind, step.time, last_place)) {
    // Made for another index: neither it nor the log can be trusted.
    BreakEdits();
    return false;
  }
  undo_.push_back(std::move(step));
  redo_.clear();
  return true;
}

Status CWordString::UndoOrRedo(bool undo, uint64_t* show) {
  std::vector<EditStep>& from = undo ? undo_ : redo_;
  if (from.empty()) return Status::InvalidArgument(undo ? "nothing to undo" : "nothing to redo");
  if (!index_ready_ || read_only_) return Status::InvalidArgument("the dictionary is not open");
  const EditStep& step = from.back();
  const std::vector<IndexOp> ops = undo ? Inverse(step.ops) : step.ops;
  Status s = AppendEditLog(ops, step.kind, step.time);
  if (!s.ok()) return s;
  uint64_t place = kNoPosition;
  if (!ApplyOps(ops, step.kind, step.time, &place)) {
    // Only a change outside the steps can make them not fit; they are
    // forgotten.
    BreakEdits();
    return Status::Corruption("the working index was changed outside undo");
  }
  (undo ? redo_ : undo_).push_back(std::move(from.back()));
  from.pop_back();
  m_nCurrent = place == kNoPosition ? 0 : place;
  if (show) *show = place;
  m_bModified = true;
  return Status::OK();
}

Status CWordString::Undo(uint64_t* show) { return UndoOrRedo(true, show); }
Status CWordString::Redo(uint64_t* show) { return UndoOrRedo(false, show); }

void CWordString::ResetEdits(uint64_t base_end) {
  undo_.clear();
  redo_.clear();
  dropped_.clear();
  drop_seq_ = 0;
  base_end_ = base_end;
  log_started_ = false;
  log_size_ = 0;
  log_off_ = read_only_;
  if (!read_only_ && env_->Exists(EditLogPath())) env_->Remove(EditLogPath());
}

void CWordString::BreakEdits() {
  undo_.clear();
  redo_.clear();
  if (!log_off_ && log_started_ && !read_only_) env_->Remove(EditLogPath());
  log_off_ = true;
  log_started_ = false;
}

bool CWordString::StoreUpdatedIndex(std::vector<uint64_t> index, uint64_t first_added) {
  EditStep step{EditKind::kUpdate, Now(), {}};
  for (uint64_t j = 0; j < index.size(); ++j)
    if (index[j] >= first_added) step.ops.push_back({true, j, index[j]});
  if (step.ops.size() + index_.size() != index.size()) return false;
  return CommitStep(std::move(step));
}

bool CWordString::DroppedRecords(EntryReader& reader, std::vector<JournalRecord>* records) {
  std::vector<std::pair<uint64_t, DroppedLine>> lines(dropped_.begin(), dropped_.end());
  std::sort(lines.begin(), lines.end(),
            [](const auto& a, const auto& b) { return a.second.seq < b.second.seq; });
  for (const auto& [offset, d] : lines) {
    std::u16string line;
    if (!reader.LineAtOffset(offset, &line) || reader.failed()) return false;
    while (!line.empty() && line.back() == u'\r') line.pop_back();
    records->push_back({std::move(line), d.time, EditKindName(d.kind)});
  }
  return true;
}

Status CWordString::ReadJournalRecords(std::vector<JournalRecord>* newest_first) {
  return ReadJournal(env_, JournalPath(), newest_first);
}

CWordString::StoreResult CWordString::RestoreJournalRecord(const JournalRecord& record,
                                                           uint64_t* saved_index) {
  const std::u16string head = GetHeadword(record.line);
  const std::u16string text = GetEntryText(record.line);
  const std::u16string key = MapCase(KeepLetters(head));
  if (key.empty()) return StoreResult::kEmptyKey;
  std::u16string entry;
  bool exact = false;
  const uint64_t at = FindWord(key, &entry, &exact);
  if (exact && entry == text) {
    prompts_->ShowMessage(u"\"" + key + u"\"\nThis word already exist!");
    return StoreResult::kExists;
  }
  if (exact) m_nCurrent = at;
  store_kind_ = EditKind::kRestore;
  const StoreResult r = StoreEntry(exact, key, text, saved_index);
  store_kind_ = EditKind::kAdd;
  return r;
}

}  // namespace lexara
