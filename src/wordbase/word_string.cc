#include "wordbase/word_string.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "wordbase/dict_files.h"
#include "base/text.h"
#include "wordbase/word_forms.h"

namespace lexara {

static_assert(std::endian::native == std::endian::little,
              "word base files are little-endian and read in place");

namespace {

constexpr size_t kCopyBlock = 20480;
constexpr size_t kLineProbe = 512;
constexpr size_t kWriteBlock = 1 << 20;
// Reads of every line in index order go through a window of this size (or
// a mapping of the entry file).
constexpr size_t kCheckWindow = 1 << 20;

uint64_t DecodeU64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Position of the first line feed code unit in bytes [from, n) of p, where
// code units start at even byte positions; npos when there is none.
size_t FindLineFeed(const char* p, size_t from, size_t n) {
  while (from + 1 < n) {
    const void* hit = std::memchr(p + from, '\n', n - from - 1);
    if (!hit) return std::string::npos;
    size_t b = static_cast<size_t>(static_cast<const char*>(hit) - p);
    if ((b & 1) == 0 && p[b + 1] == 0) return b;
    from = b + 1;
  }
  return std::string::npos;
}

// Index of the first code unit equal to the ASCII character c in bytes
// [0, n) of p (code units at even positions); n / 2 when there is none.
size_t FindUnit(const char* p, size_t n, char c) {
  size_t from = 0;
  while (from + 1 < n) {
    const void* hit = std::memchr(p + from, c, n - from - 1);
    if (!hit) break;
    size_t b = static_cast<size_t>(static_cast<const char*>(hit) - p);
    if ((b & 1) == 0 && p[b + 1] == 0) return b / 2;
    from = b + 1;
  }
  return n / 2;
}

// One pass over a line at p (code units at even positions) of the n bytes
// left: the byte position of its line feed (npos when the bytes end first)
// and, in *at_sign, that of its first "@" before the line feed (npos when
// there is none).
size_t ScanLine(const char* p, size_t n, size_t* at_sign) {
  *at_sign = std::string::npos;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), at = _mm_set1_epi8('@'), zero = _mm_setzero_si128();
  for (; i + 17 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Bit b: byte b + 1 is 0, so that byte b starts the code unit b, 0.
    const unsigned high_zero = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)), zero)));
    const unsigned even = 0x5555u & high_zero;
    const unsigned lfs = even & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    if (*at_sign == std::string::npos) {
      unsigned ats = even & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, at)));
      if (lfs) ats &= (lfs & (~lfs + 1)) - 1;  // only before the line feed
      if (ats) *at_sign = i + static_cast<size_t>(std::countr_zero(ats));
    }
    if (lfs) return i + static_cast<size_t>(std::countr_zero(lfs));
  }
#endif
  for (; i + 1 < n; i += 2) {
    if (p[i + 1] != 0) continue;
    if (p[i] == '\n') return i;
    if (p[i] == '@' && *at_sign == std::string::npos) *at_sign = i;
  }
  return std::string::npos;
}

