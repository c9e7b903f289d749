#include "formats/reader_util.h"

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
  if (FirstBadUtf8(bytes) == std::string_view::npos) return Utf8ToUtf16(bytes);
  std::u16string out(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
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
