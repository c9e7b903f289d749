#include "wordbase/offset_index.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "wordbase/word_string.h"

namespace lexara {

static_assert(std::endian::native == std::endian::little,
              "word base files are little-endian and read in place");

namespace {

constexpr size_t kCopyBlock = 1 << 20;
constexpr size_t kWriteBlock = 1 << 20;
// Reads of every line in index order go through a window of this size (or
// a mapping of the entry file).
constexpr size_t kCheckWindow = 1 << 20;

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
  // Sixteen bytes, eight code units, at a time: p and every line start are
  // even, so the lanes of a 16-bit compare are the code units.
  const __m128i lf = _mm_set1_epi16('\n'), at = _mm_set1_epi16('@');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, lf)));
    if (*at_sign == std::string::npos) {
      unsigned ats = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, at)));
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

// The entry file's bytes for the one pass of an index build: its mapping,
// or blocks read forward and kept until the line they hold has been seen.
class EntryBytes {
 public:
  // The line starting at pos: *p its bytes (valid until the next call),
  // *bytes their number without the line feed, *at_sign the byte position
  // of its first "@" before the line feed (npos when there is none), *next
  // where the next line starts. *end when no code unit is left at pos.
  struct Line {
    const char* p = nullptr;
    size_t bytes = 0;
    size_t at_sign = std::string::npos;
    uint64_t next = 0;
    bool end = false;
  };

  // Through the mapping of dic (end: its size).
  EntryBytes(const char* map, uint64_t size)
      : mapped_(true), map_(map), map_end_(size & ~uint64_t{1}) {}
  // Reading dic forward from start, where it stands.
  EntryBytes(File* dic, uint64_t start) : dic_(dic), buf_start_(start) {}

  bool stable() const { return mapped_; }  // *p stays valid

  // pos is even and no smaller than in the call before.
  Status LineAt(uint64_t pos, Line* line) {
    if (mapped_) {
      if (pos >= map_end_) {
        line->end = true;
        return Status::OK();
      }
      line->p = map_ + pos;
      const size_t avail = static_cast<size_t>(map_end_ - pos);
      const size_t lf = ScanLine(line->p, avail, &line->at_sign);
      line->bytes = lf == std::string::npos ? avail : lf;
      line->next = pos + (lf == std::string::npos ? avail : lf + 2);
      return Status::OK();
    }
    size_t scanned = 0;  // bytes of the line already searched, always even
    line->at_sign = std::string::npos;
    for (;;) {
      const size_t rel = static_cast<size_t>(pos - buf_start_);
      const char* p = buf_.data() + rel;
      const size_t avail = len_ - rel;
      size_t at_sign = std::string::npos;
      size_t lf = ScanLine(p + scanned, avail - scanned, &at_sign);
      if (line->at_sign == std::string::npos && at_sign != std::string::npos)
        line->at_sign = scanned + at_sign;
      if (lf != std::string::npos || eof_) {
        const size_t bytes = lf != std::string::npos ? scanned + lf : avail & ~size_t{1};
        line->p = p;
        line->bytes = bytes;
        line->end = lf == std::string::npos && bytes == 0;
        line->next = pos + bytes + (lf != std::string::npos ? 2 : 0);
        return Status::OK();
      }
      scanned = avail & ~size_t{1};
      // Keep the line's bytes at the front, and read behind them into room
      // of at least a block that grows with the line, so that a long line
      // is searched in few passes.
      if (rel > 0) std::memmove(buf_.data(), p, avail);
      len_ = avail;
      buf_start_ = pos;
      if (buf_.size() - len_ < std::max(kScanBlock, len_) / 2)
        buf_.resize(len_ + std::max(kScanBlock, len_));
      size_t got = 0;
      Status s = dic_->Read(buf_.data() + len_, buf_.size() - len_, &got);
      if (!s.ok()) return s;
      len_ += got;
      if (got == 0) eof_ = true;
    }
  }