// Headword order, eight bytes at a time over the common beginning.
int CompareUnits(std::u16string_view a, std::u16string_view b) {
  const size_t m = std::min(a.size(), b.size());
  size_t i = 0;
  while (i + 4 <= m) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) {
      i += static_cast<size_t>(std::countr_zero(x ^ y)) / 16;
      return a[i] < b[i] ? -1 : 1;
    }
    i += 4;
  }
  for (; i < m; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// LineScanner

bool LineScanner::Fill() {
  // Keep the unread bytes, then append one block.
  if (start_ > 0) {
    buf_.erase(0, start_);
    start_ = 0;
  }
  size_t old = buf_.size();
  buf_.resize(old + block_);
  size_t got = 0;
  status_ = file_->Read(buf_.data() + old, block_, &got);
  buf_.resize(old + got);
  if (!status_.ok() || got == 0) eof_ = true;
  return got > 0;
}

bool LineScanner::Next(std::u16string* line) {
  size_t scanned = 0;  // bytes behind start_ already searched, always even
  for (;;) {
    const char* p = buf_.data() + start_;
    const size_t avail = buf_.size() - start_;
    size_t lf = FindLineFeed(p, scanned, avail);
    if (lf != std::string::npos) {
      line->resize(lf / 2);
      std::memcpy(line->data(), p, lf);
      pos_ += lf + 2;
      start_ += lf + 2;
      return true;
    }
    if (eof_) {
      size_t units = avail / 2;  // a lone trailing byte is not a code unit
      if (units == 0) return false;
      line->resize(units);
      std::memcpy(line->data(), p, units * 2);
      pos_ += units * 2;
      start_ = buf_.size();
      return true;
    }
    scanned = avail & ~size_t{1};
    Fill();
  }
}

// ---------------------------------------------------------------------------
// EntryReader

bool EntryReader::OpenIndex() {
  if (!index_tried_) {
    index_tried_ = true;
    // The working index as it was last read, while the file is unchanged.
    cached_ = ws_.CachedWorkingIndex();
    if (cached_) return true;
    if (!ws_.env_->Open(ws_.WorkingIndexPath(), OpenMode::kRead, &index_).ok()) failed_ = true;
  }
  return cached_ != nullptr || index_ != nullptr;
}

uint64_t EntryReader::Count() {
  if (!OpenIndex()) return 0;
  if (cached_) return cached_->size();
  uint64_t size = 0;
  if (!index_->Size(&size).ok()) {
    failed_ = true;
    return 0;
  }
  return size / 8;
}

uint64_t EntryReader::Offset(uint64_t index) {
  if (!OpenIndex()) return 0;
  if (cached_) {
    if (index >= cached_->size()) {
      failed_ = true;
      return 0;
    }
    return (*cached_)[index];
  }
  unsigned char b[8];
  size_t got = 0;
  if (!index_->ReadAt(index * 8, b, 8, &got).ok() || got != 8) {
    failed_ = true;
    return 0;
  }
  return DecodeU64(b);
}

bool EntryReader::OpenEntries() {
  if (entries_) return true;
  if (!ws_.Note(ws_.env_->Open(ws_.EntryFilePath(), OpenMode::kRead, &entries_))) {
    failed_ = true;
    return false;
  }
  // Passes through the file in order read it through a mapping; searches,
  // which touch a few lines, read them one by one.
  if (window_ > 0) entries_mapped_ = entries_->Map(&entries_map_, &entries_map_size_).ok();
  return true;
}

bool EntryReader::LineAtOffset(uint64_t offset, std::u16string* line) {
  line->clear();
  if (!entries_) return false;
  if (entries_mapped_) {
    if (offset >= entries_map_size_) return false;  // the end of the file
    const char* p = entries_map_ + offset;
    const size_t avail = static_cast<size_t>(entries_map_size_ - offset);
    size_t lf = FindLineFeed(p, 0, avail);
    const size_t bytes = lf != std::string::npos ? lf : (avail & ~size_t{1});
    line->resize(bytes / 2);
    std::memcpy(line->data(), p, bytes);
    return lf != std::string::npos || bytes > 0;
  }
  if (window_ > 0) {
    // Serve the line from the window when it lies wholly inside; else move
    // the window to start at the line.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (offset >= win_start_ && offset < win_start_ + win_.size() &&
          ((offset - win_start_) & 1) == 0) {
        size_t rel = static_cast<size_t>(offset - win_start_);
        size_t lf = FindLineFeed(win_.data() + rel, 0, win_.size() - rel);
        if (lf != std::string::npos) {
          line->resize(lf / 2);
          std::memcpy(line->data(), win_.data() + rel, lf);
          return true;
        }
      }
      if (attempt == 1) break;
      win_.resize(window_);
      size_t got = 0;
      if (!entries_->ReadAt(offset, win_.data(), window_, &got).ok()) {
        // A read error is not the end of the file: nothing is returned.
        win_.clear();
        failed_ = true;
        return false;
      }
      win_.resize(got);
      win_start_ = offset;
      if (got < window_) break;  // the window reaches the end: read below
    }
  }
  buf_.clear();
  size_t scanned = 0;
  for (size_t want = kLineProbe;; want *= 2) {
    size_t old = buf_.size();
    buf_.resize(old + want);
    size_t got = 0;
    if (!entries_->ReadAt(offset + old, buf_.data() + old, want, &got).ok()) {
      failed_ = true;
      return false;
    }
    buf_.resize(old + got);
    size_t lf = FindLineFeed(buf_.data(), scanned, buf_.size());
    if (lf != std::string::npos) {
      line->resize(lf / 2);
      std::memcpy(line->data(), buf_.data(), lf);
      return true;
    }
    if (got < want) {  // end of file
      size_t units = buf_.size() / 2;
      line->resize(units);
      std::memcpy(line->data(), buf_.data(), units * 2);
      return units > 0;
    }
    scanned = buf_.size() & ~size_t{1};
  }
}

