/*
 * Turns dictd, StarDict and tab-separated dictionaries into a word base, and writes an open word
 * base out as StarDict or tab-separated text. On import a reader fills a list of articles,
 * BuildEntries folds and merges them into sorted pairs of key and text, and ImportDictionary
 * writes those, has the index built and saves the configuration last. On export SplitEntry takes
 * apart the bold lead that Lead puts in front of a text, so these two have to change together. The
 * readers report a failure as a SourceError that names the file and, where known, the byte.
 */
#include "wordbase/import_export.h"

#include <unicode/uchar.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "config/dict_info.h"
#include "wordbase/dict_files.h"
#include "wordbase/entry_line.h"
#include "wordbase/text.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

// Marks "no position" in a SourceError, so that Message leaves the byte out, and "no chunk held"
// in DictzipData. Both uses rely on no real offset or chunk number reaching this value.
constexpr uint64_t kNoPlace = kUniqueBody;

// Blocks in which the entry file and the exports are written.
constexpr size_t kWriteBlock = 1 << 20;

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

SourceError Fault(const std::string& file, uint64_t position, std::string what) {
  return SourceError{file, position, std::move(what)};
}

// --- progress ------------------------------------------------------------

// One phase of an operation on the sink's 0..100 range: a step for every
// hundredth of the work done.
class Phase {
 public:
  // An empty job counts as a total of 1, so At(0) shows nothing and the range still makes sense.
  // The status text and range are set at once, so a Phase is created only when its work is about
  // to start and its total is known.
  Phase(ProgressSink* sink, const char16_t* text, uint64_t total)
      : scope_(sink), total_(total == 0 ? 1 : total) {
    scope_->SetStep(1);
    scope_->SetStatusText(text);
    scope_->SetRange(0, 100);
  }
  // Takes the amount done so far, not an increment, and makes up every step that is due: with a
  // total of 250, At(5) gives 500 >= 2 * 250 and so two steps. The limit of 100 matters because
  // ReadTab may pass one more than its total when the last line has no line feed.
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

// --- text ----------------------------------------------------------------

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none
// (the same rules as Utf8ToUtf16: no overlong forms, no surrogates).
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  // The cont test checks the bounds, and it always runs before b looks at a following byte, so a
  // sequence cut off by the end of s gives 0 and nothing beyond s is read. The caller must keep i
  // itself within s.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const auto cont = [&](size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  // Lead bytes C0 and C1 could only begin overlong forms, so the range starts at C2. They and
  // stray continuation bytes (80 to BF) match no branch and reach the final 0.
  if (c >= 0xC2 && c < 0xE0) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c < 0xF0) {
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c < 0xF5) {
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// The offset of the first byte that does not start a well-formed sequence,
// or npos.
size_t FirstBadUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceAt(s, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

// Text of a source that declares no encoding of its own: UTF-8, or Latin-1
// when it is not well-formed UTF-8 (older dictd databases are 8-bit).
std::u16string DecodeSourceText(std::string_view bytes) {
  // The choice is made for the whole string passed in: one bad byte makes all of it Latin-1, where
  // each byte becomes the character of the same number (E9 becomes U+00E9). Callers decode field
  // by field, so one odd article does not change how its neighbours are read.
  if (FirstBadUtf8(bytes) == std::string_view::npos) return Utf8ToUtf16(bytes);
  std::u16string out(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

// The headword as the bold lead shows it: control characters as spaces,
// trimmed.
std::u16string DisplayHeadword(std::u16string_view headword) {
  // Replacing CR and LF matters beyond looks: the lead becomes part of an entry line, which a line
  // break would split in two. SplitEntry also uses this function to test whether a lead could have
  // come from here.
  std::u16string h(headword);
  for (char16_t& c : h)
    if (c < 0x20 || c == 0x7F) c = u' ';
  return Trim(h);
}

// Builds the start of an entry text: "Haus" and "house" give "<b>Haus</b> house", and an empty
// html gives "<b>Haus</b>" without a trailing space. SplitEntry accepts exactly these two shapes,
// so a change here needs the same change there.
std::u16string Lead(std::u16string_view headword, std::u16string_view html) {
  std::u16string text = u"<b>" + EscapeText(DisplayHeadword(headword)) + u"</b>";
  if (!html.empty()) {
    text += u' ';
    text += html;
  }
  return text;
}

// Undoes EscapeText in a single pass, so what a reference yields is not decoded again: "&amp;lt;"
// gives "&lt;", not "<". Other references stay as they are, and the table must hold the same four
// characters that EscapeText writes.
std::u16string UnescapeText(std::u16string_view s) {
  static constexpr std::pair<std::u16string_view, char16_t> kRefs[] = {
      {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}};
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == u'&') {
      for (const auto& [ref, c] : kRefs) {
        if (s.substr(i, ref.size()) == ref) {
          out.push_back(c);
          i += ref.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(s[i++]);
  }
  return out;
}

// Each byte is widened before the shift, since an unsigned char would otherwise be promoted to
// int, where a high byte shifted by 24 reaches the sign bit. The caller makes sure that four bytes
// are there.
uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The shift binds tighter than the mask, so each round takes one byte, the highest first: 258 is
// written as 00 00 01 02.
void AppendBigEndian32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(v >> shift & 0xFF));
}

// --- data files: plain, dictzip, gzip -------------------------------------

// The uncompressed bytes of a data file.
class DataFile {
 public:
  virtual ~DataFile() = default;
  uint64_t Size() const { return size_; }
  // Bytes offset .. offset + length - 1; the caller keeps them within Size().
  virtual bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError* error) = 0;
  // How a position in the uncompressed bytes is named in a message.
  virtual std::string Where() const { return ""; }

 protected:
  // Set by the constructor of each derived class. The readers check every article's offset and
  // length against it before they call Read, which does not check again.
  uint64_t size_ = 0;
};

class PlainData final : public DataFile {
 public:
  PlainData(std::string path, std::unique_ptr<File> file, uint64_t size)
      : path_(std::move(path)), file_(std::move(file)) {
    size_ = size;
  }
  bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError* error) override {
    // On a short read the fault names offset + got, the first byte that could not be had, rather
    // than the start of the article.
    out->resize(length);
    size_t got = 0;
    Status st = file_->ReadAt(offset, out->data(), length, &got);
    if (!st.ok() || got != length) {
      *error = Fault(path_, offset + got, st.ok() ? "the file ends early" : st.message());
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  std::unique_ptr<File> file_;
};

// A gzip file without a chunk table, inflated whole.
class WholeData final : public DataFile {
 public:
  explicit WholeData(std::string data) : data_(std::move(data)) { size_ = data_.size(); }
  bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError*) override {
    // std::string::assign throws when offset lies past the end and quietly shortens a length that
    // is too large, so this too rests on the caller's check against Size().
    out->assign(data_, offset, length);
    return true;
  }
  std::string Where() const override { return " of the uncompressed data"; }

 private:
  std::string data_;
};

// A dictzip file: a gzip file whose deflate stream is flushed every CHLEN
// uncompressed bytes, with the compressed size of every chunk in an "RA"
// field of the gzip header. A chunk is inflated on its own when a read
// needs it; the last one is kept.
class DictzipData final : public DataFile {
 public:
  // OpenData has to hand over a consistent table: a chunk length above zero, one start for each
  // size, and a total that ends inside the last chunk. Read divides by the chunk length and
  // indexes both vectors without further checks.
  DictzipData(std::string path, std::unique_ptr<File> file, uint32_t chunk_length,
              std::vector<uint64_t> starts, std::vector<uint32_t> sizes, uint64_t total)
      : path_(std::move(path)),
        file_(std::move(file)),
        chunk_length_(chunk_length),
        starts_(std::move(starts)),
        sizes_(std::move(sizes)) {
    size_ = total;
    std::memset(&z_, 0, sizeof z_);
    // Negative window bits select raw deflate without a header or checksum, since the starts point
    // behind the gzip header. A failure is only remembered here, because a constructor cannot
    // return it, and Chunk reports it at the first read.
    ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
  }
  ~DictzipData() override {
    if (ready_) inflateEnd(&z_);
  }

  bool Read(uint64_t offset, uint64_t length, std::string* out, SourceError* error) override {
    out->clear();
    // Without this return an empty read at offset 0 would compute 0 + 0 - 1, which wraps to a huge
    // last chunk number.
    if (length == 0) return true;
    // Walks the chunks that the range touches and cuts its part from each. With chunks of 1000
    // bytes, offset 1900 and length 300 take bytes 900 to 999 of chunk 1 and bytes 0 to 199 of
    // chunk 2.
    for (uint64_t k = offset / chunk_length_; k <= (offset + length - 1) / chunk_length_; ++k) {
      if (!Chunk(k, error)) return false;
      const uint64_t chunk_start = k * chunk_length_;
      const uint64_t from = std::max(offset, chunk_start) - chunk_start;
      const uint64_t to = std::min(offset + length, chunk_start + chunk_.size()) - chunk_start;
      out->append(chunk_, from, to - from);
    }
    return true;
  }
  std::string Where() const override { return " of the uncompressed data"; }

 private:
  bool Chunk(uint64_t k, SourceError* error) {
    if (k == cached_) return true;
    // Forgotten before chunk_ is overwritten, so that a failure below cannot leave a damaged chunk
    // that a later call takes for the cached one.
    cached_ = kNoPlace;
    if (!ready_) {
      *error = Fault(path_, kNoPlace, "zlib cannot be started");
      return false;
    }
    std::string in(sizes_[k], '\0');
    size_t got = 0;
    Status st = file_->ReadAt(starts_[k], in.data(), in.size(), &got);
    if (!st.ok() || got != in.size()) {
      *error = Fault(path_, starts_[k] + got, st.ok() ? "the file ends early" : st.message());
      return false;
    }
    const bool last = k + 1 == sizes_.size();
    // Every chunk but the last must give exactly chunk_length_ bytes. With a total of 2500 and
    // chunks of 1000, the last one (k = 2) must give 500.
    const uint64_t expected = last ? size_ - k * chunk_length_ : chunk_length_;
    // One byte of room more than a chunk may give, so that a chunk that
    // gives too much is seen.
    chunk_.assign(chunk_length_ + 1, '\0');
    // Drops the state of the chunk inflated before, whichever it was, while keeping the memory of
    // inflateInit2. This is what allows chunks to be read in any order.
    inflateReset(&z_);
    z_.next_in = reinterpret_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(in.size());
    z_.next_out = reinterpret_cast<Bytef*>(chunk_.data());
    z_.avail_out = static_cast<uInt>(chunk_.size());
    // The return code alone does not settle whether the chunk is good. Z_BUF_ERROR only means that
    // no more progress was possible, so the test below also asks that all input was used and that
    // the output has exactly the expected length.
    const int rc = inflate(&z_, Z_SYNC_FLUSH);
    const uint64_t produced = chunk_.size() - z_.avail_out;
    // The stream may end in the last chunk or in the bytes behind it.
    if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || z_.avail_in != 0 ||
        produced != expected || (rc == Z_STREAM_END && !last)) {
      std::string what = "chunk " + std::to_string(k + 1) + " of " +
                         std::to_string(sizes_.size()) + " is damaged";
      if (rc != Z_OK && rc != Z_STREAM_END && z_.msg) what += std::string(" (") + z_.msg + ")";
      *error = Fault(path_, starts_[k], what);
      return false;
    }
    // Cuts off the spare byte and, for the last chunk, the unused rest; Read takes chunk_.size()
    // as the end of what it may copy.
    chunk_.resize(produced);
    cached_ = k;
    return true;
  }

  std::string path_;
  std::unique_ptr<File> file_;
  uint32_t chunk_length_;
  std::vector<uint64_t> starts_;
  std::vector<uint32_t> sizes_;
  z_stream z_;
  bool ready_ = false;
  uint64_t cached_ = kNoPlace;
  std::string chunk_;
};

// Reads n bytes at offset; false when the file holds fewer.
bool ReadBytes(File* f, uint64_t offset, size_t n, std::string* out) {
  // After a failure out still has n bytes, zeros where nothing was read, so callers have to go by
  // the result and not by the length.
  out->assign(n, '\0');
  size_t got = 0;
  return f->ReadAt(offset, out->data(), n, &got).ok() && got == n;
}

// Inflates a whole gzip stream.
bool InflateGzip(const std::string& path, const std::string& bytes, std::string* out,
                 SourceError* error) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Adding 16 to the window bits makes zlib parse the gzip header itself and check the trailer's
  // CRC and length. The input must therefore begin at the first byte of the file, unlike the raw
  // chunks of DictzipData.
  if (inflateInit2(&z, MAX_WBITS + 16) != Z_OK) {
    *error = Fault(path, kNoPlace, "zlib cannot be started");
    return false;
  }
  out->clear();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  char buf[1 << 16];
  int rc = Z_OK;
  // Each round empties the 64 KB buffer into out, until the stream ends or zlib returns something
  // other than Z_OK. Only Z_STREAM_END counts as success, so data that stops early is refused and
  // not taken as a shorter file.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out->append(buf, sizeof buf - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  // The input bytes consumed so far, which is the place in the compressed file that the message
  // names.
  const uint64_t at = bytes.size() - z.avail_in;
  std::string msg = z.msg ? z.msg : "";
  inflateEnd(&z);
  if (rc == Z_STREAM_END) return true;
  if (rc == Z_BUF_ERROR || rc == Z_OK)
    *error = Fault(path, at, "the compressed data is cut short");
  else
    *error = Fault(path, at, "the compressed data is damaged" + (msg.empty() ? "" : " (" + msg + ")"));
  return false;
}

