#include "wordbase/entry_reader.h"

#include <cstring>

#include "wordbase/word_string.h"

namespace lexara {
namespace {

constexpr size_t kLineProbe = 512;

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

uint64_t EntryReader::Count() {
  if (ws_.in_place_) return ws_.place_count_;
  if (!ws_.index_ready_) failed_ = true;
  return ws_.index_.size();
}

uint64_t EntryReader::Offset(uint64_t index) {
  if (ws_.in_place_) {
    uint64_t record = 0;
    size_t got = 0;
    if (index < ws_.place_count_ && ws_.place_dat_->ReadAt(index * 8, &record, 8, &got).ok() &&
        got == 8)
      return record;
  } else if (index < ws_.index_.size()) {
    return ws_.index_[index];
  }
  failed_ = true;
  return 0;
}

bool EntryReader::OpenEntries() {
  if (entries_) return true;
  if (ws_.in_place_) {
    entries_ = ws_.place_dic_.get();
    return true;
  }
  if (!ws_.Note(ws_.env_->Open(ws_.EntryFilePath(), OpenMode::kRead, &own_entries_))) {
    failed_ = true;
    return false;
  }
  entries_ = own_entries_.get();
  // Passes through the file in order read it through a mapping; searches,
  // which touch a few lines, read them one by one.
  if (window_ > 0) entries_mapped_ = entries_->Map(&entries_map_, &entries_map_size_).ok();
  return true;
}

bool EntryReader::LineViewAt(uint64_t offset, std::u16string_view* line) {
  if (entries_mapped_) {
    *line = {};
    if (offset >= entries_map_size_ || offset % 2 != 0) return false;
    const char* p = entries_map_ + offset;
    const size_t avail = static_cast<size_t>(entries_map_size_ - offset);
    size_t lf = FindLineFeed(p, 0, avail);
    const size_t bytes = lf != std::string::npos ? lf : (avail & ~size_t{1});
    *line = std::u16string_view(reinterpret_cast<const char16_t*>(p), bytes / 2);
    return lf != std::string::npos || bytes > 0;
  }
  const bool read = LineAtOffset(offset, &view_buf_);
  *line = view_buf_;
  return read;
}

bool EntryReader::LineOf(uint64_t index, std::u16string* line) {
  line->clear();
  if (!OpenEntries()) return false;
  if (index >= Count()) {
    failed_ = true;
    return false;
  }
  if (!ws_.in_place_) return LineAtOffset(Offset(index), line);
  // Record index and the one behind it, in one read.
  uint64_t records[2] = {0, 0};
  size_t got = 0;
  if (!ws_.place_dat_->ReadAt(index * 8, records, 16, &got).ok() || got != 16) {
    failed_ = true;
    ws_.index_mismatch_ = true;
    return false;
  }
  const uint64_t offset = records[0];
  // The two bytes before the line come with it, for the check that a line
  // feed ends the line before; a line longer than the probe is read again.
  if (index > 0 && offset >= 2 && offset % 2 == 0) {
    buf_.resize(kLineProbe + 2);
    size_t read_bytes = 0;
    if (!entries_->ReadAt(offset - 2, buf_.data(), buf_.size(), &read_bytes).ok()) {
      failed_ = true;
      ws_.index_mismatch_ = true;
      return false;
    }
    const size_t lf =
        read_bytes >= 2 ? FindLineFeed(buf_.data() + 2, 0, read_bytes - 2) : std::string::npos;
    if (lf != std::string::npos) {
      line->assign(reinterpret_cast<const char16_t*>(buf_.data() + 2), lf / 2);
      const bool starts = read_bytes >= 2 && buf_[0] == '\n' && buf_[1] == 0;
      const uint64_t end = offset + lf;
      if (!starts || records[1] != end + 2) ws_.index_mismatch_ = true;
      return true;
    }
  }
  const bool read = LineAtOffset(offset, line);
  CheckRecord(index, offset, records[1], *line, read);
  return read;
}

void EntryReader::CheckRecord(uint64_t index, uint64_t offset, uint64_t next,
                              std::u16string_view line, bool read) {
  const uint64_t size = ws_.place_dic_size_;
  const uint64_t end = offset + line.size() * 2;
  const bool starts = index == 0 ? offset == ws_.place_first_line_ : StartsLine(offset);
  // Ended by a line feed (the line stopped short of the file's end) where
  // the next record starts, or the last line of the file, without one.
  const bool ends = next == end + 2 ? next <= size
                                    : next == end && index + 1 == ws_.place_count_ &&
                                          end == (size & ~uint64_t{1});
  if (!read || !starts || !ends) ws_.index_mismatch_ = true;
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
  if (offset == 2 && CWordString::FirstLineOffset(entries_) == 2) return true;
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

uint64_t EntryReader::EntriesSize() {
  if (!OpenEntries()) return 0;
  if (entries_mapped_) return entries_map_size_;
  uint64_t size = 0;
  if (!entries_->Size(&size).ok()) failed_ = true;
  return size;
}

std::u16string EntryReader::Line(uint64_t index) {
  std::u16string line;
  LineOf(index, &line);
  return line;
}

}  // namespace lexara