bool EntryReader::StartsLine(uint64_t offset) {
  if (!OpenEntries() || offset % 2 != 0) return false;
  if (offset == 0) return true;
  if (offset == 2 && CWordString::FirstLineOffset(entries_.get()) == 2) return true;
  const uint64_t at = offset - 2;
  if (entries_mapped_)
    return offset <= entries_map_size_ && entries_map_[at] == '\n' && entries_map_[at + 1] == 0;
  if (at >= win_start_ && at + 2 <= win_start_ + win_.size())
    return win_[at - win_start_] == '\n' && win_[at - win_start_ + 1] == 0;
  char b[2];
  size_t got = 0;
  if (!entries_->ReadAt(at, b, 2, &got).ok()) {
    failed_ = true;
    return false;
  }
  return got == 2 && b[0] == '\n' && b[1] == 0;
}

uint64_t EntryReader::FirstLine() {
  return OpenEntries() ? CWordString::FirstLineOffset(entries_.get()) : 0;
}

uint64_t EntryReader::EntriesSize() {
  if (!OpenEntries()) return 0;
  if (entries_mapped_) return entries_map_size_;
  uint64_t size = 0;
  if (!entries_->Size(&size).ok()) failed_ = true;
  return size;
}

std::u16string EntryReader::Line(uint64_t index) {
  std::u16string line;
  if (!OpenEntries()) return line;
  LineAtOffset(Offset(index), &line);
  return line;
}

// ---------------------------------------------------------------------------
// CWordString: files

CWordString::CWordString(Env* env, std::string folder, AppConfig* config, ProgressSink* progress,
                         Prompts* prompts)
    : env_(env), folder_(std::move(folder)), config_(config), progress_(progress),
      prompts_(prompts) {}

CWordString::~CWordString() = default;

std::string CWordString::EntryFilePathFor(const std::u16string& name) const {
  return EntryFilePathIn(folder_, name);
}

std::string CWordString::EntryFilePath() const { return EntryFilePathIn(folder_, m_strName); }

std::string CWordString::IndexFilePath() const { return IndexFilePathIn(folder_, m_strName); }

namespace {

// The working index of a folder is written by every word base object of the
// process that opens a dictionary there; each write counts here, so that no
// object keeps offsets another one has replaced, whatever the file's times.
std::mutex g_generation_mu;
std::unordered_map<std::string, uint64_t>& Generations() {
  static auto* generations = new std::unordered_map<std::string, uint64_t>;
  return *generations;
}

uint64_t Generation(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_generation_mu);
  return Generations()[path];
}

uint64_t NextGeneration(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_generation_mu);
  return ++Generations()[path];
}

}  // namespace

bool CWordString::OpenWordBase() {
  m_strName = config_->CurrentDict().m_strName;
  first_unordered_ = kNoPosition;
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
  if (!outdated && have_entries && (!have_saved || !CheckOffsetIndex(saved))) outdated = true;
  if (!outdated) {
    if (have_entries && !IsUtf16Lines(saved)) return false;
    if (!(have_entries ? MakeWorkingIndex(saved) : CreateWorkingIndex())) return false;
  } else {
    std::vector<uint64_t> records;
    if (!ScanEntryFile(&records)) return false;
    if (!IsUtf16Lines(records)) return false;
    // Lines this program appended before it was stopped without a save
    // stand behind the saved length of the old offset index, which is kept
    // until they are saved.
    size_t first = 0;
    bool appended = false;
    if (have_saved && EntryFileIsNewer() &&
        !HasAppendedLines(saved, records, &first, &appended))
      return false;
    if (appended) return RecoverAppendedLines(records, first);
    if (!WriteOffsetIndex(records, false)) return false;
    if (!MakeWorkingIndex(records)) return false;
  }
  m_bModified = false;
  m_nSavedDicLength = GetEntryFileLength();
  return true;
}

