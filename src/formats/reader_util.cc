#include "formats/reader_util.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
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

namespace {

// The sequence at in[i] of a text of n bytes that is neither ASCII nor of
// two bytes, as Utf8ToUtf16 decodes it: its code units at *p (moved past
// them), its length returned; *well_formed cleared for a malformed one.
size_t DecodeLonger(const unsigned char* in, size_t i, size_t n, char16_t** p, bool* well_formed) {
  const auto cont = [&](size_t k) { return k < n && (in[k] & 0xC0) == 0x80; };
  const unsigned char b = in[i];
  char32_t cp;
  size_t len;
  if (b >= 0xE0 && b < 0xF0 && cont(i + 1) && cont(i + 2)) {
    cp = ((b & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
    len = 3;
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD, *well_formed = false;
  } else if (b >= 0xF0 && b < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    cp = ((b & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) |
         (in[i + 3] & 0x3Fu);
    len = 4;
    if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD, *well_formed = false;
  } else {
    cp = 0xFFFD;
    len = 1;
    *well_formed = false;
  }
  if (cp >= 0x10000) {
    cp -= 0x10000;
    *(*p)++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *(*p)++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    *(*p)++ = static_cast<char16_t>(cp);
  }
  return len;
}

// Whether in[i] starts a two-byte sequence that is well-formed.
inline bool TwoByte(const unsigned char* in, size_t i, size_t n) {
  return in[i] - 0xC2u < 0x1Eu && i + 1 < n && (in[i + 1] & 0xC0) == 0x80;
}

inline char16_t TwoByteUnit(const unsigned char* in, size_t i) {
  return static_cast<char16_t>((in[i] & 0x1Fu) << 6 | (in[i + 1] & 0x3Fu));
}

#if defined(__SSE2__)
// Sixteen ASCII bytes at in as code units at p.
inline void WidenSixteen(__m128i v, char16_t* p) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
}
#endif

}  // namespace

// The sequences decoded as Utf8ToUtf16 decodes them; runs of ASCII sixteen
// bytes at a time (with SSE2).
bool Utf8Into(std::string_view s, std::u16string* out) {
  const size_t n = s.size();
  out->resize(n);  // a byte gives at most one unit; four give two
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  char16_t* const begin = out->data();
  char16_t* p = begin;
  bool well_formed = true;
  for (size_t i = 0; i < n;) {
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      if (_mm_movemask_epi8(v) != 0) break;
      WidenSixteen(v, p);
    }
#endif
    for (const size_t stop = std::min(n, i + 16); i < stop;) {
      if (in[i] < 0x80) {
        *p++ = in[i++];
      } else if (TwoByte(in, i, n)) {
        *p++ = TwoByteUnit(in, i);
        i += 2;
      } else {
        i += DecodeLonger(in, i, n, &p, &well_formed);
      }
    }
  }
  out->resize(static_cast<size_t>(p - begin));
  return well_formed;
}

namespace {

// Per byte: how many code units its entry markup takes beyond its own one
// (& < > " escaped, CR and LF as <br>; a CR LF pair is counted apart).
constexpr std::array<uint8_t, 256> kByteGrowth = [] {
  std::array<uint8_t, 256> g{};
  g['&'] = 4;
  g['<'] = 3;
  g['>'] = 3;
  g['"'] = 5;
  g['\n'] = 3;
  g['\r'] = 3;
  return g;
}();

// Per ASCII byte: whether IsSpace holds for it.
const std::array<bool, 128>& AsciiSpace() {
  static const std::array<bool, 128> table = [] {
    std::array<bool, 128> t{};
    for (char16_t c = 0; c < 128; ++c) t[c] = IsSpace(c);
    return t;
  }();
  return table;
}

#if defined(__SSE2__)
// Of sixteen bytes: the changed ones, and their growth per byte.
struct Changed {
  __m128i any, growth, cr;
};
inline Changed FindChanged(__m128i v) {
  const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const __m128i amp = is('&'), quot = is('"'), cr = is('\r');
  const __m128i three = _mm_or_si128(_mm_or_si128(is('<'), is('>')), _mm_or_si128(is('\n'), cr));
  Changed c;
  c.cr = cr;
  c.any = _mm_or_si128(three, _mm_or_si128(amp, quot));
  c.growth = _mm_or_si128(
      _mm_and_si128(three, _mm_set1_epi8(3)),
      _mm_or_si128(_mm_and_si128(amp, _mm_set1_epi8(4)), _mm_and_si128(quot, _mm_set1_epi8(5))));
  return c;
}
#endif

}  // namespace

namespace {

// Where the markup of a text stands: the next byte, the next unit, and
// whether the bytes were UTF-8 so far.
struct Step {
  size_t i;
  char16_t* p;
  bool well_formed;
};

template <size_t N>
inline char16_t* Put(const char16_t (&s)[N], char16_t* p) {
  std::memcpy(p, s, (N - 1) * sizeof(char16_t));  // a literal: its size is known here
  return p + N - 1;
}

// The two-byte sequences from in[i] on (of a text that ends at e), as
// code units at p: four at a time while eight bytes hold four of them (on
// a little-endian machine, where the code units of a 64-bit number are its
// 16-bit lanes), then one at a time.
inline Step TwoByteRun(const unsigned char* in, size_t i, size_t e, char16_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= e) {
      uint64_t x;
      std::memcpy(&x, in + i, 8);
      // Each 16-bit lane a lead byte 110xxxxx (not C0 or C1, so some of
      // its bits 1..4 set) and a continuation byte 10xxxxxx.
      const uint64_t low = x & 0x001E001E001E001Eu;
      if ((x & 0xC0E0C0E0C0E0C0E0u) != 0x80C080C080C080C0u ||
          ((low + 0x7FFF7FFF7FFF7FFFu) & 0x8000800080008000u) != 0x8000800080008000u)
        break;
      const uint64_t units = (x & 0x001F001F001F001Fu) << 6 | (x >> 8 & 0x003F003F003F003Fu);
      std::memcpy(p, &units, 8);
      p += 4;
      i += 8;
    }
  }
  while (i < e && TwoByte(in, i, e)) {
    *p++ = TwoByteUnit(in, i);
    i += 2;
  }
  return {i, p, true};
}