// Opens a data file: a dictzip file is read chunk by chunk, another gzip
// file inflated whole, anything else read as it is.
bool OpenData(Env* env, const std::string& path, std::unique_ptr<DataFile>* data,
              SourceError* error) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  Status st = env->Open(path, OpenMode::kRead, &f);
  if (st.ok()) st = f->Size(&size);
  if (!st.ok()) {
    *error = Fault(path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  std::string head;
  // Only the two magic bytes decide, not the file name, so a ".dict" that is really gzip is
  // inflated and a ".dict.dz" that is not is read as it stands.
  if (size < 2 || !ReadBytes(f.get(), 0, 2, &head) || head != "\x1f\x8b") {
    *data = std::make_unique<PlainData>(path, std::move(f), size);
    return true;
  }
  const auto cut = [&](uint64_t at) {
    *error = Fault(path, at, "the gzip header is cut short");
    return false;
  };
  if (!ReadBytes(f.get(), 0, 10, &head)) return cut(size);
  // Reads from head by reference, which by now holds the ten fixed bytes of the gzip header: the
  // method is byte 2 and the flags are byte 3.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(head[k]); };
  if (byte(2) != 8) {
    *error = Fault(path, 2, "compression method " + std::to_string(byte(2)) + " is not deflate");
    return false;
  }
  const unsigned flags = byte(3);
  uint64_t pos = 10;
  bool chunked = false;
  uint32_t chunk_length = 0;
  std::vector<uint32_t> sizes;
  if (flags & 4) {  // FEXTRA
    std::string x;
    if (!ReadBytes(f.get(), pos, 2, &x)) return cut(size);
    // The numbers of a gzip header are little-endian, unlike those in StarDict files: bytes 0A 01
    // mean 266.
    const size_t xlen = static_cast<unsigned char>(x[0]) | static_cast<unsigned char>(x[1]) << 8;
    const uint64_t extra_at = pos + 2;
    if (!ReadBytes(f.get(), extra_at, xlen, &x)) return cut(size);
    const auto u16 = [&](size_t k) {
      return static_cast<unsigned>(static_cast<unsigned char>(x[k]) |
                                   static_cast<unsigned char>(x[k + 1]) << 8);
    };
    // Each field is two identifying bytes, a two-byte length and its data. Fields other than "RA"
    // are stepped over, and a length that runs past the extra area is refused before any of its
    // data is read.
    for (size_t k = 0; k + 4 <= xlen;) {
      const size_t len = u16(k + 2);
      if (k + 4 + len > xlen) {
        *error = Fault(path, extra_at + k, "a gzip header field runs past the header");
        return false;
      }
      if (x[k] == 'R' && x[k + 1] == 'A') {
        // Six bytes hold the version, the chunk length and the chunk count, so a shorter field
        // cannot be read at all. Only version 1 is understood.
        if (len < 6 || u16(k + 4) != 1) {
          *error = Fault(path, extra_at + k, "the dictzip chunk table has an unknown form");
          return false;
        }
        chunk_length = u16(k + 6);
        const size_t count = u16(k + 8);
        // The field must have room for the sizes it announces: 3 chunks need 6 + 2 * 3 = 12 bytes.
        // A zero chunk length would later be a divisor in DictzipData::Read.
        if (chunk_length == 0 || 6 + 2 * count > len) {
          *error = Fault(path, extra_at + k, "the dictzip chunk table is damaged");
          return false;
        }
        sizes.resize(count);
        // The sizes start 10 bytes into the field: 4 for its own header and 6 for the version,
        // chunk length and count.
        for (size_t c = 0; c < count; ++c) sizes[c] = u16(k + 10 + 2 * c);
        chunked = true;
      }
      k += 4 + len;
    }
    pos = extra_at + xlen;
  }
  // The name stands before the comment in the header, so the flags are tried in this order.
  // Neither has a stored length, hence the search for its zero in blocks of 4096 bytes; a zero
  // found 6 bytes into a block moves pos on by 7.
  for (unsigned flag : {8u, 16u}) {  // FNAME, FCOMMENT: zero-terminated
    if (!(flags & flag)) continue;
    std::string block;
    for (;;) {
      if (pos >= size) return cut(size);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(4096, size - pos));
      if (!ReadBytes(f.get(), pos, n, &block)) return cut(size);
      const size_t zero = block.find('\0');
      if (zero != std::string::npos) {
        pos += zero + 1;
        break;
      }
      pos += n;
    }
  }
  if (flags & 2) pos += 2;  // FHCRC

  if (!chunked) {
    std::string bytes, inflated;
    // The whole file is read again from byte 0, since InflateGzip wants the header too; pos serves
    // only the chunked case below.
    if (!ReadBytes(f.get(), 0, size, &bytes) || !InflateGzip(path, bytes, &inflated, error))
      return false;
    *data = std::make_unique<WholeData>(std::move(inflated));
    return true;
  }
  std::vector<uint64_t> starts(sizes.size());
  // Chunks lie back to back behind the header, so each start is the sum of the sizes before it.
  // With the header ending at 100 and sizes 300 and 250, the starts are 100 and 400, the end is
  // 650, and the file must have at least 658 bytes.
  uint64_t end = pos;
  for (size_t c = 0; c < sizes.size(); ++c) {
    starts[c] = end;
    end += sizes[c];
  }
  // The gzip trailer, CRC-32 and uncompressed size, ends the file. dictzip
  // ends the stream after the last chunk, in bytes the table does not count.
  std::string trailer;
  if (end + 8 > size || !ReadBytes(f.get(), size - 8, 8, &trailer)) {
    *error = Fault(path, size,
                   "the file is cut short: its chunks and trailer need " + std::to_string(end + 8) +
                       " bytes");
    return false;
  }
  const uint64_t total = static_cast<unsigned char>(trailer[4]) |
                         uint64_t{static_cast<unsigned char>(trailer[5])} << 8 |
                         uint64_t{static_cast<unsigned char>(trailer[6])} << 16 |
                         uint64_t{static_cast<unsigned char>(trailer[7])} << 24;
  const uint64_t capacity = uint64_t{chunk_length} * sizes.size();
  // The total must end inside the last chunk: 3 chunks of 1000 bytes allow 2001 to 3000. So each
  // offset below the total has a chunk, and the subtraction in Chunk cannot wrap. The trailer
  // keeps the size modulo 2^32, which loses nothing here, as the 16-bit extra length keeps the
  // table, and with it the capacity, far below that.
  if (total > capacity || (!sizes.empty() && total <= capacity - chunk_length) ||
      (sizes.empty() && total != 0)) {
    *error = Fault(path, size - 4,
                   "the uncompressed size " + std::to_string(total) +
                       " does not match the chunk table");
    return false;
  }
  *data = std::make_unique<DictzipData>(path, std::move(f), chunk_length, std::move(starts),
                                        std::move(sizes), total);
  return true;
}