bool CWordString::IsUtf16Lines(const std::vector<uint64_t>& records) {
  // One line and no line feed code unit: either a one-entry dictionary or
  // text in another encoding, whose line feeds are single bytes. Such a file
  // is never written to, since an append or a save would garble it.
  if (records.size() != 2) return true;
  std::unique_ptr<File> dic;
  uint64_t size = 0;
  if (!env_->Open(EntryFilePath(), OpenMode::kRead, &dic).ok() || !dic->Size(&size).ok())
    return true;
  const uint64_t end = size & ~uint64_t{1};
  unsigned char last[2] = {0, 0};
  size_t got = 0;
  if (end >= 2 && dic->ReadAt(end - 2, last, 2, &got).ok() && got == 2 && last[0] == '\n' &&
      last[1] == 0)
    return true;
  bool byte_line_feed = false;
  const char* data = nullptr;
  uint64_t mapped = 0;
  if (dic->Map(&data, &mapped).ok()) {
    byte_line_feed = std::memchr(data, '\n', static_cast<size_t>(mapped)) != nullptr;
  } else {
    std::string block(kCopyBlock, '\0');
    for (uint64_t at = 0; at < size && !byte_line_feed; at += kCopyBlock) {
      if (!dic->ReadAt(at, block.data(), kCopyBlock, &got).ok()) return true;
      byte_line_feed = std::memchr(block.data(), '\n', got) != nullptr;
    }
  }
  if (!byte_line_feed) return true;
  prompts_->ShowMessage(m_strName + u".DIC is not a Lexara word base (UTF-16LE lines)");
  return false;
}

uint64_t CWordString::FirstLineOffset(File* dic) {
  // A byte-order mark (UTF-16LE) before the first line is not part of it.
  unsigned char bom[2];
  size_t got = 0;
  return dic->ReadAt(0, bom, 2, &got).ok() && got == 2 && bom[0] == 0xFF && bom[1] == 0xFE ? 2
                                                                                            : 0;
}

Status CWordString::ReadOffsetIndex(std::vector<uint64_t>* records) {
  records->clear();
  std::unique_ptr<File> f;
  uint64_t size = 0;
  Status s = env_->Open(IndexFilePath(), OpenMode::kRead, &f);
  if (s.ok()) s = f->Size(&size);
  if (!s.ok()) return s;
  if (size < 8 || size % 8 != 0) return Status::Corruption(IndexFilePath() + ": not 8-byte records");
  records->resize(static_cast<size_t>(size / 8));
  size_t got = 0;
  s = f->ReadAt(0, records->data(), static_cast<size_t>(size), &got);
  if (s.ok() && got != size) s = Status::IOError(IndexFilePath() + ": read short");
  if (!s.ok()) records->clear();
  return s;
}

bool CWordString::IndexIsComplete() {
  std::unique_ptr<File> dat, dic;
  uint64_t dat_size = 0, dic_size = 0;
  if (!env_->Open(IndexFilePath(), OpenMode::kRead, &dat).ok() || !dat->Size(&dat_size).ok())
    return false;
  if (dat_size < 8 || dat_size % 8 != 0) return false;
  unsigned char b[8];
  size_t got = 0;
  if (!dat->ReadAt(dat_size - 8, b, 8, &got).ok() || got != 8) return false;
  const uint64_t end = DecodeU64(b);
  if (!env_->Open(EntryFilePath(), OpenMode::kRead, &dic).ok() || !dic->Size(&dic_size).ok())
    return false;
  if (end == dic_size) return true;
  if (end > dic_size) return false;
  // Indexing stops at an empty line: the end record then points at a lone
  // line feed.
  unsigned char lf[2];
  return dic->ReadAt(end, lf, 2, &got).ok() && got == 2 && lf[0] == '\n' && lf[1] == 0;
}