 private:
  static constexpr size_t kScanBlock = 1 << 20;

  bool mapped_ = false;
  const char* map_ = nullptr;  // null for an empty file
  uint64_t map_end_ = 0;
  File* dic_ = nullptr;
  std::string buf_;
  size_t len_ = 0;          // bytes of buf_ read
  uint64_t buf_start_ = 0;  // file position of buf_[0]
  bool eof_ = false;
};

}  // namespace

namespace {

// Byte position of the first code unit c in bytes [0, n) of p (even, code
// units at even positions); npos when there is none.
inline size_t FindUnit16(const char* p, size_t n, char16_t c) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi16(static_cast<short>(c));
  for (; i + 32 <= n; i += 32) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), v);
    const __m128i b =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16)), v);
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(a)) |
                       static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
    if (m) return i + static_cast<size_t>(std::countr_zero(m));
  }
  for (; i + 16 <= n; i += 16) {
    const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), v)));
    if (m) return i + static_cast<size_t>(std::countr_zero(m));
  }
#endif
  for (; i + 1 < n; i += 2) {
    char16_t u;
    std::memcpy(&u, p + i, 2);
    if (u == c) return i;
  }
  return std::string::npos;
}

// The first "@" or line feed code unit in bytes [0, n) of p, as FindUnit16.
inline size_t FindHeadEnd(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i at = _mm_set1_epi16('@'), lf = _mm_set1_epi16('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, at), _mm_cmpeq_epi16(v, lf))));
    if (m) return i + static_cast<size_t>(std::countr_zero(m));
  }
#endif
  for (; i + 1 < n; i += 2)
    if (p[i + 1] == 0 && (p[i] == '@' || p[i] == '\n')) return i;
  return std::string::npos;
}

// Whether a line of `bytes` bytes at p, ended by a line feed, is written by
// a save exactly as it stands: one CR before the line feed, after a code
// unit that is not one.
inline bool EndsInOneCrLf(const char* p, size_t bytes) {
  return bytes >= 4 && p[bytes - 2] == '\r' && p[bytes - 1] == 0 &&
         !(p[bytes - 4] == '\r' && p[bytes - 3] == 0);
}

// The pass of ScanEntryLines over a mapped file: every line feed found by
// one tight loop, each headword by a short search from its line's start.
void ScanMapped(const char* map, uint64_t size, uint64_t start, ProgressScope& progress,
                const std::array<uint64_t, 100>& thresholds, std::vector<uint64_t>* records,
                uint64_t* first_unordered, bool* one_crlf) {
  const uint64_t end = size & ~uint64_t{1};
  uint64_t p = 0, pos = start, line_number = 0;
  size_t j = 0;
  std::u16string_view previous;
  for (;;) {
    if (j < 100 && p > thresholds[j]) {
      progress->StepIt();
      ++j;
    }
    p = pos;
    records->push_back(pos);
    if (pos >= end) break;
    const char* line = map + pos;
    const size_t avail = static_cast<size_t>(end - pos);
    // The headword: up to the first "@", else the first U+0001, else
    // nothing. The line feed is looked for behind it.
    size_t h = FindHeadEnd(line, avail), lf;
    if (h != std::string::npos && line[h] == '@') {
      lf = FindUnit16(line + h + 2, avail - h - 2, u'\n');
      if (lf != std::string::npos) lf += h + 2;
    } else {
      lf = h;
      h = FindUnit16(line, lf == std::string::npos ? avail : lf, u'\x01');
    }
    const size_t bytes = lf == std::string::npos ? avail : lf;
    if (bytes == 0) {
      // An empty line ends the dictionary for the index.
      if (j < 100 && p > thresholds[j]) progress->StepIt();
      break;
    }
    pos += lf == std::string::npos ? avail : lf + 2;
    if (lf == std::string::npos || !EndsInOneCrLf(line, bytes)) *one_crlf = false;
    const std::u16string_view head(reinterpret_cast<const char16_t*>(line),
                                   h == std::string::npos ? 0 : h / 2);
    if (line_number > 0 && *first_unordered == kNoPosition && CompareUnits(head, previous) < 0)
      *first_unordered = line_number;
    ++line_number;
    previous = head;
  }
}

}  // namespace