// The markup of in[i] (of a text that ends at e), a byte that is not plain
// ASCII, written at p. A two-byte sequence takes the ones that follow it
// too, so that a word of Cyrillic letters, say, goes in one loop.
Step MarkupOf(const unsigned char* in, size_t i, size_t e, char16_t* p) {
  const unsigned char c = in[i];
  bool well_formed = true;
  if (c < 0x80) {
    ++i;
    switch (c) {
      case '&':
        p = Put(u"&amp;", p);
        break;
      case '<':
        p = Put(u"&lt;", p);
        break;
      case '>':
        p = Put(u"&gt;", p);
        break;
      case '"':
        p = Put(u"&quot;", p);
        break;
      case '\r':
      case '\n':
        if (c == '\r' && i < e && in[i] == '\n') ++i;
        p = Put(u"<br>", p);
        break;
      default:
        *p++ = c;
    }
  } else if (TwoByte(in, i, e)) {
    return TwoByteRun(in, i, e, p);
  } else {
    i += DecodeLonger(in, i, e, &p, &well_formed);
  }
  return {i, p, well_formed};
}

}  // namespace

bool AppendSourceTextAsHtml(std::string_view bytes, std::u16string* out, std::u16string* scratch,
                            size_t most_units) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::array<bool, 128>& space = AsciiSpace();
  size_t b = 0, e = bytes.size();
  while (b < e && in[b] < 0x80 && space[in[b]]) ++b;
  while (e > b && in[e - 1] < 0x80 && space[in[e - 1]]) --e;

  // The units the markup takes beyond one a byte: every changed byte is
  // ASCII, and no sequence gives more units than it has bytes.
  size_t grow = 0, i = b;
  bool returns = false;
#if defined(__SSE2__)
  __m128i sums = _mm_setzero_si128(), crs = _mm_setzero_si128();
  for (; i + 16 <= e; i += 16) {
    const Changed c = FindChanged(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(c.growth, _mm_setzero_si128()));
    crs = _mm_or_si128(crs, c.cr);
  }
  alignas(16) uint64_t halves[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums);
  grow = static_cast<size_t>(halves[0] + halves[1]);
  returns = _mm_movemask_epi8(crs) != 0;