bool CWordString::CheckOffsetIndex(const std::vector<uint64_t>& records) {
  first_unordered_ = kNoPosition;
  EntryReader reader(*this);
  reader.SetWindow(kCheckWindow);
  // The first record: the start of the file, or behind its byte-order mark.
  if (records.empty() || !reader.OpenEntries() || records[0] != reader.FirstLine()) return false;
  const uint64_t size = reader.EntriesSize();
  const size_t n = records.size() - 1;
  std::u16string line, previous;
  // Each record is where the line before it ended: no line is left out, and
  // none is named twice or in the middle.
  for (size_t k = 0; k < n; ++k) {
    const uint64_t offset = records[k];
    if (offset >= size || !reader.LineAtOffset(offset, &line)) return false;
    const uint64_t after = offset + line.size() * 2;
    const uint64_t next = after + 2 <= size ? after + 2 : after;  // behind its line feed
    if (records[k + 1] != next) return false;
    if (k > 0 && first_unordered_ == kNoPosition && HeadwordOf(line) < HeadwordOf(previous))
      first_unordered_ = k;
    previous.swap(line);
  }
  // The end: the end of the file, or an empty line (IndexIsComplete has
  // looked at the line feed there).
  return !reader.failed() && records[n] <= size;
}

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
  return ScanEntryFile(&records) && WriteOffsetIndex(records, false);
}

bool CWordString::ScanEntryFile(std::vector<uint64_t>* records) {
  ProgressScope progress(progress_);
  progress->SetStep(1);
  progress->SetStatusText(u"Create Date Basa");
  records->clear();
  first_unordered_ = kNoPosition;

  std::unique_ptr<File> dic;
  if (!env_->Open(EntryFilePath(), OpenMode::kRead, &dic).ok()) return false;
  uint64_t length = 0;
  if (!dic->Size(&length).ok()) return false;
  const uint64_t u = (length / 8) / 100;
  progress->SetRange(0, 100);
  std::array<uint64_t, 100> thresholds;
  for (uint64_t j = 0; j < 100; ++j) thresholds[j] = j * u * 8;

  uint64_t p = 0;
  size_t j = 0;
  uint64_t line_number = 0;
  auto note_order = [&](std::u16string_view head, std::u16string_view previous) {
    if (line_number > 0 && first_unordered_ == kNoPosition && CompareUnits(head, previous) < 0)
      first_unordered_ = line_number;
    ++line_number;
  };
  const char* mapped = nullptr;
  uint64_t mapped_size = 0;
  if (dic->Map(&mapped, &mapped_size).ok()) {
    // The pass over the file in place: no line is copied.
    records->reserve(static_cast<size_t>(mapped_size / 64) + 16);
    const uint64_t end = mapped_size & ~uint64_t{1};  // a lone last byte is no code unit
    uint64_t pos = FirstLineOffset(dic.get());
    bool empty_line = false;
    std::u16string_view previous;
    for (;;) {
      if (j < 100 && p > thresholds[j]) {
        progress->StepIt();
        ++j;
      }
      if (empty_line) break;
      p = pos;
      records->push_back(p);
      if (pos >= end) break;
      const char* at = mapped + pos;
      const size_t avail = static_cast<size_t>(end - pos);
      size_t at_sign = std::string::npos;
      const size_t lf = ScanLine(at, avail, &at_sign);
      const size_t bytes = lf == std::string::npos ? avail : lf;
      pos += lf == std::string::npos ? avail : lf + 2;
      empty_line = bytes == 0;
      if (!empty_line) {
        // The headword: up to the first "@", else the first U+0001, else
        // nothing. Headwords are short; the loops stop early.
        const char16_t* units = reinterpret_cast<const char16_t*>(at);
        const size_t n = bytes / 2;
        size_t h = at_sign != std::string::npos && at_sign < bytes ? at_sign / 2 : n;
        if (h == n) {
          h = FindUnit(at, bytes, '\x01');
          if (h == n) h = 0;
        }
        std::u16string_view head(units, h);
        note_order(head, previous);
        previous = head;
      }
    }
    return true;
  }
  const uint64_t start = FirstLineOffset(dic.get());
  if (!dic->Seek(start).ok()) return false;
  LineScanner scanner(dic.get(), 1 << 20, start);
  std::u16string line = u"*";
  std::u16string previous;
  for (;;) {
    if (j < 100 && p > thresholds[j]) {
      progress->StepIt();
      ++j;
    }
    if (line.empty()) break;
    p = scanner.position();
    records->push_back(p);
    if (!scanner.Next(&line)) break;
    if (!line.empty()) {
      std::u16string_view head = HeadwordOf(line);
      note_order(head, previous);
      previous.assign(head);
    }
  }
  return scanner.status().ok();
}

