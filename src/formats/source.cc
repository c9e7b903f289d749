#include "formats/source.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/text.h"
#include "formats/dictd.h"
#include "formats/dsl.h"
#include "formats/stardict.h"
#include "formats/tab.h"
#include "formats/xdxf.h"

namespace lexara {

std::string SourceError::Message() const {
  if (position == kNoSourcePlace) return file + ": " + what;
  return file + ": byte " + std::to_string(position) + ": " + what;
}

Status SourceError::ToStatus() const {
  return position == kNoSourcePlace ? Status::IOError(Message()) : Status::Corruption(Message());
}

bool ParseSourceFormat(std::string_view name, SourceFormat* format) {
  if (name == "dictd")
    *format = SourceFormat::kDictd;
  else if (name == "stardict")
    *format = SourceFormat::kStarDict;
  else if (name == "tab")
    *format = SourceFormat::kTab;
  else if (name == "xdxf")
    *format = SourceFormat::kXdxf;
  else if (name == "dsl")
    *format = SourceFormat::kDsl;
  else
    return false;
  return true;
}

Status OpenSource(Env* env, SourceFormat format, const std::string& path,
                  std::unique_ptr<Source>* source, ProgressSink* progress) {
  source->reset();
  SourceError error;
  bool opened = false;
  switch (format) {
    case SourceFormat::kDictd:
      opened = OpenDictdSource(env, path, source, &error, progress);
      break;
    case SourceFormat::kStarDict:
      opened = OpenStarDictSource(env, path, source, &error, progress);
      break;
    case SourceFormat::kTab:
      opened = OpenTabSource(env, path, source, &error, progress);
      break;
    case SourceFormat::kXdxf:
      opened = OpenXdxfSource(env, path, source, &error, progress);
      break;
    case SourceFormat::kDsl:
      opened = OpenDslSource(env, path, source, &error, progress);
      break;
    default:
      error = SourceError{path, 0, "no reader for this format"};
  }
  if (opened) return Status::OK();
  source->reset();
  return error.ToStatus();
}

namespace {

// How many code units the entry markup of a code unit below 64 takes beyond
// its own one: & < > " escaped, a line feed or carriage return as <br> (a CR
// LF pair, whose two units make one <br>, is counted apart). The units from
// 64 up pass as they are; kGrowth[64] stands for all of them.
constexpr std::array<uint8_t, 65> kGrowth = [] {
  std::array<uint8_t, 65> g{};
  g['&'] = 4;   // &amp;
  g['<'] = 3;   // &lt;
  g['>'] = 3;   // &gt;
  g['"'] = 5;   // &quot;
  g['\n'] = 3;  // <br>
  g['\r'] = 3;  // <br>
  return g;
}();

inline uint8_t Growth(char16_t c) { return kGrowth[std::min<unsigned>(c, 64)]; }

// Writes s at p; returns the end.
template <size_t N>
inline char16_t* Put(const char16_t (&s)[N], char16_t* p) {
  std::memcpy(p, s, (N - 1) * sizeof(char16_t));  // a literal: its size is known here
  return p + N - 1;
}

// Writes c escaped at p; returns the end.
inline char16_t* PutEscaped(char16_t c, char16_t* p) {
  switch (c) {
    case u'&':
      return Put(u"&amp;", p);
    case u'<':
      return Put(u"&lt;", p);
    case u'>':
      return Put(u"&gt;", p);
    case u'"':
      return Put(u"&quot;", p);
    default:
      *p = c;
      return p + 1;
  }
}

// The bounds of s without its white space at both ends, as Trim cuts it.
std::u16string_view TrimmedView(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

void AppendEscaped(std::u16string_view text, std::u16string* out) {
  size_t grow = 0;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') grow += Growth(c);
  const size_t at = out->size();
  out->resize(at + text.size() + grow);
  char16_t* p = out->data() + at;
  if (grow == 0) {
    std::copy(text.begin(), text.end(), p);
    return;
  }
  for (char16_t c : text) p = PutEscaped(c, p);
}

std::u16string EscapeText(std::u16string_view text) {
  std::u16string out;
  AppendEscaped(text, &out);
  return out;
}

#if defined(__SSE2__)
namespace {

// Eight code units at p, and which of them entry markup changes.
struct Eight {
  __m128i units, amp, quot, cr, any;
};
inline Eight LoadEight(const char16_t* p) {
  Eight e;
  e.units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto is = [&](char16_t c) { return _mm_cmpeq_epi16(e.units, _mm_set1_epi16(c)); };
  e.amp = is(u'&');
  e.quot = is(u'"');
  e.cr = is(u'\r');
  e.any = _mm_or_si128(_mm_or_si128(_mm_or_si128(e.amp, e.quot), _mm_or_si128(e.cr, is(u'\n'))),
                       _mm_or_si128(is(u'<'), is(u'>')));
  return e;
}

// The sum of the eight 16-bit lanes of v.
inline size_t SumLanes(__m128i v) {
  v = _mm_add_epi32(_mm_unpacklo_epi16(v, _mm_setzero_si128()),
                    _mm_unpackhi_epi16(v, _mm_setzero_si128()));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<size_t>(_mm_cvtsi128_si32(v));
}

}  // namespace
#endif

void AppendPlainTextAsHtml(std::u16string_view text, std::u16string* out) {
  // Trimmed first, then escaped, then the line breaks as <br>: the escapes
  // hold no line break and the trimmed text ends in none, so one pass does
  // both.
  const std::u16string_view t = TrimmedView(text);
  const char16_t* const u = t.data();
  const size_t n = t.size();
  size_t grow = 0, returns = 0, i = 0;
#if defined(__SSE2__)
  // Per lane: 3 for each changed unit, 1 more for &, 2 more for ", counted
  // in 16 bits for at most 8,192 blocks (5 x 8,192 fits).
  while (i + 8 <= n) {
    __m128i sum = _mm_setzero_si128(), crs = _mm_setzero_si128();
    for (size_t blocks = 0; blocks < 8192 && i + 8 <= n; ++blocks, i += 8) {
      const Eight e = LoadEight(u + i);
      sum = _mm_add_epi16(sum, _mm_and_si128(e.any, _mm_set1_epi16(3)));
      sum = _mm_add_epi16(sum, _mm_and_si128(e.amp, _mm_set1_epi16(1)));
      sum = _mm_add_epi16(sum, _mm_and_si128(e.quot, _mm_set1_epi16(2)));
      crs = _mm_sub_epi16(crs, e.cr);
    }
    grow += SumLanes(sum);
    returns += SumLanes(crs);
  }
#endif
  for (; i < n; ++i) {
    grow += Growth(u[i]);
    returns += u[i] == u'\r';
  }
  if (returns != 0)  // each CR LF pair is one <br>, not two
    for (size_t k = 0; k + 1 < n; ++k)
      if (u[k] == u'\r' && u[k + 1] == u'\n') grow -= 4;
  const size_t at = out->size();
  out->resize(at + n + grow);
  char16_t* p = out->data() + at;
  if (grow == 0) {
    std::copy(u, u + n, p);
    return;
  }
  // The changed unit at u[i]: its markup at p; i moves past what it took.
  const auto changed = [&] {
    const char16_t c = u[i++];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i < n && u[i] == u'\n') ++i;
      p = Put(u"<br>", p);
    } else {
      p = PutEscaped(c, p);
    }
  };
  i = 0;
#if defined(__SSE2__)
  while (i + 8 <= n) {
    const Eight e = LoadEight(u + i);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(e.any));
    if (mask == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), e.units);
      p += 8;
      i += 8;
      continue;
    }
    const size_t plain = static_cast<size_t>(std::countr_zero(mask)) / 2;
    p = std::copy(u + i, u + i + plain, p);
    i += plain;
    changed();
  }
#endif
  while (i < n) {
    if (Growth(u[i]) == 0)
      *p++ = u[i++];
    else
      changed();
  }
}

std::u16string PlainTextToHtml(std::u16string_view text) {
  std::u16string out;
  AppendPlainTextAsHtml(text, &out);
  return out;
}

void AppendHtmlAsLine(std::u16string_view html, std::u16string* out) {
  // Line breaks are white space, so trimming before they become spaces cuts
  // what trimming after it would.
  const std::u16string_view t = TrimmedView(html);
  const size_t n = t.size();
  const size_t at = out->size();
  out->resize(at + n);
  char16_t* const begin = out->data() + at;
  char16_t* p = begin;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = t[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < n && t[i + 1] == u'\n') ++i;
      *p++ = u' ';
    } else {
      *p++ = c;
    }
  }
  out->resize(at + static_cast<size_t>(p - begin));
}

std::u16string HtmlToLine(std::u16string_view html) {
  std::u16string out;
  AppendHtmlAsLine(html, &out);
  return out;
}

}  // namespace lexara