#endif
  for (; i < e; ++i) {
    grow += kByteGrowth[in[i]];
    returns |= in[i] == '\r';
  }
  if (returns)  // each CR LF pair is one <br>, not two
    for (size_t k = b; k + 1 < e; ++k)
      if (in[k] == '\r' && in[k + 1] == '\n') grow -= 4;

  // Too long before a unit is made: the units of UTF-8 are one for each
  // byte that starts a character and one more for each of four bytes
  // (Latin-1, one a byte, is checked by the caller behind it).
  if ((e - b) + grow > most_units) {
    size_t units = 0;
    for (size_t k = b; k < e; ++k) units += ((in[k] & 0xC0) != 0x80) + (in[k] >= 0xF0);
    if (units + grow > most_units) return false;
  }
  // Sixteen units of room more than the markup takes: a block of ASCII is
  // written whole before the unit that needs care is written over its rest.
  constexpr size_t kSlack = 16;
  const size_t at = out->size();
  out->resize(at + (e - b) + grow + kSlack);
  char16_t* const begin = out->data() + at;
  char16_t* p = begin;
  bool well_formed = true;
  i = b;
#if defined(__SSE2__)
  while (i + 16 <= e && well_formed) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const unsigned care =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, FindChanged(v).any)));
    WidenSixteen(v, p);
    if (care == 0) {
      i += 16;
      p += 16;
      continue;
    }
    const size_t plain = static_cast<size_t>(std::countr_zero(care));
    i += plain;
    p += plain;
    // The two commonest, here; the rest through MarkupOf.
    if (TwoByte(in, i, e)) {
      const Step next = TwoByteRun(in, i, e, p);  // a word of Cyrillic letters, say
      i = next.i, p = next.p;
    } else if (in[i] == '\n') {
      p = Put(u"<br>", p);
      ++i;
    } else {
      const Step next = MarkupOf(in, i, e, p);
      i = next.i, p = next.p, well_formed = next.well_formed;
    }
  }
#endif
  while (i < e && well_formed) {
    if (in[i] < 0x80 && kByteGrowth[in[i]] == 0) {
      *p++ = in[i++];
    } else {
      const Step next = MarkupOf(in, i, e, p);
      i = next.i, p = next.p, well_formed = next.well_formed;
    }
  }
  out->resize(at + static_cast<size_t>(p - begin));
  // Not UTF-8 (so Latin-1), or white space beyond ASCII at an end that the
  // trimming of the bytes left: the two steps, as they are.
  if (!well_formed || (out->size() > at && (IsSpace((*out)[at]) || IsSpace(out->back())))) {
    out->resize(at);
    DecodeSourceTextInto(bytes, scratch);
    AppendPlainTextAsHtml(*scratch, out);
  }
  return true;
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
// of a gzip stream is named as the index names it (when it is one of the
// first `checked`).
bool PrepareData(ArticleData* data, const std::vector<Range>& ranges,
                 const std::function<NamedAt(size_t)>& named, const std::string& index_path,
                 const std::string& data_path, SourceError* error, size_t checked) {
  size_t past_end = ranges.size();
  if (!data->Prepare(ranges, &past_end, error)) return false;
  if (past_end == ranges.size() || past_end >= checked) return true;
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

namespace {

// Whether a line that opens with the character first is in a bracket that
// the headword does not open with.
bool InOwnBracket(char16_t first, std::u16string_view headword) {
  if (first != u'(' && first != u'[') return false;
  size_t h = 0;
  while (h < headword.size() && IsSpace(headword[h])) ++h;
  return h == headword.size() || headword[h] != first;
}

// The same for a line whose shown text is text.
bool InOwnBracket(std::u16string_view text, std::u16string_view headword) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i < text.size() && InOwnBracket(text[i], headword);
}

// Where the line break at text[end] ends (CR LF, LF or CR); end itself at
// the end of the text.
size_t AfterBreak(std::u16string_view text, size_t end) {
  if (end == text.size()) return end;
  return end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
}

// The length of the tag at markup[i] ('<' up to its '>'), 0 when the line
// (up to end) holds no '>' for it.
size_t TagLength(std::u16string_view markup, size_t i, size_t end) {
  const size_t close = markup.find(u'>', i);
  return close == std::u16string_view::npos || close >= end ? 0 : close + 1 - i;
}

// Whether a tag is a line break: <br>, <br/>, <br /> in any case.
bool IsBreakTag(std::u16string_view tag) {
  if (tag.size() < 4 || (tag[1] != u'b' && tag[1] != u'B') || (tag[2] != u'r' && tag[2] != u'R'))
    return false;
  size_t k = 3;
  while (k < tag.size() && tag[k] == u' ') ++k;
  if (k < tag.size() && tag[k] == u'/') ++k;
  return k + 1 == tag.size();
}

}  // namespace