bool CWordString::WriteScratchIndex(const std::vector<uint64_t>& records, bool durable) {
  std::unique_ptr<File> f;
  if (!Note(env_->Open(ScratchIndexPath(), OpenMode::kCreateFresh, &f))) return false;
  const char* p = reinterpret_cast<const char*>(records.data());
  size_t left = records.size() * 8;
  bool ok = true;
  while (ok && left > 0) {
    const size_t n = std::min(left, kWriteBlock);
    ok = f->Write(p, n).ok();
    p += n;
    left -= n;
  }
  if (ok && durable) ok = f->Sync().ok();
  f.reset();
  if (!ok) env_->Remove(ScratchIndexPath());
  return ok;
}

bool CWordString::WriteOffsetIndex(const std::vector<uint64_t>& records, bool durable) {
  if (read_only_) return true;  // the records serve from memory
  // Written beside the offset index and renamed over it: an old index stays
  // whole until the new one is, since the recovery of unsaved lines reads it.
  if (!WriteScratchIndex(records, durable)) return false;
  if (!env_->Rename(ScratchIndexPath(), IndexFilePath()).ok()) {
    env_->Remove(ScratchIndexPath());
    return false;
  }
  return true;
}

bool CWordString::MakeWorkingIndex(const std::vector<uint64_t>& records) {
  if (first_unordered_ == kNoPosition || records.size() < 2) {
    if (!read_only_ || records.empty()) return CreateWorkingIndex();
    return StoreWorkingIndex(std::vector<uint64_t>(records.begin(), records.end() - 1));
  }
  // Lines out of headword order (a file of another program): searched in a
  // sorted working index, and left in the file as they are.
  std::vector<uint64_t> sorted(records.begin(), records.end() - 1);
  if (!SortByHeadword(&sorted) || !StoreWorkingIndex(sorted)) {
    prompts_->ShowMessage(u"Problem with creating cache file");
    return false;
  }
  return true;
}

bool CWordString::SortByHeadword(std::vector<uint64_t>* offsets) {
  struct Line {
    uint64_t offset;
    size_t head_start, head_len;
  };
  std::u16string heads;
  std::vector<Line> lines;
  lines.reserve(offsets->size());
  EntryReader reader(*this);
  reader.SetWindow(kCheckWindow);
  if (!reader.OpenEntries()) return false;
  std::u16string line;
  for (uint64_t off : *offsets) {
    reader.LineAtOffset(off, &line);
    std::u16string_view head = HeadwordOf(line);
    lines.push_back({off, heads.size(), head.size()});
    heads.append(head);
  }
  if (reader.failed()) return false;
  auto head = [&](const Line& l) {
    return std::u16string_view(heads).substr(l.head_start, l.head_len);
  };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const Line& a, const Line& b) { return head(a) < head(b); });
  for (size_t k = 0; k < lines.size(); ++k) (*offsets)[k] = lines[k].offset;
  return true;
}

bool CWordString::CreateWorkingIndex() {
  if (read_only_) {
    std::vector<uint64_t> records;
    if (!ReadOffsetIndex(&records).ok()) {
      prompts_->ShowMessage(u"Problem with creating cache file");
      return false;
    }
    records.pop_back();
    return StoreWorkingIndex(records);
  }
  if (!CopyFileData(IndexFilePath(), WorkingIndexPath())) {
    prompts_->ShowMessage(u"Problem with creating cache file");
    return false;
  }
  std::unique_ptr<File> f;
  if (!env_->Open(WorkingIndexPath(), OpenMode::kWriteExisting, &f).ok()) return false;
  uint64_t size = 0;
  if (!f->Size(&size).ok()) return false;
  const bool cut = f->SetLength(size >= 8 ? size - 8 : 0).ok();
  WorkingIndexWritten();
  return cut;
}

