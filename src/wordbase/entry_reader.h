// Reading the lines of a word base: through its working index and entry
// file (EntryReader), or forward from a file's start (LineScanner).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"

namespace lexara {

class CWordString;

// A sequence of entry lines in headword order that the search bisects: the
// working index of the open word base, or a view of it with pending changes.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual uint64_t Count() = 0;
  // Prepares reading lines; false when the entry file cannot be opened.
  virtual bool OpenLines() = 0;
  // Line i without its line feed (empty when it cannot be read).
  virtual void LineAt(uint64_t index, std::u16string* line) = 0;
};

// Reads the working index and the entry file of an open word base, keeping
// the entry file open for the life of one operation. For a word base opened
// in place (CWordString::OpenForReading) the records are those of the
// offset index file, and every record a line is read by is checked against it.
class EntryReader : public LineSource {
 public:
  explicit EntryReader(CWordString& ws) : ws_(ws) {}
  // Reads lines through a window of this many bytes, for passes that visit
  // the entry file mostly in order.
  void SetWindow(size_t bytes) { window_ = bytes; }

  // Number of entries; 0 when there is no working index.
  uint64_t Count() override;
  bool OpenLines() override { return OpenEntries(); }
  void LineAt(uint64_t index, std::u16string* line) override { LineOf(index, line); }

  // Record i of the working index; 0 when there is none.
  uint64_t Offset(uint64_t index);
  // Opens the entry file; false when it cannot be opened.
  bool OpenEntries();
  // The line at a byte offset of the entry file, without its line feed.
  // False when nothing could be read (or OpenEntries() did not succeed).
  bool LineAtOffset(uint64_t offset, std::u16string* line);
  // The same as a view: into the mapping of the entry file when there is
  // one, else into the reader's own buffer. Valid until the next call.
  bool LineViewAt(uint64_t offset, std::u16string_view* line);
  // Views of LineViewAt stay valid for the life of the reader (the entry
  // file is mapped).
  bool views_stay() const { return entries_mapped_; }
  // The entry file, once OpenEntries() succeeded.
  File* entries_file() const { return entries_; }
  // Hands the entry file this reader opened to the caller; the reader reads
  // nothing more.
  std::unique_ptr<File> ReleaseEntries() {
    entries_ = nullptr;
    entries_mapped_ = false;
    return std::move(own_entries_);
  }
  // The line of entry index (opening the entry file when needed); empty
  // when it cannot be read.
  bool LineOf(uint64_t index, std::u16string* line);
  std::u16string Line(uint64_t index);
  // Whether a line of the entry file starts at offset: an even offset inside
  // the file at its start or just behind a line feed. False also when the
  // file cannot be read there.
  bool StartsLine(uint64_t offset);
  // The entry file's length (0 when it cannot be opened).
  uint64_t EntriesSize();
  // A file could not be opened or read since the reader was made: lines and
  // offsets it returned may be empty or cut short. An operation that writes
  // what it decided from them must give up.
  bool failed() const { return failed_; }

 private:
  // In place: record index must be where line starts, and the next record
  // where it ends. Marks the word base otherwise.
  void CheckRecord(uint64_t index, uint64_t offset, uint64_t next, std::u16string_view line,
                   bool read);

  CWordString& ws_;
  bool failed_ = false;
  // The entry file: the word base's own when it is open in place, else
  // opened here.
  File* entries_ = nullptr;
  std::unique_ptr<File> own_entries_;
  bool entries_mapped_ = false;
  const char* entries_map_ = nullptr;
  uint64_t entries_map_size_ = 0;
  std::string buf_;
  std::u16string view_buf_;
  size_t window_ = 0;
  uint64_t win_start_ = 0;
  std::string win_;
};

// Reads UTF-16LE lines from the start of a file in large blocks, tracking
// the byte position of the next line.
class LineScanner {
 public:
  explicit LineScanner(File* file, size_t block = 1 << 20) : file_(file), block_(block) {}
  // The next line without its line feed. False at the end of the file when
  // nothing was read. A lone trailing byte is not a code unit and is dropped.
  bool Next(std::u16string* line);
  // Byte position of the line that Next() returns next.
  uint64_t position() const { return pos_; }
  const Status& status() const { return status_; }

 private:
  bool Fill();

  File* file_;
  size_t block_;
  std::string buf_;
  size_t start_ = 0;
  uint64_t pos_ = 0;
  bool eof_ = false;
  Status status_;
};

}  // namespace lexara