size_t AfterHeadwordLine(std::u16string_view text, const HeadwordKey& headword) {
  size_t b = 0;
  while (b < text.size() && IsSpace(text[b])) ++b;
  size_t end = b;
  while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
  const std::u16string_view line = text.substr(b, end - b);
  if (!headword.folding->IsKeyOf(line, headword.key) || InOwnBracket(line, headword.headword))
    return 0;
  return AfterBreak(text, end);
}

size_t AfterAsciiHeadwordLine(std::string_view bytes, const HeadwordKey& headword, bool* ascii) {
  *ascii = true;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  const std::array<bool, 128>& space = AsciiSpace();
  const std::u16string_view key = headword.key;
  size_t i = 0;
  while (i < n && in[i] < 0x80 && space[in[i]]) ++i;
  const size_t b = i;
  size_t k = 0;  // the units of key matched
  // Read until the line ends or a letter is not the key's; the letters of
  // ASCII are A..Z and a..z.
  for (; i < n && in[i] != '\n' && in[i] != '\r'; ++i) {
    const unsigned char c = in[i];
    if (c >= 0x80) {
      *ascii = false;
      return 0;
    }
    if ((c | 0x20) < 'a' || (c | 0x20) > 'z') continue;
    if (k == key.size() || headword.folding->Fold(c) != key[k]) return 0;
    ++k;
  }
  if (k != key.size() || b == n || InOwnBracket(in[b], headword.headword)) return 0;
  if (i == n) return i;
  return i + (in[i] == '\r' && i + 1 < n && in[i + 1] == '\n' ? 2 : 1);
}

size_t AfterHeadwordMarkupLine(std::u16string_view markup, bool html, const HeadwordKey& headword) {
  size_t i = 0;
  while (i < markup.size() && IsSpace(markup[i])) ++i;
  size_t end = markup.find_first_of(u"\r\n", i);
  if (end == std::u16string_view::npos) end = markup.size();
  std::u16string shown;  // the line's text without its tags and references
  int open = 0;          // tags opened and not closed
  size_t after = AfterBreak(markup, end);
  while (i < end) {
    const char16_t c = markup[i];
    if (c == u'<') {
      if (const size_t n = TagLength(markup, i, end); n != 0) {
        const std::u16string_view tag = markup.substr(i, n);
        i += n;
        if (html && IsBreakTag(tag)) {
          after = i;
          break;
        }
        if (tag[1] == u'/') {
          if (--open < 0) return 0;
        } else if (tag[1] != u'!' && tag[1] != u'?' && tag[n - 2] != u'/') {
          ++open;
        }
        continue;
      }
    } else if (c == u'&') {
      size_t k = i + 1;
      while (k < end && k < i + 12 &&
             (IsLetter(markup[k]) || markup[k] == u'#' || (markup[k] >= u'0' && markup[k] <= u'9')))
        ++k;
      if (k < end && markup[k] == u';' && k > i + 1) {
        i = k + 1;
        continue;
      }
    }
    shown.push_back(c);
    ++i;
  }
  if (open != 0 || !headword.folding->IsKeyOf(shown, headword.key) ||
      InOwnBracket(shown, headword.headword))
    return 0;
  return after;
}

}  // namespace lexara::source_data
