#include "formats/reader_util.h"

#include <cstring>

#include "base/text.h"

namespace lexara::source_data {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none
// (the same rules as Utf8ToUtf16: no overlong forms, no surrogates).
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const auto cont = [&](size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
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
  std::u16string out;
  DecodeSourceTextInto(bytes, &out);
  return out;
}

void DecodeSourceTextInto(std::string_view bytes, std::u16string* out) {
  if (Utf8Into(bytes, out)) return;
  out->resize(bytes.size());
  char16_t* p = out->data();
  for (char c : bytes) *p++ = static_cast<unsigned char>(c);
}

// The sequences decoded as Utf8ToUtf16 decodes them; runs of ASCII eight
// bytes at a time.
bool Utf8Into(std::string_view s, std::u16string* out) {
  const size_t n = s.size();
  out->resize(n);  // a byte gives at most one unit; four give two
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  char16_t* const begin = out->data();
  char16_t* p = begin;
  bool well_formed = true;
  const auto cont = [&](size_t k) { return k < n && (in[k] & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    if (i + 8 <= n) {
      uint64_t eight;
      std::memcpy(&eight, in + i, 8);
      if ((eight & 0x8080808080808080u) == 0) {
        for (int k = 0; k < 8; ++k) *p++ = in[i + k];
        i += 8;
        continue;
      }
    }
    const unsigned char b = in[i];
    char32_t cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b >= 0xC2 && b < 0xE0 && cont(i + 1)) {
      cp = ((b & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
      len = 2;
    } else if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
      cp = ((b & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD, well_formed = false;
    } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((b & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) |
           (in[i + 3] & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD, well_formed = false;
    } else {
      cp = 0xFFFD;
      len = 1;
      well_formed = false;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *p++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *p++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *p++ = static_cast<char16_t>(cp);
    }
  }
  out->resize(static_cast<size_t>(p - begin));
  return well_formed;
}

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

std::string Bytes(uint64_t n) { return std::to_string(n) + " bytes"; }

// The message for a range of the data that an index names wrongly.
std::string RangeFault(const std::string& where, const Range& r, const std::string& data_path,
                       const ArticleData& data, const char* fault) {
  std::string what =
      where + "the article at " + std::to_string(r.offset) + " of " + Bytes(r.length) + " " + fault;
  if (fault[0] == 'r')  // runs past the end
    what += " of " + data_path + " (" + Bytes(data.Size()) + data.Where() + ")";
  return what;
}

// Checks a range where the index names it: within a data file of known
// size, and not longer than an article may be. (A gzip stream's size is
// known only once Prepare has inflated it.)
bool CheckRange(const std::string& index_path, uint64_t place, const std::string& where,
                const Range& r, const std::string& data_path, const ArticleData& data,
                SourceError* error) {
  if (data.Size() != kUnknownSize &&
      (r.offset > data.Size() || r.length > data.Size() - r.offset)) {
    *error = Fault(index_path, place, RangeFault(where, r, data_path, data, "runs past the end"));
    return false;
  }
  if (r.length > kMaxArticleBytes) {
    *error = Fault(index_path, place,
                   RangeFault(where, r, data_path, data, "is longer than 64 MiB, the most taken"));
    return false;
  }
  return true;
}

// Prepares the data for reading the ranges; a range that runs past the end
// of a gzip stream is named as the index names it.
bool PrepareData(ArticleData* data, const std::vector<Range>& ranges,
                 const std::function<NamedAt(size_t)>& named, const std::string& index_path,
                 const std::string& data_path, SourceError* error) {
  size_t past_end = ranges.size();
  if (!data->Prepare(ranges, &past_end, error)) return false;
  if (past_end == ranges.size()) return true;
  const NamedAt at = named(past_end);
  *error = Fault(index_path, at.place,
                 RangeFault(at.where, ranges[past_end], data_path, *data, "runs past the end"));
  return false;
}

bool OpenPlainReader(Env* env, const std::string& path, std::unique_ptr<StreamReader>* reader,
                     uint64_t* size, SourceError* error) {
  std::unique_ptr<ByteStream> stream;
  if (!source_data::OpenStream(env, path, false, &stream, error)) return false;
  *size = stream->KnownSize();
  *reader = std::make_unique<StreamReader>(std::move(stream));
  return true;
}

// The first of the files stem + ext that exists, or "".
std::string FirstExisting(Env* env, const std::string& stem,
                          std::initializer_list<const char*> exts) {
  for (const char* ext : exts)
    if (env->Exists(stem + ext)) return stem + ext;
  return "";
}

}  // namespace lexara::source_data