bool CWordString::CopyFileData(const std::string& source, const std::string& target) {
  // Whatever happens below, a kept copy of the target is no longer known to
  // match it.
  struct Written {
    CWordString* ws;
    const std::string& target;
    ~Written() {
      if (target == ws->WorkingIndexPath()) ws->WorkingIndexWritten();
    }
  } written{this, target};
  std::unique_ptr<File> in, out;
  if (!env_->Open(source, OpenMode::kRead, &in).ok()) return false;
  if (!env_->Open(target, OpenMode::kCreateFresh, &out).ok()) return false;
  std::string buf(kCopyBlock, '\0');
  for (;;) {
    size_t got = 0;
    if (!in->Read(buf.data(), kCopyBlock, &got).ok()) return false;
    if (got > 0 && !out->Write(buf.data(), got).ok()) return false;
    if (got < kCopyBlock) break;
  }
  return true;
}

void CWordString::WorkingIndexWritten(const std::vector<uint64_t>* written) {
  index_cache_valid_ = false;
  index_generation_ = NextGeneration(WorkingIndexPath());
  if (!written) {
    index_cache_.clear();
    return;
  }
  FileStamp stamp;
  if (!env_->Stamp(WorkingIndexPath(), &stamp).ok() || stamp.size != written->size() * 8) return;
  index_cache_ = *written;
  index_stamp_ = stamp;
  index_cache_valid_ = true;
}

const std::vector<uint64_t>* CWordString::CachedWorkingIndex() {
  if (read_only_) return &index_cache_;
  FileStamp stamp;
  if (!env_->Stamp(WorkingIndexPath(), &stamp).ok()) {
    index_cache_.clear();
    index_cache_valid_ = false;
    return nullptr;
  }
  // Kept offsets serve while no write of this process came since, and the
  // file is the one they were read from (for writes of other programs).
  const uint64_t generation = Generation(WorkingIndexPath());
  if (index_cache_valid_ && generation == index_generation_ && stamp == index_stamp_)
    return &index_cache_;
  index_cache_valid_ = false;
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!env_->Open(WorkingIndexPath(), OpenMode::kRead, &f).ok() || !f->Size(&size).ok() ||
      size != stamp.size)
    return nullptr;
  index_cache_.resize(size / 8);
  size_t got = 0;
  if (!f->ReadAt(0, index_cache_.data(), index_cache_.size() * 8, &got).ok() ||
      got != index_cache_.size() * 8) {
    index_cache_.clear();
    return nullptr;
  }
  // Written again meanwhile: not to be trusted.
  FileStamp after;
  if (!env_->Stamp(WorkingIndexPath(), &after).ok() || !(after == stamp) ||
      Generation(WorkingIndexPath()) != generation)
    return nullptr;
  index_stamp_ = stamp;
  index_generation_ = generation;
  index_cache_valid_ = true;
  return &index_cache_;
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

void CWordString::ReadHeadwords(std::vector<std::u16string>* words, uint64_t first,
                                uint64_t end) {
  words->clear();
  EntryReader reader(*this);
  if (!reader.OpenEntries()) return;
  std::u16string line;
  for (uint64_t i = first; i < end; ++i) {
    reader.LineAtOffset(reader.Offset(i), &line);
    words->push_back(GetHeadword(Trim(line)));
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

uint64_t CWordString::FindWord(std::u16string_view text, std::u16string* entry_text,
                               bool* exact) {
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
  if (n == 1) {
    *exact = true;
    return 0;
  }
  uint64_t lo = 0, hi = n - 1;
  uint64_t position = hi;
  if (!r.empty()) {
    if (!reader.OpenLines()) return kNoPosition;
    std::u16string line;
    uint64_t mid;
    bool last;
    for (;;) {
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