Status ScanEntryLines(File* dic, ProgressSink* sink, std::vector<uint64_t>* records,
                      uint64_t* first_unordered, bool* one_crlf) {
  bool ignored = true;
  if (!one_crlf) one_crlf = &ignored;
  *one_crlf = true;
  ProgressScope progress(sink);
  progress->SetStep(1);
  progress->SetStatusText(u"Create Date Basa");
  records->clear();
  *first_unordered = kNoPosition;

  uint64_t length = 0;
  Status s = dic->Size(&length);
  if (!s.ok()) return s;
  const uint64_t u = (length / 8) / 100;
  progress->SetRange(0, 100);
  std::array<uint64_t, 100> thresholds;
  for (uint64_t j = 0; j < 100; ++j) thresholds[j] = j * u * 8;

  const char* mapped = nullptr;
  uint64_t mapped_size = 0;
  const bool is_mapped = dic->Map(&mapped, &mapped_size).ok();
  const uint64_t start = CWordString::FirstLineOffset(dic);
  std::optional<EntryBytes> source;
  if (is_mapped) {
    // The pass over the file in place: no line is copied.
    records->reserve(static_cast<size_t>(mapped_size / 64) + 16);
    ScanMapped(mapped, mapped_size, start, progress, thresholds, records, first_unordered,
               one_crlf);
    return Status::OK();
  } else {
    if (!(s = dic->Seek(start)).ok()) return s;
    source.emplace(dic, start);
  }

  uint64_t p = 0, pos = start, line_number = 0;
  size_t j = 0;
  bool empty_line = false;
  std::u16string_view previous;
  std::u16string previous_copy;  // the previous headword, when the bytes move on
  EntryBytes::Line line;
  for (;;) {
    if (j < 100 && p > thresholds[j]) {
      progress->StepIt();
      ++j;
    }
    if (empty_line) break;
    p = pos;
    records->push_back(p);
    if (!(s = source->LineAt(pos, &line)).ok()) return s;
    if (line.end) break;
    pos = line.next;
    empty_line = line.bytes == 0;
    if (empty_line) continue;
    if (line.next != p + line.bytes + 2 || !EndsInOneCrLf(line.p, line.bytes)) *one_crlf = false;
    // The headword: up to the first "@", else the first U+0001, else
    // nothing. Headwords are short; the loops stop early.
    const char16_t* units = reinterpret_cast<const char16_t*>(line.p);
    const size_t n = line.bytes / 2;
    size_t h =
        line.at_sign != std::string::npos && line.at_sign < line.bytes ? line.at_sign / 2 : n;
    if (h == n) {
      h = FindUnit(line.p, line.bytes, '\x01');
      if (h == n) h = 0;
    }
    const std::u16string_view head(units, h);
    if (line_number > 0 && *first_unordered == kNoPosition && CompareUnits(head, previous) < 0)
      *first_unordered = line_number;
    ++line_number;
    if (source->stable()) {
      previous = head;
    } else {
      previous_copy.assign(head);
      previous = previous_copy;
    }
  }
  return Status::OK();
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
  return dic->ReadAt(0, bom, 2, &got).ok() && got == 2 && bom[0] == 0xFF && bom[1] == 0xFE ? 2 : 0;
}

