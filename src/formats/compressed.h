// The files of an import source as bytes, read with bounded memory: a plain
// file as it is, a dictzip file chunk by chunk through its chunk table, and
// any other gzip file inflated as a stream, never whole. Used by the source
// readers (dictd.cc, stardict.cc, tab.cc); the import and the export show
// their progress with ProgressPhase.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "formats/source.h"

namespace lexara::source_data {

inline constexpr uint64_t kNoPlace = ~uint64_t{0};
// The size of a gzip stream that has not been inflated to its end.
inline constexpr uint64_t kUnknownSize = ~uint64_t{0};

inline SourceError Fault(const std::string& file, uint64_t position, std::string what) {
  return SourceError{file, position, std::move(what)};
}

// One phase of an operation on the sink's 0..100 range: a step for every
// hundredth of the work done.
class ProgressPhase {
 public:
  ProgressPhase(ProgressSink* sink, const char16_t* text, uint64_t total)
      : scope_(sink), total_(total == 0 ? 1 : total) {
    scope_->SetStep(1);
    scope_->SetStatusText(text);
    scope_->SetRange(0, 100);
  }
  void At(uint64_t done) {
    while (shown_ < 100 && done * 100 >= (shown_ + 1) * total_) {
      scope_->StepIt();
      ++shown_;
    }
  }

 private:
  ProgressScope scope_;
  uint64_t total_;
  uint64_t shown_ = 0;
};

// A file read from its first byte to its last, in order. A gzip file gives
// its uncompressed bytes; inflating stops where reading stops.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to n bytes; *got < n only at the end of the data.
  virtual bool Read(char* buf, size_t n, size_t* got, SourceError* error) = 0;
  // The size of the data when it is known before the end is reached (a
  // plain file), else kUnknownSize.
  virtual uint64_t KnownSize() const = 0;
  // How a position in the data is named in a message: "" or
  // " of the uncompressed data".
  virtual const char* Where() const = 0;
};

// Opens path for reading in order; with `inflate`, a file that starts with
// the gzip magic is inflated. "FILE: cannot be read: ..." when it cannot be
// opened.
bool OpenStream(Env* env, const std::string& path, bool inflate,
                std::unique_ptr<ByteStream>* stream, SourceError* error);

// A ByteStream read in pieces: up to a delimiter, or a fixed number of
// bytes. Holds one block of the data and the piece asked for.
class StreamReader {
 public:
  explicit StreamReader(std::unique_ptr<ByteStream> stream);

  enum class Got {
    kPiece,     // the piece, its delimiter consumed
    kEnd,       // nothing was left
    kCutShort,  // the data ended inside the piece; *out holds what there was
    kTooLong,   // more than `limit` bytes before the delimiter
    kError,     // *error is set
  };
  // The bytes up to the next delim (not included), at most limit of them.
  Got ReadUntil(char delim, size_t limit, std::string* out, SourceError* error);
  // Exactly n bytes.
  Got ReadExact(size_t n, std::string* out, SourceError* error);

  // Bytes consumed so far.
  uint64_t position() const { return consumed_; }
  const ByteStream& stream() const { return *stream_; }

 private:
  bool Fill(SourceError* error);  // false on an error; sets ended_ at the end

  std::unique_ptr<ByteStream> stream_;
  std::string block_;
  size_t at_ = 0;  // next byte of block_
  uint64_t consumed_ = 0;
  bool ended_ = false;
};

// A byte range of the uncompressed data that a source's index names.
struct Range {
  uint64_t offset, length;
};

// The uncompressed bytes of a data file (.dict, .dict.dz), read by range.
class ArticleData {
 public:
  virtual ~ArticleData() = default;
  // kUnknownSize for a gzip stream until Prepare has reached its end.
  uint64_t Size() const { return size_; }
  // Told once, before any Read, every range that will be read. A gzip
  // stream without a chunk table is inflated here, as far as the last
  // range reaches and no further, and keeps the bytes of the ranges (the
  // bytes that the index names; nothing else). When the data ends before a
  // range, *past_end is the first such range in the order given (its
  // index), Size() is known, and the result is still true; a damaged
  // stream is false with *error set.
  virtual bool Prepare(const std::vector<Range>& ranges, size_t* past_end, SourceError* error) {
    (void)ranges, (void)error;
    *past_end = ranges.size();
    return true;
  }
  // Bytes offset .. offset + length - 1 of a range given to Prepare (or,
  // for a plain or dictzip file, of any range within Size()).
  virtual bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError* error) = 0;
  // The same bytes as a view: into the data itself where it is held in
  // memory in one piece (a dictzip chunk, a kept span of a gzip stream),
  // else into *scratch, which Read fills. Valid until the next read.
  virtual bool View(uint64_t offset, uint64_t length, std::string* scratch, std::string_view* view,
                    SourceError* error) {
    if (!Read(offset, length, scratch, error)) return false;
    *view = *scratch;
    return true;
  }
  // How a position in the data is named in a message.
  virtual std::string Where() const { return ""; }

 protected:
  uint64_t size_ = 0;
};

// A data file by its contents: dictzip (a gzip file with a chunk table),
// another gzip file, or plain bytes.
bool OpenArticleData(Env* env, const std::string& path, std::unique_ptr<ArticleData>* data,
                     SourceError* error);
// An open file of `size` bytes, read as it is.
std::unique_ptr<ArticleData> PlainArticleData(std::string path, std::unique_ptr<File> file,
                                              uint64_t size);

}  // namespace lexara::source_data