// Reads the bodies of articles from a data file in the order of their
// offsets, so that a dictzip chunk is inflated once.
struct BodyRef {
  uint64_t offset, length;
  // Index into both the articles and the bodies. It ties a body to its headword once ReadBodies
  // has put the references in another order.
  size_t article;
  uint64_t place;  // where the reference stands in its index, for messages
};

// The references are taken by value, so the sort leaves the caller's list in index order. The
// bodies must already have one slot for each article, because results are stored by index and not
// appended. References to the same offset end up side by side and can share the chunk held by
// DictzipData.
bool ReadBodies(DataFile* data, std::vector<BodyRef> refs, std::vector<std::string>* bodies,
                SourceError* error, Phase* phase) {
  std::stable_sort(refs.begin(), refs.end(),
                   [](const BodyRef& a, const BodyRef& b) { return a.offset < b.offset; });
  uint64_t done = 0;
  for (const BodyRef& r : refs) {
    if (!data->Read(r.offset, r.length, &(*bodies)[r.article], error)) return false;
    phase->At(++done);
  }
  return true;
}

// --- dictd ---------------------------------------------------------------

// A number in dictd's index: base64 digits, most significant first.
bool DecodeDictdNumber(std::string_view digits, uint64_t* value, size_t* bad) {
  // Each digit adds six bits: "BA" is 1 * 64 + 0 = 64, and "b" is 27. Ten digits make 60 bits, so
  // the value cannot overflow. On failure bad is the index of the offending digit, or 0 for an
  // empty or overlong number.
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (digits.empty() || digits.size() > 10) {
    *bad = 0;
    return false;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const size_t d = kDigits.find(digits[i]);
    if (d == std::string_view::npos) {
      *bad = i;
      return false;
    }
    v = v * 64 + d;
  }
  *value = v;
  return true;
}