Status CWordString::ReadOffsetIndex(std::vector<uint64_t>* records) {
  records->clear();
  std::unique_ptr<File> f;
  uint64_t size = 0;
  Status s = env_->Open(IndexFilePath(), OpenMode::kRead, &f);
  if (s.ok()) s = f->Size(&size);
  if (!s.ok()) return s;
  if (size < 8 || size % 8 != 0)
    return Status::Corruption(IndexFilePath() + ": not 8-byte records");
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
  uint64_t end;
  std::memcpy(&end, b, 8);
  if (!env_->Open(EntryFilePath(), OpenMode::kRead, &dic).ok() || !dic->Size(&dic_size).ok())
    return false;
  if (end == dic_size) return true;
  if (end > dic_size) return false;
  // Indexing stops at an empty line: the end record then points at a lone
  // line feed.
  unsigned char lf[2];
  return dic->ReadAt(end, lf, 2, &got).ok() && got == 2 && lf[0] == '\n' && lf[1] == 0;
}

EntryScan ScanEntryFileAhead(Env* env, const std::string& path) {
  EntryScan scan;
  scan.path = path;
  std::unique_ptr<File> dic;
  scan.status = env->Stamp(path, &scan.before);
  if (scan.status.ok()) scan.status = env->Open(path, OpenMode::kRead, &dic);
  if (scan.status.ok())
    scan.status = ScanEntryLines(dic.get(), NullProgress(), &scan.records, &scan.first_unordered,
                                 &scan.one_crlf);
  if (scan.status.ok()) scan.status = env->Stamp(path, &scan.after);
  return scan;
}

void CWordString::UseEntryScan(EntryScan scan) { ahead_ = std::move(scan); }

bool CWordString::TakeEntryScan(std::vector<uint64_t>* records) {
  if (!ahead_) return false;
  EntryScan scan = std::move(*ahead_);
  ahead_.reset();
  // Only a pass over the very file as it is now: not changed during the
  // pass, nor since.
  FileStamp now;
  if (!scan.status.ok() || scan.path != EntryFilePath() || !(scan.before == scan.after) ||
      !env_->Stamp(EntryFilePath(), &now).ok() || !(now == scan.after))
    return false;
  *records = std::move(scan.records);
  first_unordered_ = scan.first_unordered;
  one_crlf_ = scan.one_crlf;
  return true;
}

bool CWordString::CheckOffsetIndex(const std::vector<uint64_t>& records) {
  // The records must be the ones the index build finds, one by one: each
  // where the line before it ended, none left out, named twice or in the
  // middle, and the end where indexing stops. The same single pass over
  // the file (its mapping, no line copied), without a progress of its own;
  // or the one that ran ahead.
  first_unordered_ = kNoPosition;
  if (records.empty()) return false;
  std::vector<uint64_t> scanned;
  if (TakeEntryScan(&scanned)) return scanned == records;
  std::unique_ptr<File> dic;
  if (!Note(env_->Open(EntryFilePath(), OpenMode::kRead, &dic))) return false;
  if (!Note(ScanEntryLines(dic.get(), NullProgress(), &scanned, &first_unordered_, &one_crlf_)))
    return false;
  return scanned == records;
}

bool CWordString::ScanEntryFile(std::vector<uint64_t>* records) {
  records->clear();
  first_unordered_ = kNoPosition;
  if (TakeEntryScan(records)) return true;
  std::unique_ptr<File> dic;
  if (!env_->Open(EntryFilePath(), OpenMode::kRead, &dic).ok()) {
    ProgressScope progress(progress_);  // shown even when there is nothing to read
    progress->SetStep(1);
    progress->SetStatusText(u"Create Date Basa");
    return false;
  }
  return ScanEntryLines(dic.get(), progress_, records, &first_unordered_, &one_crlf_).ok();
}

bool CWordString::WriteScratchIndex(const std::vector<uint64_t>& records) {
  return WriteScratchRuns({{records.data(), records.size()}});
}

bool CWordString::WriteScratchIndex(const OffsetList& offsets) {
  std::vector<std::pair<const uint64_t*, size_t>> runs;
  offsets.ForEachBlock([&](const uint64_t* data, size_t n) { runs.emplace_back(data, n); });
  return WriteScratchRuns(runs);
}

