#include "wordbase/word_string.h"

#include "base/text.h"
#include "wordbase/dict_files.h"
#include "wordbase/headword_form.h"
#include "wordbase/paths.h"
#include "wordbase/word_forms.h"

namespace lexara {

// ---------------------------------------------------------------------------
// CWordString: files

CWordString::CWordString(Env* env, std::string folder, AppConfig* config, ProgressSink* progress,
                         Prompts* prompts)
    : env_(env),
      folder_(std::move(folder)),
      config_(config),
      progress_(progress),
      prompts_(prompts) {}

CWordString::~CWordString() {
  if (retire_thread_.joinable()) retire_thread_.join();
}

void CWordString::Retire(std::vector<std::unique_ptr<File>> files) {
  if (retire_thread_.joinable()) retire_thread_.join();
  retire_thread_ = std::thread([files = std::move(files)]() mutable { files.clear(); });
}

std::string CWordString::EntryFilePathFor(const std::u16string& name) const {
  return EntryFilePathIn(folder_, name);
}

std::string CWordString::EntryFilePath() const { return EntryFilePathIn(folder_, m_strName); }

std::string CWordString::EntryFileWritePath() const {
  const std::string path = EntryFilePath();
  std::string target;
  // A link that leads nowhere is opened as it stands, and so refused.
  if (!env_->LinkTarget(path, &target).ok() || target.empty()) return path;
  return target;
}

std::string CWordString::IndexFilePath() const { return IndexFilePathIn(folder_, m_strName); }

void CWordString::ForgetOpenDictionary() {
  CloseInPlace();
  one_crlf_ = false;
  saved_copyable_ = false;
  saved_dat_.reset();
  saved_dic_.reset();
  index_.clear();
  index_ready_ = false;
  // The steps of the dictionary open before are gone with it; its edit log
  // stays on disk until a save, a discard or an open of its own.
  undo_.clear();
  redo_.clear();
  dropped_.clear();
  log_off_ = true;
  log_started_ = false;
  m_strName = config_->CurrentDict().m_strName;
  first_unordered_ = kNoPosition;
}

bool CWordString::OpenWordBase() {
  ForgetOpenDictionary();
  // A record that names no file of this folder, or the working files,
  // opens nothing and touches nothing.
  if (!IsValidDictionaryName(m_strName)) {
    prompts_->ShowMessage(u"\"" + m_strName + u"\"\nIncorrect name!");
    return false;
  }
  std::vector<uint64_t> saved;
  const Status read = ReadOffsetIndex(&saved);
  // An offset index that is there but cannot be read now may be all that
  // tells saved lines from unsaved ones: nothing is decided without it.
  if (!read.ok() && !read.IsNotFound() && !read.IsCorruption()) return false;
  const bool have_saved = read.ok();
  const bool have_entries = env_->Exists(EntryFilePath());
  // Besides the file times, an offset index whose end does not match the
  // entry file (written in the same second as lines appended after it, or
  // cut short) is built again, and so is one whose records are not the
  // lines of the entry file: a save from it would lose entries.
  bool outdated = IsIndexOutdated() || (have_entries && !IndexIsComplete());
  uint64_t base_end = 0;  // where the saved lines end
  if (!outdated && have_entries && (!have_saved || !CheckOffsetIndex(saved))) outdated = true;
  if (!outdated) {
    if (have_entries && !IsUtf16Lines(saved)) return false;
    // Found to be the lines of an entry file written after it, in the same
    // second: written again, so that its time tells that it is current.
    if (have_entries && EntryFileIsNewer() && !WriteOffsetIndex(saved)) return false;
    if (!(have_entries ? MakeWorkingIndex(saved) : CreateWorkingIndex())) return false;
    if (have_saved && !saved.empty()) base_end = saved.back();
  } else {
    std::vector<uint64_t> records;
    if (!ScanEntryFile(&records)) return false;
    if (!IsUtf16Lines(records)) return false;
    // Lines this program appended before it was stopped without a save
    // stand behind the saved length of the old offset index, which is kept
    // until they are saved.
    size_t first = 0;
    bool appended = false;
    if (have_saved && EntryFileIsNewer() && !HasAppendedLines(saved, records, &first, &appended))
      return false;
    if (appended) return RecoverAppendedLines(saved, records, first);
    if (!WriteOffsetIndex(records)) return false;
    if (!MakeWorkingIndex(records)) return false;
    base_end = records.back();
  }
  if (first_unordered_ != kNoPosition) DateBackIndex();
  NoteSavedFiles();
  m_bModified = false;
  m_nSavedDicLength = GetEntryFileLength();
  // No recovery was needed: an edit log left behind is of no use.
  ResetEdits(base_end);
  return true;
}

void CWordString::CloseInPlace() {
  in_place_ = false;
  index_mismatch_ = false;
  place_count_ = 0;
  place_dic_size_ = 0;
  place_dat_.reset();
  place_dic_.reset();
}

void CWordString::DateBackIndex() {
  if (read_only_) return;
  int64_t dic_time = 0, dat_time = 0;
  if (!env_->ModTime(EntryFilePath(), &dic_time).ok() ||
      !env_->ModTime(IndexFilePath(), &dat_time).ok() || dat_time < dic_time)
    return;
  env_->SetModTime(IndexFilePath(), dic_time - 1);
}

bool CWordString::OpenForReading() {
  ForgetOpenDictionary();
  m_bModified = false;
  if (!IsValidDictionaryName(m_strName)) return false;
  std::unique_ptr<File> dat, dic;
  if (!env_->Open(IndexFilePath(), OpenMode::kRead, &dat).ok() ||
      !env_->Open(EntryFilePath(), OpenMode::kRead, &dic).ok())
    return false;
  // Lines appended after the offset index, or an index dated back for
  // lines out of order: the open that checks every line is needed.
  FileStamp dic_stamp, dat_stamp;
  if (env_->Stamp(EntryFilePath(), &dic_stamp).ok() &&
      env_->Stamp(IndexFilePath(), &dat_stamp).ok()) {
    if (dic_stamp.mtime_ns > dat_stamp.mtime_ns) return false;
  } else if (IsIndexOutdated()) {
    return false;
  }
  uint64_t dat_size = 0, dic_size = 0;
  if (!dat->Size(&dat_size).ok() || !dic->Size(&dic_size).ok()) return false;
  // Two entries at least: a file of one line may be text of another
  // encoding, which only the full open tells.
  if (dat_size < 24 || dat_size % 8 != 0) return false;
  const uint64_t count = dat_size / 8 - 1;
  const uint64_t first = FirstLineOffset(dic.get());
  // The first record and the end record; every other one is checked when a
  // read goes through it.
  uint64_t head = 0, end = 0;
  size_t got = 0;
  if (!dat->ReadAt(0, &head, 8, &got).ok() || got != 8 || head != first) return false;
  if (!dat->ReadAt(count * 8, &end, 8, &got).ok() || got != 8) return false;
  // The end: the end of the file, or an empty line where indexing stopped.
  if (end > dic_size || end % 2 != 0) return false;
  if (end != dic_size) {
    unsigned char lf[2];
    if (!dic->ReadAt(end, lf, 2, &got).ok() || got != 2 || lf[0] != '\n' || lf[1] != 0)
      return false;
  }
  // Read by single records and lines, not mapped: a lookup then brings in
  // only the few pages it reads, whatever the dictionary's size.
  place_dat_ = std::move(dat);
  place_dic_ = std::move(dic);
  place_count_ = count;
  place_dic_size_ = dic_size;
  place_first_line_ = first;
  in_place_ = true;
  m_nSavedDicLength = dic_size;
  return true;
}

bool CWordString::IsIndexOutdated() {
  return CompareFileTimes(IndexFilePath(), EntryFilePath()) == -1;
}

int CWordString::CompareFileTimes(const std::string& first, const std::string& second) {
  std::unique_ptr<File> a, b;
  if (!env_->Open(first, OpenMode::kRead, &a).ok()) return -1;
  if (!env_->Open(second, OpenMode::kRead, &b).ok()) return +1;
  int64_t ta = 0, tb = 0;
  env_->ModTime(first, &ta);
  env_->ModTime(second, &tb);
  return ta < tb ? -1 : +1;
}

bool CWordString::BuildOffsetIndex() {
  std::vector<uint64_t> records;
  return ScanEntryFile(&records) && WriteOffsetIndex(records);
}

bool CWordString::RebuildIndexes() {
  CloseInPlace();
  std::vector<uint64_t> records;
  if (!ScanEntryFile(&records) || !IsUtf16Lines(records) || !WriteOffsetIndex(records) ||
      !MakeWorkingIndex(records))
    return false;
  if (first_unordered_ != kNoPosition) DateBackIndex();
  NoteSavedFiles();
  ResetEdits(records.back());
  return true;
}

void CWordString::NoteSavedFiles() {
  saved_copyable_ = false;
  saved_dat_.reset();
  saved_dic_.reset();
  if (read_only_ || first_unordered_ != kNoPosition || !one_crlf_) return;
  if (!env_->Open(IndexFilePath(), OpenMode::kRead, &saved_dat_).ok() ||
      !env_->Open(EntryFilePath(), OpenMode::kRead, &saved_dic_).ok() ||
      !env_->Stamp(EntryFilePath(), &saved_dic_stamp_).ok()) {
    saved_dat_.reset();
    saved_dic_.reset();
    return;
  }
  saved_length_ = saved_dic_stamp_.size;
  saved_copyable_ = true;
}

void CWordString::EntryFileAppended() {
  // The file grew by our own lines: its new time and size are ours.
  FileStamp now;
  if (saved_copyable_ && env_->Stamp(EntryFilePath(), &now).ok() &&
      now.device == saved_dic_stamp_.device && now.inode == saved_dic_stamp_.inode &&
      now.size >= saved_dic_stamp_.size)
    saved_dic_stamp_ = now;
  else
    saved_copyable_ = false;
}

bool CWordString::SavedLinesStand(const uint64_t** saved, size_t* lines) {
  // The same file (the kept handle keeps its identity from going to
  // another), changed by nobody but this program since.
  FileStamp now;
  if (!saved_dat_ || !env_->Stamp(EntryFilePath(), &now).ok() || !(now == saved_dic_stamp_))
    return false;
  const char* map = nullptr;
  uint64_t size = 0;
  if (!saved_dat_->Map(&map, &size).ok() || size < 16 || size % 8 != 0) return false;
  const auto* records = reinterpret_cast<const uint64_t*>(map);
  const size_t n = static_cast<size_t>(size / 8);
  for (size_t k = 1; k < n; ++k)
    if (records[k] <= records[k - 1]) return false;
  if (records[n - 1] > saved_length_) return false;
  *saved = records;
  *lines = n - 1;
  return true;
}

uint64_t CWordString::GetWordCount() {
  EntryReader reader(*this);
  return reader.Count();
}

uint64_t CWordString::GetEntryOffset(uint64_t index) {
  EntryReader reader(*this);
  return reader.Offset(index);
}

std::u16string CWordString::ReadEntryLine(uint64_t index) {
  EntryReader reader(*this);
  return reader.Line(index);
}

uint64_t CWordString::GetEntryFileLength() {
  std::unique_ptr<File> f;
  if (!env_->Open(EntryFilePathFor(config_->CurrentDict().m_strName), OpenMode::kRead, &f).ok())
    return 0;
  uint64_t size = 0;
  return f->Size(&size).ok() ? size : 0;
}

std::u16string CWordString::GetEntryTextAt(uint64_t index) {
  return GetEntryText(Trim(ReadEntryLine(index)));
}

std::u16string CWordString::GetHeadwordAt(uint64_t index) {
  return GetHeadword(Trim(ReadEntryLine(index)));
}

void CWordString::ReadHeadwords(std::vector<std::u16string>* words, uint64_t first, uint64_t end) {
  words->clear();
  EntryReader reader(*this);
  if (!reader.OpenEntries()) return;
  std::u16string line;
  for (uint64_t i = first; i < end; ++i) {
    reader.LineOf(i, &line);
    words->push_back(GetHeadword(Trim(line)));
  }
}

std::u16string CWordString::GetWrittenHeadwordAt(uint64_t index) {
  const CDictInfo& dict = config_->CurrentDict();
  return WrittenHeadword(Trim(ReadEntryLine(index)), dict.m_strUpCase, dict.m_strLoCase);
}

void CWordString::ReadWrittenHeadwords(std::vector<std::u16string>* words, uint64_t first,
                                       uint64_t end) {
  words->clear();
  EntryReader reader(*this);
  if (!reader.OpenEntries()) return;
  const CDictInfo& dict = config_->CurrentDict();
  std::u16string line;
  for (uint64_t i = first; i < end; ++i) {
    reader.LineOf(i, &line);
    words->push_back(WrittenHeadword(Trim(line), dict.m_strUpCase, dict.m_strLoCase));
  }
}

// ---------------------------------------------------------------------------
// CWordString: search

std::u16string CWordString::MapCase(std::u16string_view text) const {
  const CDictInfo& dict = config_->CurrentDict();
  return ::lexara::MapCase(text, dict.m_strUpCase, dict.m_strLoCase);
}

std::u16string CWordString::SearchKey(std::u16string_view headword) const {
  const CDictInfo& dict = config_->CurrentDict();
  return ::lexara::SearchKey(headword, dict.m_strUpCase, dict.m_strLoCase);
}

uint64_t CWordString::GetListCount() {
  uint64_t count = GetWordCount();
  if (list_view_ && count != 0) list_view_->SetScrollRange(count - 1);
  return count;
}

uint64_t CWordString::FindWord(std::u16string_view text, std::u16string* entry_text, bool* exact) {
  EntryReader reader(*this);
  return FindWordIn(reader, text, entry_text, exact);
}

uint64_t CWordString::FindWordIn(LineSource& reader, std::u16string_view text,
                                 std::u16string* entry_text, bool* exact) {
  const std::u16string r = KeepLetters(text);
  std::u16string a;
  const uint64_t n = reader.Count();
  if (list_view_ && n != 0) list_view_->SetScrollRange(n - 1);
  *exact = false;
  if (n == 0) return kNoPosition;  // no entry to return and none to read
  uint64_t lo = 0, hi = n - 1;
  uint64_t position = hi;
  if (!r.empty()) {
    if (!reader.OpenLines()) return kNoPosition;
    std::u16string line;
    uint64_t mid = 0;
    bool last = true;
    // A lone entry is compared like any other: it is a match only when its
    // key is the text's key, and otherwise the one place there is.
    while (n > 1) {
      mid = lo + (hi - lo) / 2;
      reader.LineAt(mid, &line);
      a = SearchKey(HeadwordOf(line));
      last = (lo == hi - 1);
      if (a < r)
        lo = mid;
      else
        hi = mid;
      if (a == r || last) break;
    }
    position = mid;
    if (last && hi == n - 1) {
      reader.LineAt(hi, &line);
      a = SearchKey(HeadwordOf(line));
      position = hi;
    }
    if (entry_text) *entry_text = GetEntryText(line);
  }
  if (r >= a) position = hi;
  *exact = (a == r);
  return position;
}

bool CWordString::TryWord(std::u16string_view candidate, uint64_t* index) {
  std::u16string entry;
  bool exact = false;
  *index = FindWord(candidate, &entry, &exact);
  return exact;
}

bool CWordString::FindBaseForm(std::u16string_view w, uint64_t* index) {
  EntryReader reader(*this);
  TryWordFn try_word = [&](std::u16string_view candidate, uint64_t* found) {
    std::u16string entry;
    bool exact = false;
    *found = FindWordIn(reader, candidate, &entry, &exact);
    return exact;
  };
  return ::lexara::FindBaseForm(w, try_word, index);
}

}  // namespace lexara