// Goes through the index twice in effect: first every line is checked and gives an article without
// text, then all bodies are read in file order and filled in by position. A broken index line is
// thus reported before any article has been read.
bool ReadDictd(Env* env, const std::string& index_path, std::vector<SourceArticle>* articles,
               SourceError* error, ProgressSink* progress) {
  std::string index;
  if (Status st = ReadWholeFile(env, index_path, &index); !st.ok()) {
    *error = Fault(index_path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  const std::string stem =
      EndsWith(index_path, ".index") ? index_path.substr(0, index_path.size() - 6) : index_path;
  std::string dict_path;
  // The compressed file is tried first and wins when both are there.
  for (const char* ext : {".dict.dz", ".dict"})
    if (dict_path.empty() && env->Exists(stem + ext)) dict_path = stem + ext;
  if (dict_path.empty()) {
    *error = Fault(index_path, kNoPlace, "has no " + stem + ".dict.dz or " + stem + ".dict beside it");
    return false;
  }
  std::unique_ptr<DataFile> data;
  if (!OpenData(env, dict_path, &data, error)) return false;

  std::vector<BodyRef> refs;
  // Gives each distinct pair of offset and length a body number. Headwords that point at the same
  // article share the number, and BuildEntries uses it to avoid repeating a text within one entry.
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> bodies_at;
  uint64_t line_number = 0;
  for (size_t start = 0; start < index.size();) {
    size_t end = index.find('\n', start);
    if (end == std::string::npos) end = index.size();
    std::string_view line(index.data() + start, end - start);
    const size_t line_start = start;
    start = end + 1;
    // Counted before empty lines are passed over, so the number in a message matches what an
    // editor shows.
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string_view> fields;
    for (size_t b = 0;;) {
      const size_t tab = line.find('\t', b);
      fields.push_back(line.substr(b, tab == std::string_view::npos ? line.npos : tab - b));
      if (tab == std::string_view::npos) break;
      b = tab + 1;
    }
    const std::string where = "line " + std::to_string(line_number) + ": ";
    if (fields.size() < 3) {
      *error = Fault(index_path, line_start,
                     where + "a headword, an offset and a length separated by tabs expected");
      return false;
    }
    uint64_t nums[2];
    for (int k = 0; k < 2; ++k) {
      size_t bad = 0;
      // The fields are views into index, so the difference of the pointers is the field's place in
      // the file, and adding bad names the exact digit.
      if (!DecodeDictdNumber(fields[1 + k], &nums[k], &bad)) {
        *error = Fault(index_path, static_cast<uint64_t>(fields[1 + k].data() - index.data()) + bad,
                       where + (k == 0 ? "the offset" : "the length") + " is not a dictd number");
        return false;
      }
    }
    // dictfmt's database entries describe the database, not words.
    const std::string_view word = fields[0];
    if (word.starts_with("00database") || word.starts_with("00-database-")) continue;
    if (nums[0] > data->Size() || nums[1] > data->Size() - nums[0]) {
      *error = Fault(index_path, line_start,
                     where + "the article at " + std::to_string(nums[0]) + " of " +
                         std::to_string(nums[1]) + " bytes runs past the end of " + dict_path +
                         " (" + std::to_string(data->Size()) + " bytes" + data->Where() + ")");
      return false;
    }
    // A fourth field, when dictfmt kept it, is the headword as written.
    const std::string_view shown = fields.size() >= 4 && !fields[3].empty() ? fields[3] : word;
    // The size is taken before the insertion, so new pairs are numbered 0, 1, 2 and so on, while a
    // pair seen before keeps its number.
    const auto [it, fresh] = bodies_at.try_emplace({nums[0], nums[1]}, bodies_at.size());
    (void)fresh;
    refs.push_back({nums[0], nums[1], articles->size(), line_start});
    articles->push_back({DecodeSourceText(shown), {}, it->second});
  }

  Phase phase(progress, u"Reading", refs.size());
  std::vector<std::string> bodies(articles->size());
  if (!ReadBodies(data.get(), refs, &bodies, error, &phase)) return false;
  for (size_t k = 0; k < articles->size(); ++k)
    (*articles)[k].html = PlainTextToHtml(DecodeSourceText(bodies[k]));
  return true;
}

// --- StarDict ------------------------------------------------------------

bool ParseNumber(std::string_view s, uint64_t* v) {
  // Nineteen digits are at most 9999999999999999999, which is below 2^64, so the sum cannot wrap.
  // Signs and blanks are refused, and so is an empty string, which is what a missing key of the
  // .ifo gives.
  if (s.empty() || s.size() > 19) return false;
  uint64_t r = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    r = r * 10 + static_cast<uint64_t>(c - '0');
  }
  *v = r;
  return true;
}

// The first of the files stem + ext that exists, or "".
std::string FirstExisting(Env* env, const std::string& stem, std::initializer_list<const char*> exts) {
  // The order of the list is the order of preference when several of the files exist.
  for (const char* ext : exts)
    if (env->Exists(stem + ext)) return stem + ext;
  return "";
}

// Entry markup of one StarDict field of type t.
void AppendField(char type, std::string_view field, std::u16string* html) {
  if (std::isupper(static_cast<unsigned char>(type))) return;  // sound, picture: no text
  std::u16string text = DecodeSourceText(field);
  // Types h and g are kept as markup; other text is escaped and its line breaks become <br>. A
  // part that comes out empty is dropped before the separator is added, so no stray <br> appears.
  std::u16string part = (type == 'h' || type == 'g') ? HtmlToLine(text) : PlainTextToHtml(text);
  if (part.empty()) return;
  if (!html->empty()) *html += u"<br>";
  *html += part;
}

// The fields of one article: with a sametypesequence, the types are given
// and the last field runs to the end of the article; without it, every
// field starts with its type.
bool DecodeArticle(std::string_view data, std::string_view types, const std::string& file,
                   uint64_t offset, const std::string& where, std::u16string* html,
                   SourceError* error) {
  // Shared by the two lambdas below: field moves it past what it has read, and fail adds it to the
  // article's offset to name the position.
  size_t pos = 0;
  const auto fail = [&](const std::string& what) {
    *error = Fault(file, offset + pos, where + what);
    return false;
  };
  const auto field = [&](char type, bool last, std::string_view* out) {
    // Upper-case types carry a 32-bit length in front of their data. Only as the last field of a
    // sametypesequence is the length left out, and the data then reaches to the end of the
    // article.
    if (std::isupper(static_cast<unsigned char>(type))) {
      if (last && !types.empty()) {
        *out = data.substr(pos);
        pos = data.size();
        return true;
      }
      // Must come before the length test below, whose subtraction would wrap with fewer than four
      // bytes left.
      if (data.size() - pos < 4) return fail("a field of type '" + std::string(1, type) + "' is cut short");
      const uint32_t n = BigEndian32(reinterpret_cast<const unsigned char*>(data.data() + pos));
      if (n > data.size() - pos - 4) return fail("a field of type '" + std::string(1, type) + "' is cut short");
      *out = data.substr(pos + 4, n);
      pos += 4 + n;
      return true;
    }
    const size_t zero = data.find('\0', pos);
    if (zero == std::string_view::npos) {
      // Only the last field of a sametypesequence goes without its zero;
      // a last field that lacks it otherwise is taken as it is too.
      *out = data.substr(pos);
      pos = data.size();
      return last || types.empty() ? true : fail("a field of type '" + std::string(1, type) + "' has no end");
    }
    *out = data.substr(pos, zero - pos);
    // For the last field of a sametypesequence the article is over even if a zero came earlier, so
    // pos jumps to the end. Otherwise the next field starts right behind the zero: with types
    // "tm", the bytes "haus", zero, "house" give "haus" and then "house".
    pos = last && !types.empty() ? data.size() : zero + 1;
    return true;
  };
  std::string_view f;
  if (!types.empty()) {
    for (size_t k = 0; k < types.size(); ++k) {
      if (!field(types[k], k + 1 == types.size(), &f)) return false;
      AppendField(types[k], f, html);
    }
    return true;
  }
  // Each round uses up at least the type byte, so the loop ends even when the fields are empty.
  while (pos < data.size()) {
    const char type = data[pos++];
    if (!std::isalpha(static_cast<unsigned char>(type))) return fail("a field has no type");
    if (!field(type, false, &f)) return false;
    AppendField(type, f, html);
  }
  return true;
}

bool ReadStarDict(Env* env, const std::string& ifo_path, std::vector<SourceArticle>* articles,
                  SourceError* error, ProgressSink* progress) {
  std::string ifo;
  if (Status st = ReadWholeFile(env, ifo_path, &ifo); !st.ok()) {
    *error = Fault(ifo_path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  // The byte order mark has to go before the lines are cut, since the first line is compared as a
  // whole.
  if (ifo.starts_with("\xEF\xBB\xBF")) ifo.erase(0, 3);
  std::map<std::string, std::string> keys;
  bool magic = false;
  for (size_t start = 0; start < ifo.size();) {
    size_t end = ifo.find('\n', start);
    if (end == std::string::npos) end = ifo.size();
    std::string line = ifo.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line is the signature and is not searched for a key. In the other lines the first
    // "=" divides key and value, so a value may contain more of them, and a repeated key keeps its
    // last value.
    if (start == 0) {
      magic = line == "StarDict's dict ifo file";
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    start = end + 1;
  }
  if (!magic) {
    *error = Fault(ifo_path, 0, "does not start with \"StarDict's dict ifo file\"");
    return false;
  }
  // A missing key reads as an empty string, which the test below refuses along with unknown
  // versions.
  const std::string version = keys["version"];
  if (version != "2.4.2" && version != "3.0.0") {
    *error = Fault(ifo_path, kNoPlace, "version \"" + version + "\" is not 2.4.2 or 3.0.0");
    return false;
  }
  uint64_t word_count = 0, idx_size = 0;
  if (!ParseNumber(keys["wordcount"], &word_count) ||
      !ParseNumber(keys["idxfilesize"], &idx_size)) {
    *error = Fault(ifo_path, kNoPlace, "needs a wordcount and an idxfilesize");
    return false;
  }
  const std::string bits = keys.count("idxoffsetbits") ? keys["idxoffsetbits"] : "32";
  if (bits != "32" && bits != "64") {
    *error = Fault(ifo_path, kNoPlace, "idxoffsetbits is " + bits + ", not 32 or 64");
    return false;
  }
  const size_t offset_bytes = bits == "64" ? 8 : 4;
  const std::string types = keys["sametypesequence"];

  const std::string stem =
      EndsWith(ifo_path, ".ifo") ? ifo_path.substr(0, ifo_path.size() - 4) : ifo_path;
  const std::string idx_path = FirstExisting(env, stem, {".idx", ".idx.gz"});
  const std::string dict_path = FirstExisting(env, stem, {".dict", ".dict.dz"});
  if (idx_path.empty() || dict_path.empty()) {
    *error = Fault(ifo_path, kNoPlace,
                   "has no " + stem + (idx_path.empty() ? ".idx or .idx.gz" : ".dict or .dict.dz") +
                       " beside it");
    return false;
  }
  std::unique_ptr<DataFile> idx_file, data;
  std::string idx;
  if (!OpenData(env, idx_path, &idx_file, error) ||
      !idx_file->Read(0, idx_file->Size(), &idx, error) || !OpenData(env, dict_path, &data, error))
    return false;
  // The .ifo gives the size of the uncompressed index, so the comparison is made after OpenData
  // has undone any gzip.
  if (idx.size() != idx_size) {
    *error = Fault(idx_path, idx.size(),
                   "holds " + std::to_string(idx.size()) + " bytes" + idx_file->Where() +
                       ", the .ifo says " + std::to_string(idx_size));
    return false;
  }

  std::vector<BodyRef> refs;
  // A record is the word, a zero, the offset and a 32-bit length, all big-endian: with 32-bit
  // offsets "Haus" takes 4 + 1 + 4 + 4 = 13 bytes.
  for (size_t pos = 0; pos < idx.size();) {
    const size_t record = pos;
    const size_t zero = idx.find('\0', pos);
    const std::string where = "word " + std::to_string(refs.size() + 1) + ": ";
    if (zero == std::string::npos || idx.size() - zero - 1 < offset_bytes + 4) {
      *error = Fault(idx_path, record, where + "the record is cut short");
      return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(idx.data() + zero + 1);
    uint64_t offset = BigEndian32(p);
    if (offset_bytes == 8) offset = offset << 32 | BigEndian32(p + 4);
    const uint64_t length = BigEndian32(p + offset_bytes);
    // Written as a subtraction because a 64-bit offset plus the length could wrap and look small.
    // The first half of the test makes sure that the subtraction itself cannot wrap.
    if (offset > data->Size() || length > data->Size() - offset) {
      *error = Fault(idx_path, record,
                     where + "the article at " + std::to_string(offset) + " of " +
                         std::to_string(length) + " bytes runs past the end of " + dict_path + " (" +
                         std::to_string(data->Size()) + " bytes" + data->Where() + ")");
      return false;
    }
    refs.push_back({offset, length, articles->size(), record});
    // The body number is the word's own index. Synonyms are given the same number further down, so
    // a synonym that folds to the key of its word does not repeat the text.
    articles->push_back({DecodeSourceText(std::string_view(idx).substr(pos, zero - pos)), {},
                         articles->size()});
    pos = zero + 1 + offset_bytes + 4;
  }
  // This equality also makes the test against word_count below a real bounds check: a target that
  // passes it is a valid index into the articles.
  if (refs.size() != word_count) {
    *error = Fault(idx_path, idx.size(),
                   "holds " + std::to_string(refs.size()) + " words, the .ifo says " +
                       std::to_string(word_count));
    return false;
  }

  // Synonyms: each a headword and the number of its word in the .idx.
  std::vector<std::pair<std::u16string, uint32_t>> synonyms;
  if (const std::string syn_path = FirstExisting(env, stem, {".syn"}); !syn_path.empty()) {
    std::string syn;
    if (Status st = ReadWholeFile(env, syn_path, &syn); !st.ok()) {
      *error = Fault(syn_path, kNoPlace, "cannot be read: " + st.message());
      return false;
    }
    for (size_t pos = 0; pos < syn.size();) {
      const size_t zero = syn.find('\0', pos);
      const std::string where = "synonym " + std::to_string(synonyms.size() + 1) + ": ";
      if (zero == std::string::npos || syn.size() - zero - 1 < 4) {
        *error = Fault(syn_path, pos, where + "the record is cut short");
        return false;
      }
      const uint32_t target = BigEndian32(reinterpret_cast<const unsigned char*>(syn.data() + zero + 1));
      if (target >= word_count) {
        *error = Fault(syn_path, pos,
                       where + "points at word " + std::to_string(target) + " of " +
                           std::to_string(word_count));
        return false;
      }
      synonyms.emplace_back(DecodeSourceText(std::string_view(syn).substr(pos, zero - pos)), target);
      // Steps over the zero and the four bytes of the word number.
      pos = zero + 5;
    }
    uint64_t expected = 0;
    // The count is optional: a .ifo without it, or with one that is not a number, is accepted.
    if (keys.count("synwordcount") && ParseNumber(keys["synwordcount"], &expected) &&
        expected != synonyms.size()) {
      *error = Fault(syn_path, syn.size(),
                     "holds " + std::to_string(synonyms.size()) + " synonyms, the .ifo says " +
                         std::to_string(expected));
      return false;
    }
  }

  Phase phase(progress, u"Reading", refs.size());
  std::vector<std::string> bodies(refs.size());
  if (!ReadBodies(data.get(), refs, &bodies, error, &phase)) return false;
  for (const BodyRef& r : refs) {
    const std::string where = "the article of word " + std::to_string(r.article + 1) + ": ";
    if (!DecodeArticle(bodies[r.article], types, dict_path, r.offset, where,
                       &(*articles)[r.article].html, error)) {
      if (!data->Where().empty()) error->what += " (in the uncompressed data)";
      return false;
    }
  }
  // Runs last because it copies markup that the loop above has just filled in. The braces make a
  // complete article, copy of the html included, before push_back may move the vector, and the
  // targets lie below the original word count, so they are not shifted by what is added.
  for (auto& [headword, target] : synonyms)
    articles->push_back({std::move(headword), (*articles)[target].html, target});
  return true;
}

// --- tab-separated text --------------------------------------------------

bool ReadTab(Env* env, const std::string& path, std::vector<SourceArticle>* articles,
             SourceError* error, ProgressSink* progress) {
  std::string text;
  if (Status st = ReadWholeFile(env, path, &text); !st.ok()) {
    *error = Fault(path, kNoPlace, "cannot be read: " + st.message());
    return false;
  }
  Phase phase(progress, u"Reading", text.size());
  // Starting behind the byte order mark, rather than erasing it, keeps the positions in messages
  // equal to those in the file.
  size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (uint64_t line_number = 1; start < text.size(); ++line_number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    const size_t line_start = start;
    start = end + 1;
    phase.At(start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    // Stricter than the other readers: there is no fallback to Latin-1, and the message points at
    // the exact byte.
    if (const size_t bad = FirstBadUtf8(line); bad != std::string_view::npos) {
      *error = Fault(path, line_start + bad, where + "not UTF-8");
      return false;
    }
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      *error = Fault(path, line_start, where + "no tab between the headword and the text");
      return false;
    }
    // Only the first tab divides the line; later ones stay in the text. The text is taken as
    // markup and not escaped. Marked kUniqueBody, it is never regarded as a repeat, so two lines
    // with one key both keep their text. An empty headword passes here and is counted as skipped
    // by BuildEntries.
    articles->push_back(
        {Utf8ToUtf16(line.substr(0, tab)), HtmlToLine(Utf8ToUtf16(line.substr(tab + 1))), kUniqueBody});
  }
  return true;
}

// --- writing -------------------------------------------------------------

// Writes bytes to path + ".part", syncs it and renames it to path.
Status WriteReplacing(Env* env, const std::string& path, const std::string& bytes) {
  // The old target stays whole until the rename, so a full disk or a failed write costs only the
  // ".part" file, which is then removed. The file is synced and closed before it is renamed.
  const std::string part = path + ".part";
  std::unique_ptr<File> f;
  Status st = env->Open(part, OpenMode::kCreateTruncate, &f);
  for (size_t at = 0; st.ok() && at < bytes.size(); at += kWriteBlock)
    st = f->Write(bytes.data() + at, std::min(kWriteBlock, bytes.size() - at));
  if (st.ok()) st = f->Sync();
  f.reset();
  if (st.ok()) st = env->Rename(part, path);
  if (!st.ok()) env->Remove(part);
  return st;
}

// Writes the entries as key@text CR LF lines of UTF-16LE, as a save does,
// and makes the file durable.
Status WriteEntryLines(Env* env, const std::string& path, const BuiltEntries& built,
                       ProgressSink* progress) {
  Phase phase(progress, u"Writing", built.entries.size());
  std::unique_ptr<File> f;
  Status st = env->Open(path, OpenMode::kCreateTruncate, &f);
  if (!st.ok()) return st;
  std::string out;
  out.reserve(kWriteBlock + 4096);
  const auto put = [&](std::u16string_view s) {
    for (char16_t c : s) {
      // Low byte first, whatever the machine: U+043A is written as 3A 04. No byte order mark is
      // put in front.
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
  };
  uint64_t done = 0;
  // The pairs must arrive sorted by key and free of line breaks, since a line is copied out as it
  // is. BuildEntries does the sorting, and DisplayHeadword, HtmlToLine and PlainTextToHtml have
  // turned the breaks into spaces or <br>.
  for (const auto& [key, text] : built.entries) {
    put(key);
    put(u"@");
    put(text);
    put(u"\r\n");
    if (out.size() >= kWriteBlock) {
      if (st = f->Write(out.data(), out.size()); !st.ok()) return st;
      out.clear();
    }
    phase.At(++done);
  }
  if (!out.empty())
    if (st = f->Write(out.data(), out.size()); !st.ok()) return st;
  return f->Sync();
}

bool HasRecord(const AppConfig& cfg, const std::u16string& name) {
  for (const CDictInfo& d : cfg.m_arrDicts)
    if (d.m_strName == name) return true;
  return false;
}

// StarDict's order of an .idx: ASCII letters without case first, then the
// bytes as they are.
bool StarDictLess(const std::string& a, const std::string& b) {
  // Compares in three steps: folded letters, then length, then raw bytes. "haus" and "Haus" agree
  // in the first two, and the third puts "Haus" first because H is 72 and h is 104. Only ASCII is
  // folded, so other letters compare by their UTF-8 bytes.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // std::string compares as unsigned char, as strcmp does
}

// A StarDict headword is at most 255 bytes: cut at a character boundary.
void LimitWordBytes(std::string* word) {
  if (word->size() <= 255) return;
  // Looks at the first byte to be cut off: while that is a continuation byte, the character began
  // earlier and must go as a whole. If byte 255 is the second byte of a character that starts at
  // 254, the word keeps 254 bytes.
  size_t n = 255;
  while (n > 0 && (static_cast<unsigned char>((*word)[n]) & 0xC0) == 0x80) --n;
  word->resize(n);
}

// Replaces each character on its own, so CR LF becomes two spaces. A break left in would start a
// new line in the .ifo or in the tab-separated file.
std::string OneLine(std::u16string_view s) {
  std::u16string t(s);
  for (char16_t& c : t)
    if (c == u'\r' || c == u'\n') c = u' ';
  return Utf16ToUtf8(t);
}

}  // namespace

// --- public --------------------------------------------------------------

std::string SourceError::Message() const {
  if (position == kNoPlace) return file + ": " + what;
  return file + ": byte " + std::to_string(position) + ": " + what;
}

// Names are matched exactly, in lower case. When the result is false the output is left as it was,
// which also holds for the two functions below.
bool ParseSourceFormat(std::string_view name, SourceFormat* format) {
  if (name == "dictd") *format = SourceFormat::kDictd;
  else if (name == "stardict") *format = SourceFormat::kStarDict;
  else if (name == "tab") *format = SourceFormat::kTab;
  else return false;
  return true;
}

bool ParseCaseMode(std::string_view name, CaseMode* mode) {
  if (name == "auto") *mode = CaseMode::kAuto;
  else if (name == "latin") *mode = CaseMode::kLatin;
  else return false;
  return true;
}

bool ParseExportFormat(std::string_view name, ExportFormat* format) {
  if (name == "stardict") *format = ExportFormat::kStarDict;
  else if (name == "tab") *format = ExportFormat::kTab;
  else return false;
  return true;
}

bool ReadSource(Env* env, SourceFormat format, const std::string& path,
                std::vector<SourceArticle>* articles, SourceError* error, ProgressSink* progress) {
  // The readers use articles->size() as the index of the next body, so they depend on an empty
  // list at the start. After a failure the list may hold the articles read so far, some without
  // text.
  articles->clear();
  switch (format) {
    case SourceFormat::kDictd: return ReadDictd(env, path, articles, error, progress);
    case SourceFormat::kStarDict: return ReadStarDict(env, path, articles, error, progress);
    case SourceFormat::kTab: return ReadTab(env, path, articles, error, progress);
  }
  return false;
}

// The two strings run in parallel: the character at one place of upcase folds to the one at the
// same place of locase, so they must grow together. Auto mode adds the capitals found in the
// headwords to the defaults: a "Ж" brings in the pair "Ж" and "ж".
void ChooseCaseStrings(const std::vector<SourceArticle>& articles, CaseMode mode,
                       std::u16string* upcase, std::u16string* locase) {
  *upcase = kDefaultUpCase;
  *locase = kDefaultLoCase;
  if (mode != CaseMode::kAuto) return;
  std::vector<bool> seen(0x10000, false);
  for (const SourceArticle& a : articles)
    for (char16_t c : a.headword) seen[c] = true;
  // Going through the characters in code order makes the strings independent of the order of the
  // articles. Surrogates are not upper case to ICU, so letters beyond U+FFFF add nothing.
  for (uint32_t c = 0; c < 0x10000; ++c) {
    if (!seen[c] || !u_isupper(static_cast<UChar32>(c))) continue;
    const UChar32 small = u_tolower(static_cast<UChar32>(c));
    // A capital without a different small form, or whose small form needs two units, cannot be one
    // place in these strings.
    if (small == static_cast<UChar32>(c) || small > 0xFFFF) continue;
    if (upcase->find(static_cast<char16_t>(c)) != std::u16string::npos) continue;
    upcase->push_back(static_cast<char16_t>(c));
    locase->push_back(static_cast<char16_t>(small));
  }
}

// Looks at each source character once, so the "&" of a reference it has just written is not
// escaped again.
std::u16string EscapeText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::u16string PlainTextToHtml(std::u16string_view text) {
  // Trimming comes first, so breaks at either end leave no <br>, and escaping comes before the
  // loop, so the "<" of the <br> tags stays a tag. CR LF counts as one break: "a", CR LF, "b"
  // gives "a<br>b".
  const std::u16string escaped = EscapeText(Trim(text));
  std::u16string out;
  out.reserve(escaped.size() + escaped.size() / 8);
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char16_t c = escaped[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < escaped.size() && escaped[i + 1] == u'\n') ++i;
      out += u"<br>";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// In markup a line break is only white space, so it becomes a space here and not a <br>. Trimming
// at the end also removes the spaces made from breaks at either end.
std::u16string HtmlToLine(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size(); ++i) {
    const char16_t c = html[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < html.size() && html[i + 1] == u'\n') ++i;
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
  return Trim(out);
}

BuiltEntries BuildEntries(const std::vector<SourceArticle>& articles, const CWordString& ws) {
  struct Pending {
    std::u16string key, text;
    // The body numbers whose text this entry already contains.
    std::vector<uint64_t> bodies;
  };
  BuiltEntries built;
  std::vector<Pending> pending;
  std::unordered_map<std::u16string, size_t> at;
  at.reserve(articles.size());
  for (const SourceArticle& a : articles) {
    // The key is the letters of the headword under the case strings, so "Haus" and "haus" meet in
    // one entry. A headword without letters has no key and could not be looked up; it is only
    // counted.
    std::u16string key = ws.MapCase(KeepLetters(a.headword));
    if (key.empty()) {
      ++built.skipped;
      continue;
    }
    // Maps a key to its place in pending, where the first headword decides the order of the texts.
    // The map copies the key, so the line below may move it.
    const auto [it, fresh] = at.try_emplace(key, pending.size());
    if (fresh) {
      pending.push_back({std::move(key), Lead(a.headword, a.html), {a.body}});
      continue;
    }
    // Counts each article that met an existing entry, even when its text turns out to be there
    // already and is not added.
    ++built.merges;
    Pending& p = pending[it->second];
    if (a.body != kUniqueBody && std::find(p.bodies.begin(), p.bodies.end(), a.body) != p.bodies.end())
      continue;  // its text is in the entry already
    // Each further article keeps its own lead: "Haus" and "haus" become "<b>Haus</b>
    // x<hr><b>haus</b> y" under the single key "haus".
    p.text += u"<hr>";
    p.text += Lead(a.headword, a.html);
    p.bodies.push_back(a.body);
  }
  // The order is that of the UTF-16 units, and keys are unique by now, so ties cannot occur. From
  // here on the places stored in at no longer fit pending.
  std::sort(pending.begin(), pending.end(),
            [](const Pending& x, const Pending& y) { return x.key < y.key; });
  built.entries.reserve(pending.size());
  for (Pending& p : pending) built.entries.emplace_back(std::move(p.key), std::move(p.text));
  return built;
}

ImportResult ImportDictionary(Env* env, const std::string& folder, AppConfig* cfg,
                              SourceFormat format, const std::string& source,
                              std::u16string_view typed_name, CaseMode cases,
                              ProgressSink* progress, Prompts* prompts, ImportCounts* counts,
                              std::string* error) {
  *counts = {};
  error->clear();
  const std::u16string name = Trim(typed_name);
  if (!IsValidDictionaryName(name)) {
    prompts->ShowMessage(u"Incorrect name!");
    return ImportResult::kRefused;
  }
  // The name is joined directly to folder, which therefore has to end with its separator.
  const std::string entry_path = folder + Utf16ToUtf8(name) + ".DIC";
  const std::string index_path = folder + Utf16ToUtf8(name) + ".DAT";
  const std::string scratch_path = folder + kSaveFileName;
  // A record or a leftover file is enough to refuse, and this is settled before the source is
  // read. The files found here belong to someone else, and nothing below may remove them.
  if (HasRecord(*cfg, name) || env->Exists(entry_path) || env->Exists(index_path)) {
    prompts->ShowMessage(u"Dictionary already exists!");
    return ImportResult::kRefused;
  }

  std::vector<SourceArticle> articles;
  SourceError fault;
  if (!ReadSource(env, format, source, &articles, &fault, progress)) {
    *error = fault.Message();
    return ImportResult::kFailed;
  }
  counts->articles = articles.size();

  // The keys are folded with the strings the new record will have.
  AppConfig folding;
  folding.m_arrDicts.emplace_back(name, u"");
  ChooseCaseStrings(articles, cases, &folding.m_arrDicts[0].m_strUpCase,
                    &folding.m_arrDicts[0].m_strLoCase);
  // A temporary word base object over a configuration with just the new record; BuildEntries needs
  // it only for MapCase.
  const BuiltEntries built = BuildEntries(articles, CWordString(env, folder, &folding));
  articles = {};
  counts->merges = built.merges;
  counts->skipped = built.skipped;
  if (built.entries.empty()) {
    *error = source + ": holds no article whose headword has a letter";
    return ImportResult::kFailed;
  }

  // From here on, whatever fails takes the files of the import with it
  // (the working index too, when there was none before).
  const std::string working_path = folder + kWorkingIndexName;
  const bool had_working_index = env->Exists(working_path);
  // Tells fail whether the entry and index files are the import's own; until then it leaves those
  // two paths alone.
  bool created = false;
  const auto fail = [&](std::string why) {
    env->Remove(scratch_path);
    if (created) {
      env->Remove(entry_path);
      env->Remove(index_path);
    }
    if (!had_working_index) env->Remove(working_path);
    env->SyncDir(folder);
    *error = std::move(why);
    return ImportResult::kFailed;
  };
  // The entries are written in full under the scratch name before a record exists, so a full disk
  // shows up while there is little to take back.
  if (Status st = WriteEntryLines(env, scratch_path, built, progress); !st.ok())
    return fail("cannot write " + scratch_path + ": " + st.message());

  // All changes go to this copy, and *cfg is replaced only after the configuration has been saved,
  // so the caller's records stay as they were after a failure.
  AppConfig next = *cfg;
  const size_t records = next.m_arrDicts.size();
  const bool made = CreateDictionary(env, folder, &next, name, prompts);
  // The number of records shows whether CreateDictionary got as far as adding one. A false result
  // alone does not tell a refused name, where nothing may be deleted, from a failure halfway,
  // which has to be cleaned up.
  created = next.m_arrDicts.size() != records;
  if (!made && !created) {  // the name was taken meanwhile; the message has been shown
    env->Remove(scratch_path);
    return ImportResult::kRefused;
  }
  if (!made) return fail("cannot write " + entry_path);
  CDictInfo& record = next.m_arrDicts.back();
  // The record must carry the strings that folded the keys before it is opened below, or the keys
  // in the file and the lookups would follow different rules.
  record.m_strUpCase = folding.m_arrDicts[0].m_strUpCase;
  record.m_strLoCase = folding.m_arrDicts[0].m_strLoCase;

  // Puts the finished entries in place of the entry file that goes with the new record; the
  // directory sync then makes the rename itself durable.
  if (Status st = env->Rename(scratch_path, entry_path); !st.ok())
    return fail("cannot rename " + scratch_path + " to " + entry_path + ": " + st.message());
  env->SyncDir(folder);

  // A second copy, so that selecting the new dictionary for the index build does not change the
  // current dictionary in the configuration that is saved.
  AppConfig opened = next;
  opened.m_nCurDict = static_cast<int32_t>(opened.m_arrDicts.size() - 1);
  CWordString ws(env, folder, &opened, progress, prompts);
  if (!ws.OpenWordBase()) return fail("cannot build the index " + index_path);
  // Compares the index with what was written: a different count means that some line was not read
  // back as one entry, and the whole import is undone.
  if (ws.GetWordCount() != built.entries.size())
    return fail(index_path + " holds " + std::to_string(ws.GetWordCount()) + " entries, " +
                std::to_string(built.entries.size()) + " were written");

  // The last step, because the configuration is what makes the dictionary known: a failure before
  // this point leaves no record that names unfinished files.
  if (!WriteConfig(env, folder, next)) {
    WriteConfig(env, folder, *cfg);  // the old records, as far as the disk lets us
    return fail("Access  is Denied!\nCan't change configuration file: \"Lexara.cfg\"!");
  }
  *cfg = std::move(next);
  counts->entries = built.entries.size();
  return ImportResult::kDone;
}

// Divides an entry into the headword as written and the rest: key "haus" with "<b>Haus</b> house"
// gives "Haus" and "house". A text whose lead does not pass every test is kept whole, with the key
// as its headword, so no text is lost.
void SplitEntry(const CWordString& ws, std::u16string_view key, std::u16string_view text,
                std::u16string* headword, std::u16string* article) {
  constexpr std::u16string_view kOpen = u"<b>", kClose = u"</b>";
  if (text.starts_with(kOpen)) {
    const size_t close = text.find(kClose, kOpen.size());
    if (close != std::u16string_view::npos) {
      const std::u16string_view lead = text.substr(kOpen.size(), close - kOpen.size());
      const std::u16string_view rest = text.substr(close + kClose.size());
      // A lead with a tag inside, or one followed by anything but a space or the end, does not
      // have the shape that Lead writes: "<b>Haus</b>, the" stays in one piece.
      if ((rest.empty() || rest[0] == u' ') && lead.find(u'<') == std::u16string_view::npos) {
        std::u16string word = UnescapeText(lead);
        // Only a lead that an import would write again the same way, under
        // the same key.
        if (!word.empty() && DisplayHeadword(word) == word && EscapeText(word) == lead &&
            ws.MapCase(KeepLetters(word)) == key) {
          *headword = std::move(word);
          *article = std::u16string(rest.empty() ? rest : rest.substr(1));
          return;
        }
      }
    }
  }
  *headword = DisplayHeadword(key);
  *article = std::u16string(text);
}

bool ExportDictionary(CWordString& ws, ExportFormat format, const std::string& target,
                      ExportCounts* counts, std::string* error, ProgressSink* progress) {
  *counts = {};
  error->clear();
  Env* env = ws.env();
  struct Item {
    std::string word, article;  // UTF-8
  };
  std::vector<Item> items;
  {
    // The reader lives only in this block, so it is gone before the output is written; by then
    // items holds everything as UTF-8.
    EntryReader reader(ws);
    reader.SetWindow(1 << 20);
    const uint64_t n = reader.Count();
    if (!reader.OpenEntries()) {
      *error = "cannot read " + ws.EntryFilePath();
      return false;
    }
    Phase phase(progress, u"Exporting", n);
    items.reserve(n);
    std::u16string line, headword, article;
    for (uint64_t i = 0; i < n; ++i) {
      reader.LineAt(i, &line);
      // LineAt gives its result only through the line, so an empty one is taken as a failed read
      // and ends the export, rather than leaving an entry out unnoticed.
      if (line.empty()) {
        *error = "cannot read entry " + std::to_string(i) + " of " + ws.EntryFilePath();
        return false;
      }
      SplitEntry(ws, HeadwordOf(line), GetEntryText(line), &headword, &article);
      if (headword.empty()) {
        ++counts->skipped;
        continue;
      }
      items.push_back({Utf16ToUtf8(headword), OneLine(article)});
      phase.At(i + 1);
    }
  }

  if (format == ExportFormat::kTab) {
    std::string out;
    // A word cannot hold a tab or a line break, as it has passed DisplayHeadword, so the first tab
    // of each line is the divider that ReadTab looks for. Here target is the file itself; for
    // StarDict it is a folder.
    for (const Item& it : items) out += it.word + '\t' + it.article + '\n';
    if (Status st = WriteReplacing(env, target, out); !st.ok()) {
      *error = "cannot write " + target + ": " + st.message();
      return false;
    }
    counts->entries = items.size();
    return true;
  }

  // Shortening comes before sorting, because the .idx must be in the order of the words as they
  // are written. The stable sort keeps equal words in the order of the word base.
  for (Item& it : items) LimitWordBytes(&it.word);
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return StarDictLess(a.word, b.word); });
  std::string idx, dict;
  for (const Item& it : items) {
    // Tests the end of the article, so that both its offset and its length fit in 32 bits and the
    // casts below lose nothing.
    if (dict.size() + it.article.size() > 0xFFFFFFFFu) {
      *error = "the articles do not fit the 32-bit offsets of a StarDict 2.4.2 dictionary";
      return false;
    }
    idx += it.word;
    idx.push_back('\0');
    // The offset is the size of dict before the article is appended, so it has to be written
    // before the line that adds the text.
    AppendBigEndian32(&idx, static_cast<uint32_t>(dict.size()));
    AppendBigEndian32(&idx, static_cast<uint32_t>(it.article.size()));
    dict += it.article;
  }
  const CDictInfo& record = ws.config()->CurrentDict();
  std::string ifo = "StarDict's dict ifo file\nversion=2.4.2\n";
  ifo += "bookname=" + OneLine(record.m_strName) + "\n";
  ifo += "wordcount=" + std::to_string(items.size()) + "\n";
  ifo += "idxfilesize=" + std::to_string(idx.size()) + "\n";
  if (!record.m_strInfo.empty()) ifo += "description=" + OneLine(record.m_strInfo) + "\n";
  // One type for all articles means that neither a type byte nor a closing zero is stored; the
  // length in the .idx alone marks the end of an article.
  ifo += "sametypesequence=h\n";

  std::string stem = target;
  // An empty target stays empty, so the files then go to the current directory.
  if (!stem.empty() && stem.back() != '/') stem += '/';
  stem += Utf16ToUtf8(record.m_strName);
  // The .ifo last: a reader finds the dictionary only when it is whole.
  for (const auto& [ext, bytes] : {std::pair<const char*, const std::string*>{".dict", &dict},
                                   {".idx", &idx}, {".ifo", &ifo}}) {
    if (Status st = WriteReplacing(env, stem + ext, *bytes); !st.ok()) {
      *error = "cannot write " + stem + ext + ": " + st.message();
      return false;
    }
  }
  counts->entries = items.size();
  return true;
}

}  // namespace lexara