bool CWordString::WriteScratchRuns(const std::vector<std::pair<const uint64_t*, size_t>>& runs) {
  std::unique_ptr<File> f;
  if (!Note(env_->Open(ScratchIndexPath(), OpenMode::kCreateFresh, &f))) return false;
  // Short runs are gathered into writes of a block; long ones go as they are.
  std::string buf;
  bool ok = true;
  const auto flush = [&] {
    if (ok && !buf.empty()) ok = Note(f->Write(buf.data(), buf.size()));
    buf.clear();
  };
  for (const auto& [data, n] : runs) {
    const char* p = reinterpret_cast<const char*>(data);
    if (n * 8 >= kWriteBlock) {
      flush();
      if (ok) ok = Note(f->Write(p, n * 8));
    } else {
      buf.append(p, n * 8);
      if (buf.size() >= kWriteBlock) flush();
    }
  }
  flush();
  f.reset();
  if (!ok) env_->Remove(ScratchIndexPath());
  return ok;
}

bool CWordString::SyncScratchIndex() {
  std::unique_ptr<File> f;
  return Note(env_->Open(ScratchIndexPath(), OpenMode::kReadWrite, &f)) && Note(f->Sync());
}

bool CWordString::WriteOffsetIndex(const std::vector<uint64_t>& records) {
  if (read_only_) return true;  // the records serve from memory
  // Written beside the offset index and renamed over it: an old index stays
  // whole until the new one is, since the recovery of unsaved lines reads it.
  if (!WriteScratchIndex(records)) return false;
  return RenameOver(ScratchIndexPath(), IndexFilePath());
}

bool CWordString::RenameOver(const std::string& from, const std::string& to) {
  // The file renamed over is closed aside: freeing a large file's blocks
  // takes long.
  std::vector<std::unique_ptr<File>> old(1);
  if (!env_->Open(to, OpenMode::kRead, &old[0]).ok()) old.clear();
  if (!Note(env_->Rename(from, to))) {
    env_->Remove(from);
    return false;
  }
  if (!old.empty()) Retire(std::move(old));
  return true;
}

bool CWordString::MakeWorkingIndex(const std::vector<uint64_t>& records) {
  const size_t n = records.empty() ? 0 : records.size() - 1;
  if (first_unordered_ != kNoPosition && n >= 2) {
    // Lines out of headword order (a file of another program) are searched
    // in a sorted working index, and left in the file as they are.
    std::vector<uint64_t> offsets(records.begin(), records.begin() + static_cast<ptrdiff_t>(n));
    if (!SortByHeadword(&offsets)) {
      prompts_->ShowMessage(u"Problem with creating cache file");
      return false;
    }
    StoreWorkingIndex(std::move(offsets));
  } else {
    index_.assign(records.data(), n);
    index_ready_ = true;
  }
  if (!WriteWorkingIndex()) {
    DropWorkingIndex();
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
  std::vector<uint64_t> records;
  if (!Note(ReadOffsetIndex(&records))) {
    DropWorkingIndex();
    prompts_->ShowMessage(u"Problem with creating cache file");
    return false;
  }
  records.pop_back();
  StoreWorkingIndex(std::move(records));
  if (!WriteWorkingIndex()) {
    DropWorkingIndex();
    prompts_->ShowMessage(u"Problem with creating cache file");
    return false;
  }
  return true;
}

bool CWordString::StoreWorkingIndex(std::vector<uint64_t> offsets) {
  index_.assign(offsets.data(), offsets.size());
  index_ready_ = true;
  return true;
}

bool CWordString::WriteWorkingIndex() {
  if (read_only_) return true;
  // Written beside the working index and renamed over it, so the working
  // index file is always either the old or the new one.
  if (!WriteScratchIndex(index_)) return false;
  return RenameOver(ScratchIndexPath(), WorkingIndexPath());
}

void CWordString::DropWorkingIndex() {
  index_.clear();
  index_ready_ = false;
  if (!read_only_) env_->Remove(WorkingIndexPath());
}

}  // namespace lexara
