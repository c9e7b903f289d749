#include "wordbase/find_in_entries.h"

#include <sched.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "wordbase/entry_line.h"

namespace lexara {
namespace {

// ---------------------------------------------------------------------------
// Case folding

// The full default case folding of every BMP unit that folds to one unit;
// ' ' for every white-space unit; 0 where the slow path decides (foldings
// of more than one unit, surrogates, U+0000).
class FoldTable {
 public:
  FoldTable() {
    for (uint32_t c = 1; c < 0x10000; ++c) {
      if (U16_IS_SURROGATE(c)) continue;
      if (u_isspace(static_cast<UChar32>(c))) {
        unit_[c] = u' ';
        continue;
      }
      const UChar src = static_cast<UChar>(c);
      UChar dst[8];
      UErrorCode err = U_ZERO_ERROR;
      const int32_t len = u_strFoldCase(dst, 8, &src, 1, U_FOLD_CASE_DEFAULT, &err);
      if (U_SUCCESS(err) && len == 1) unit_[c] = dst[0];
    }
  }
  char16_t operator[](char16_t c) const { return unit_[c]; }

 private:
  char16_t unit_[0x10000] = {};
};

const FoldTable& Folding() {
  static const FoldTable* const table = new FoldTable;
  return *table;
}

void AppendFoldedSlow(char32_t cp, std::u16string* out) {
  UChar src[2];
  int32_t n = 0;
  bool error = false;
  U16_APPEND(src, n, 2, static_cast<UChar32>(cp), error);
  if (error) {
    out->push_back(u'\uFFFD');
    return;
  }
  UChar dst[16];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t len = u_strFoldCase(dst, 16, src, n, U_FOLD_CASE_DEFAULT, &err);
  if (U_SUCCESS(err) && len > 0)
    out->append(reinterpret_cast<const char16_t*>(dst), static_cast<size_t>(len));
  else
    out->append(reinterpret_cast<const char16_t*>(src), static_cast<size_t>(n));
}

bool IsSpaceCp(const FoldTable& fold, char32_t cp) {
  return cp < 0x10000 ? fold[static_cast<char16_t>(cp)] == u' '
                      : u_isspace(static_cast<UChar32>(cp)) != 0;
}

// Visible characters folded into a buffer, white space collapsed. The
// buffer must hold kFoldGrowth units for each unit of the text walked (and
// one more): no character folds to more than three units, and a reference
// is never shorter than what it stands for.
inline constexpr size_t kFoldGrowth = 3;

class FoldedOut {
 public:
  explicit FoldedOut(char16_t* out) : begin_(out), out_(out), fold_(Folding()) {}
  void Space() { pending_ = out_ != begin_; }
  void Char(char32_t cp) {
    if (cp < 0x10000) {
      const char16_t u = fold_[static_cast<char16_t>(cp)];
      if (u == u' ') return Space();
      Flush();
      if (u != 0) {
        *out_++ = u;
        return;
      }
    } else {
      if (u_isspace(static_cast<UChar32>(cp))) return Space();
      Flush();
    }
    std::u16string slow;
    AppendFoldedSlow(cp, &slow);
    for (char16_t c : slow) *out_++ = c;
  }
  size_t size() const { return static_cast<size_t>(out_ - begin_); }
  std::u16string_view text() const { return {begin_, size()}; }

 private:
  void Flush() {
    if (pending_) *out_++ = u' ';
    pending_ = false;
  }
  char16_t* const begin_;
  char16_t* out_;
  const FoldTable& fold_;
  bool pending_ = false;
};

// The folded text of a walk, in a buffer of the caller's that grows as needed.
template <class Walker>
std::u16string_view FoldInto(std::vector<char16_t>* buf, size_t units, Walker walk) {
  if (buf->size() < units * kFoldGrowth + 8) buf->resize(units * kFoldGrowth + 8);
  FoldedOut out(buf->data());
  walk(out);
  return out.text();
}

// Where needle first stands in hay; npos when it does not.
size_t FindUnits(std::u16string_view hay, std::u16string_view needle) {
  const size_t m = needle.size();
  if (m == 0 || hay.size() < m) return std::u16string_view::npos;
  const char16_t first = needle[0], last = needle[m - 1];
  const char16_t* h = hay.data();
  const size_t end = hay.size() - m;
  for (size_t i = 0; i <= end; ++i)
    if (h[i] == first && h[i + m - 1] == last &&
        std::memcmp(h + i + 1, needle.data() + 1, (m > 2 ? m - 2 : 0) * 2) == 0)
      return i;
  return std::u16string_view::npos;
}

// Visible characters as they are, white space collapsed.
class VisibleOut {
 public:
  explicit VisibleOut(std::u16string* out) : out_(out), fold_(Folding()) {}
  void Space() { pending_ = !out_->empty(); }
  void Char(char32_t cp) {
    if (IsSpaceCp(fold_, cp)) return Space();
    if (pending_) out_->push_back(u' ');
    pending_ = false;
    if (cp < 0x10000) {
      out_->push_back(static_cast<char16_t>(cp));
    } else {
      out_->push_back(static_cast<char16_t>(U16_LEAD(cp)));
      out_->push_back(static_cast<char16_t>(U16_TRAIL(cp)));
    }
  }

 private:
  std::u16string* out_;
  const FoldTable& fold_;
  bool pending_ = false;
};

// ---------------------------------------------------------------------------
// Markup

struct NamedRef {
  const char* name;
  char32_t first, second;
};

constexpr NamedRef kNamedRefs[] = {
#include "wordbase/find_in_entries_refs.inc"
};
constexpr size_t kLongestRefName = 32;
constexpr size_t kLongestBareRefName = 6;

const NamedRef* FindNamedRef(const char* name) {
  const NamedRef* end = std::end(kNamedRefs);
  const NamedRef* it =
      std::lower_bound(std::begin(kNamedRefs), end, name,
                       [](const NamedRef& r, const char* n) { return std::strcmp(r.name, n) < 0; });
  return it != end && std::strcmp(it->name, name) == 0 ? it : nullptr;
}

// What a numeric reference to 0x80..0x9F stands for: the character of
// Windows-1252 at that byte (0 where it has none and the value stays).
constexpr char16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t NumericRefValue(uint32_t v) {
  if (v == 0 || v > 0x10FFFF || U_IS_SURROGATE(v)) return 0xFFFD;
  if (v >= 0x80 && v <= 0x9F && kC1Replacements[v - 0x80] != 0) return kC1Replacements[v - 0x80];
  return v;
}

bool IsAsciiAlpha(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiAlnum(char16_t c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
bool IsTagSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

// A tag name of at most 8 ASCII characters as one number, the first in
// the lowest byte; 0 for a longer one.
constexpr uint64_t PackName(std::string_view name) {
  if (name.size() > 8) return 0;
  uint64_t v = 0;
  for (size_t k = name.size(); k-- > 0;) v = v << 8 | static_cast<unsigned char>(name[k]);
  return v;
}

// Elements whose tags break the line of text they stand in. (None of them
// is longer than 8 characters except "blockquote".)
bool BreaksLine(std::string_view name) {
  static constexpr uint64_t kBreaking[] = {
      PackName("address"), PackName("article"), PackName("aside"),  PackName("br"),
      PackName("caption"), PackName("center"),  PackName("dd"),     PackName("div"),
      PackName("dl"),      PackName("dt"),      PackName("figure"), PackName("footer"),
      PackName("h1"),      PackName("h2"),      PackName("h3"),     PackName("h4"),
      PackName("h5"),      PackName("h6"),      PackName("header"), PackName("hr"),
      PackName("li"),      PackName("nav"),     PackName("ol"),     PackName("p"),
      PackName("pre"),     PackName("section"), PackName("table"),  PackName("tbody"),
      PackName("td"),      PackName("tfoot"),   PackName("th"),     PackName("thead"),
      PackName("tr"),      PackName("ul")};
  // The most frequent tags (b, i, u) by their length alone.
  if (name.size() == 1) return name[0] == 'p';
  const uint64_t v = PackName(name);
  if (v == 0) return name == "blockquote";
  for (uint64_t b : kBreaking)
    if (b == v) return true;
  return false;
}

// Position of the first occurrence of the ASCII text `what` in p[from, n),
// ASCII letters in any case; n when there is none.
size_t FindAsciiNoCase(const char16_t* p, size_t from, size_t n, std::string_view what) {
  for (size_t k = from; k + what.size() <= n; ++k) {
    size_t m = 0;
    while (m < what.size() &&
           (p[k + m] < 0x80 && (static_cast<char>(p[k + m]) | 0x20) == (what[m] | 0x20)))
      ++m;
    if (m == what.size()) return k;
  }
  return n;
}

size_t SkipTo(const char16_t* p, size_t from, size_t n, char16_t c) {
  for (size_t k = from; k < n; ++k)
    if (p[k] == c) return k + 1;
  return n;
}

// The markup at p[i] == '<'; returns the position behind it.
template <class Out>
size_t Tag(const char16_t* p, size_t n, size_t i, Out& out) {
  size_t j = i + 1;
  if (j >= n) {
    out.Char(u'<');
    return n;
  }
  const char16_t d = p[j];
  if (d == u'!') {
    if (j + 2 < n && p[j + 1] == u'-' && p[j + 2] == u'-') {
      for (size_t k = j + 3; k + 2 < n; ++k)
        if (p[k] == u'-' && p[k + 1] == u'-' && p[k + 2] == u'>') return k + 3;
      return n;
    }
    return SkipTo(p, j, n, u'>');
  }
  if (d == u'?') return SkipTo(p, j, n, u'>');
  bool end_tag = false;
  if (d == u'/') {
    end_tag = true;
    ++j;
    if (j >= n) {
      out.Char(u'<');
      out.Char(u'/');
      return n;
    }
    if (!IsAsciiAlpha(p[j])) return SkipTo(p, j, n, u'>');
  } else if (!IsAsciiAlpha(d)) {
    out.Char(u'<');
    return i + 1;
  }
  char name[12];
  size_t len = 0;
  bool ascii = true;
  while (j < n && !IsTagSpace(p[j]) && p[j] != u'/' && p[j] != u'>') {
    if (p[j] >= 0x80) ascii = false;
    if (len < sizeof name) name[len++] = static_cast<char>(p[j] | (IsAsciiAlpha(p[j]) ? 0x20 : 0));
    ++j;
  }
  char16_t quote = 0, prev = 0;
  for (; j < n; ++j) {
    const char16_t c = p[j];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'>') break;
    if ((c == u'"' || c == u'\'') && prev == u'=') {
      quote = c;
      continue;
    }
    if (!IsTagSpace(c)) prev = c;
  }
  size_t after = j < n ? j + 1 : n;
  if (!ascii || len == sizeof name) return after;
  const std::string_view tag(name, len);
  if (BreaksLine(tag)) out.Space();
  // What a script or a style holds is not shown: on to its end tag.
  if (!end_tag && (tag == "script" || tag == "style"))
    after = FindAsciiNoCase(p, after, n, tag == "script" ? "</script" : "</style");
  return after;
}

// The reference at p[i] == '&'; returns the position behind it.
template <class Out>
size_t Ref(const char16_t* p, size_t n, size_t i, Out& out) {
  size_t j = i + 1;
  if (j < n && p[j] == u'#') {
    size_t k = j + 1;
    const bool hex = k < n && (p[k] | 0x20) == u'x';
    if (hex) ++k;
    const size_t digits = k;
    uint32_t v = 0;
    for (; k < n; ++k) {
      const char16_t c = p[k];
      uint32_t d;
      if (IsAsciiDigit(c))
        d = c - u'0';
      else if (hex && (c | 0x20) >= u'a' && (c | 0x20) <= u'f')
        d = (c | 0x20) - u'a' + 10;
      else
        break;
      v = std::min<uint32_t>(v * (hex ? 16 : 10) + d, 0x110000);
    }
    if (k == digits) {
      out.Char(u'&');
      return i + 1;
    }
    if (k < n && p[k] == u';') ++k;
    out.Char(NumericRefValue(v));
    return k;
  }
  size_t k = j;
  char name[kLongestRefName + 2];
  while (k < n && k - j < kLongestRefName && IsAsciiAlnum(p[k])) {
    name[k - j] = static_cast<char>(p[k]);
    ++k;
  }
  const size_t len = k - j;
  const NamedRef* ref = nullptr;
  size_t used = 0;
  if (len > 0 && k < n && p[k] == u';') {
    name[len] = ';';
    name[len + 1] = 0;
    if ((ref = FindNamedRef(name))) used = len + 1;
  }
  // The few names a parser also takes without their ';', the longest first.
  for (size_t m = std::min(len, kLongestBareRefName); !ref && m >= 2; --m) {
    name[m] = 0;
    if ((ref = FindNamedRef(name))) used = m;
  }
  if (!ref) {
    out.Char(u'&');
    return i + 1;
  }
  out.Char(ref->first);
  if (ref->second) out.Char(ref->second);
  return j + used;
}

template <class Out>
void Walk(std::u16string_view s, Out& out) {
  const char16_t* p = s.data();
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = p[i];
    if (c == u'<') {
      i = Tag(p, n, i, out);
    } else if (c == u'&') {
      i = Ref(p, n, i, out);
    } else if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(p[i + 1])) {
      out.Char(U16_GET_SUPPLEMENTARY(c, p[i + 1]));
      i += 2;
    } else {
      out.Char(c);
      ++i;
    }
  }
}

// ---------------------------------------------------------------------------
// Snippets

// The snippet of a text whose folded form holds the folded phrase; empty
// when it does not (which a caller that found it there never sees).
std::u16string MakeSnippet(std::u16string_view entry_text, std::u16string_view folded_phrase) {
  std::u16string visible;
  VisibleOut vout(&visible);
  Walk(entry_text, vout);
  // The folded text, and for each of its units the visible unit it came from.
  // (Its white space is collapsed already: one space folds to one space.)
  std::u16string folded;
  std::vector<uint32_t> from;
  for (size_t k = 0; k < visible.size();) {
    const size_t at = k;
    char32_t cp = visible[k++];
    if (U16_IS_LEAD(cp) && k < visible.size() && U16_IS_TRAIL(visible[k]))
      cp = U16_GET_SUPPLEMENTARY(cp, visible[k++]);
    if (cp == u' ') {
      folded.push_back(u' ');
    } else {
      char16_t units[8];
      FoldedOut one(units);
      one.Char(cp);
      folded.append(one.text());
    }
    from.resize(folded.size(), static_cast<uint32_t>(at));
  }
  const size_t hit = FindUnits(folded, folded_phrase);
  if (hit == std::u16string::npos || folded_phrase.empty()) return {};
  const size_t vs = from[hit];
  size_t ve = from[hit + folded_phrase.size() - 1] + 1;
  if (ve < visible.size() && U16_IS_TRAIL(visible[ve]) && U16_IS_LEAD(visible[ve - 1])) ++ve;

  size_t start = vs > kSnippetContext ? vs - kSnippetContext : 0;
  if (start > 0) {
    if (U16_IS_TRAIL(visible[start])) ++start;
    // Whole words: from behind a space, when there is one.
    const size_t space = visible.find(u' ', start);
    if (space != std::u16string::npos && space < vs) start = space + 1;
  }
  size_t end = std::min(visible.size(), ve + kSnippetContext);
  if (end < visible.size()) {
    if (U16_IS_TRAIL(visible[end])) --end;
    const size_t space = visible.rfind(u' ', end);
    if (space != std::u16string::npos && space >= ve) end = space;
  }
  std::u16string out;
  if (start > 0) out += u"…";
  AppendHtmlEscaped(std::u16string_view(visible).substr(start, vs - start), &out);
  out += u"<b>";
  AppendHtmlEscaped(std::u16string_view(visible).substr(vs, ve - vs), &out);
  out += u"</b>";
  AppendHtmlEscaped(std::u16string_view(visible).substr(ve, end - ve), &out);
  if (end < visible.size()) out += u"…";
  return out;
}

size_t FindLineFeed(const char* p, size_t n) {
  size_t from = 0;
  while (from + 1 < n) {
    const void* hit = std::memchr(p + from, '\n', n - from - 1);
    if (!hit) return std::string::npos;
    const size_t b = static_cast<size_t>(static_cast<const char*>(hit) - p);
    if ((b & 1) == 0 && p[b + 1] == 0) return b;
    from = b + 1;
  }
  return std::string::npos;
}

std::u16string_view TrimStart(std::u16string_view s) {
  size_t b = 0;
  while (b < s.size() && IsSpace(s[b])) ++b;
  return s.substr(b);
}

// ---------------------------------------------------------------------------
// The search

// Which lines can hold the phrase, told from their units without walking
// the markup. Two units of the folded phrase that stand side by side, p
// and q (neither a space), are chosen. Where a line's visible text folds
// to hold "pq", either some unit of the line is one that this test cannot
// follow (a reference, which starts with '&', or a unit that folds to more
// than one unit or stands in a surrogate pair), or p came from a unit that
// folds to p alone, and the next unit of the line is either one that folds
// to q alone or the '<' of markup that shows nothing (white space between
// them would show as a space). A line with none of these is passed over;
// the others are walked in full.
class LineFilter {
 public:
  LineFilter(std::u16string_view phrase, const EntryTexts& texts)
      : fold_(Folding()), class_(0x10000) {
    // The pair found least often in a sample of the entry file; a phrase of
    // one unit (or none but beside a space) is tested for that one unit.
    size_t best = std::u16string_view::npos;
    uint64_t best_count = ~uint64_t{0};
    const std::u16string sample = Sample(texts);
    for (size_t k = 0; k + 1 < phrase.size() && k < kMaxPairsTried; ++k) {
      const char16_t p = phrase[k], q = phrase[k + 1];
      if (p == u' ' || q == u' ') continue;
      uint64_t count = 0;
      for (size_t j = 0; j + 1 < sample.size(); ++j)
        count += fold_[sample[j]] == p && (fold_[sample[j + 1]] == q || sample[j + 1] == u'<');
      if (count < best_count) best_count = count, best = k;
    }
    pair_ = best != std::u16string_view::npos;
    const char16_t p = pair_ ? phrase[best] : phrase[phrase.find_first_not_of(u' ')];
    const char16_t q = pair_ ? phrase[best + 1] : 0;
    for (uint32_t c = 0; c < 0x10000; ++c) {
      const char16_t f = fold_[static_cast<char16_t>(c)];
      uint8_t k = 0;
      if (f == 0 || c == u'&') k |= kFollowsNot;
      if (f == p) k |= kFirst;
      if (pair_ && (f == q || c == u'<')) k |= kSecond;
      class_[c] = k;
    }
  }

  bool MayHold(std::u16string_view text) const {
    if (!pair_) {
      for (char16_t c : text)
        if (class_[c] & (kFollowsNot | kFirst)) return true;
      return false;
    }
    uint8_t prev = 0;
    for (char16_t c : text) {
      const uint8_t k = class_[c];
      if ((k & kFollowsNot) || ((prev & kFirst) && (k & kSecond))) return true;
      prev = k;
    }
    return false;
  }

 private:
  static constexpr uint8_t kFollowsNot = 1, kFirst = 2, kSecond = 4;
  static constexpr size_t kMaxPairsTried = 32;
  static constexpr size_t kSamplePieces = 16, kSamplePiece = 1024;

  // Pieces of the entry file, spread over it.
  static std::u16string Sample(const EntryTexts& texts) {
    std::u16string sample;
    const uint64_t n = texts.size();
    for (size_t k = 0; k < kSamplePieces && n > 0; ++k) {
      std::u16string_view line;
      for (uint64_t i = n * k / kSamplePieces; i < n && sample.size() < (k + 1) * kSamplePiece;
           ++i) {
        if (!texts.LineAt(i, &line)) break;
        sample.append(line.substr(0, kSamplePiece));
      }
    }
    return sample;
  }

  const FoldTable& fold_;
  bool pair_ = false;
  std::vector<uint8_t> class_;  // for each unit
};

constexpr uint64_t kChunk = 2048;      // entries a thread takes at a time
constexpr uint64_t kChunksAhead = 16;  // per thread, beyond those delivered
constexpr uint64_t kStopPoll = 64;     // entries between looks at the stop flag

struct Chunk {
  std::vector<FindHit> hits;
  bool done = false;
  bool complete = true;  // searched to its end (not cut by a stop)
  bool damaged = false;  // a record names no line
  uint64_t damaged_at = 0;
};

class Search {
 public:
  Search(const EntryTexts& texts, std::u16string phrase, const FindOptions& options, FindSink* sink)
      : texts_(texts),
        phrase_(std::move(phrase)),
        filter_(phrase_, texts),
        options_(options),
        sink_(sink) {
    chunks_.resize(static_cast<size_t>((texts.size() + kChunk - 1) / kChunk));
  }

  FindResult Run() {
    FindResult result;
    const uint64_t total = texts_.size();
    unsigned threads = options_.threads ? options_.threads : UsableCpus();
    threads =
        static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(threads, chunks_.size())));
    ahead_ = kChunksAhead * threads;
    std::vector<std::thread> workers;
    running_ = threads;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back([this] { Work(); });

    std::unique_lock<std::mutex> lock(mu_);
    size_t next = 0;
    while (next < chunks_.size()) {
      cv_.wait(lock, [&] { return chunks_[next].done || running_ == 0; });
      if (!chunks_[next].done) break;
      Chunk chunk = std::move(chunks_[next]);
      ++next;
      delivered_ = next;
      cv_.notify_all();
      lock.unlock();
      bool enough = false;
      for (const FindHit& hit : chunk.hits) {
        if (Stopped()) break;
        sink_->Found(hit);
        ++result.hits;
        if (options_.limit && result.hits >= options_.limit) {
          enough = true;
          break;
        }
      }
      const bool stopped = Stopped();
      if (chunk.complete && !chunk.damaged && !stopped)
        result.searched = std::min<uint64_t>(total, next * kChunk);
      if (chunk.damaged) {
        result.status = Status::Corruption("entry " + std::to_string(chunk.damaged_at) +
                                           ": its record names no line of the entry file");
      }
      lock.lock();
      if (enough) result.end = FindEnd::kLimit;
      if (stopped || !chunk.complete) result.end = FindEnd::kStopped;
      if (enough || stopped || !chunk.complete || chunk.damaged) {
        quit_ = true;
        cv_.notify_all();
        break;
      }
      lock.unlock();
      sink_->Progress(result.searched, total);
      lock.lock();
    }
    quit_ = true;
    cv_.notify_all();
    lock.unlock();
    for (auto& w : workers) w.join();
    if (result.end == FindEnd::kDone && Stopped()) result.end = FindEnd::kStopped;
    return result;
  }

 private:
  bool Stopped() const { return options_.stop && options_.stop->load(std::memory_order_relaxed); }

  void Work() {
    std::vector<char16_t> buf;
    for (;;) {
      size_t c;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return quit_ || next_chunk_ < delivered_ + ahead_; });
        if (quit_ || next_chunk_ >= chunks_.size()) break;
        c = next_chunk_++;
      }
      Chunk chunk;
      SearchChunk(c, &chunk, &buf);
      std::lock_guard<std::mutex> lock(mu_);
      chunk.done = true;
      chunks_[c] = std::move(chunk);
      cv_.notify_all();
      if (!chunks_[c].complete || chunks_[c].damaged) break;
    }
    std::lock_guard<std::mutex> lock(mu_);
    --running_;
    cv_.notify_all();
  }

  void SearchChunk(size_t c, Chunk* chunk, std::vector<char16_t>* buf) {
    const uint64_t first = c * kChunk;
    const uint64_t end = std::min<uint64_t>(texts_.size(), first + kChunk);
    for (uint64_t i = first; i < end; ++i) {
      if ((i - first) % kStopPoll == 0 && (Stopped() || quit_.load(std::memory_order_relaxed))) {
        chunk->complete = false;
        return;
      }
      std::u16string_view line;
      if (!texts_.LineAt(i, &line)) {
        chunk->damaged = true;
        chunk->damaged_at = i;
        return;
      }
      line = TrimStart(line);
      const std::u16string_view text = RawEntryTextOf(line);
      if (!filter_.MayHold(text)) continue;
      const std::u16string_view folded =
          FoldInto(buf, text.size(), [&](FoldedOut& out) { Walk(text, out); });
      if (FindUnits(folded, phrase_) == std::u16string_view::npos) continue;
      FindHit hit;
      hit.index = i;
      hit.headword = std::u16string(HeadwordOf(line));
      hit.snippet = MakeSnippet(text, phrase_);
      chunk->hits.push_back(std::move(hit));
    }
  }

  const EntryTexts& texts_;
  const std::u16string phrase_;
  const LineFilter filter_;
  const FindOptions options_;
  FindSink* sink_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Chunk> chunks_;
  size_t next_chunk_ = 0;
  size_t delivered_ = 0;
  uint64_t ahead_ = kChunksAhead;
  unsigned running_ = 0;
  std::atomic<bool> quit_{false};
};

}  // namespace

std::u16string VisibleText(std::u16string_view markup) {
  std::u16string out;
  VisibleOut vout(&out);
  Walk(markup, vout);
  return out;
}

std::u16string FoldForFind(std::u16string_view text) {
  std::vector<char16_t> buf;
  return std::u16string(FoldInto(&buf, text.size(), [&](FoldedOut& out) {
    for (size_t k = 0; k < text.size();) {
      char32_t cp = text[k++];
      if (U16_IS_LEAD(cp) && k < text.size() && U16_IS_TRAIL(text[k]))
        cp = U16_GET_SUPPLEMENTARY(cp, text[k++]);
      out.Char(cp);
    }
  }));
}

unsigned UsableCpus() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

Status EntryTexts::Take(CWordString& ws, std::unique_ptr<EntryTexts>* out) {
  out->reset();
  if (!ws.opened_in_place() && !ws.has_working_index())
    return Status::NotFound("no dictionary is open");
  std::unique_ptr<EntryTexts> t(new EntryTexts);
  Env* env = ws.env();
  Status s = env->Open(ws.EntryFilePath(), OpenMode::kRead, &t->file_);
  if (!s.ok()) return s;
  if (!t->file_->Map(&t->data_, &t->bytes_).ok()) {
    // Without mappings the file is read whole.
    uint64_t size = 0;
    if (!(s = t->file_->Size(&size)).ok()) return s;
    t->own_.resize(static_cast<size_t>(size));
    size_t got = 0;
    if (!(s = t->file_->ReadAt(0, t->own_.data(), t->own_.size(), &got)).ok()) return s;
    t->own_.resize(got);
    t->data_ = t->own_.data();
    t->bytes_ = got;
  }
  if (!ws.opened_in_place()) {
    t->records_ = ws.working_index();
    t->count_ = t->records_.size();
    *out = std::move(t);
    return Status::OK();
  }
  // In place: the offset index file's records, the end record last.
  std::unique_ptr<File> dat;
  if (!(s = env->Open(ws.IndexFilePath(), OpenMode::kRead, &dat)).ok()) return s;
  uint64_t size = 0;
  if (!(s = dat->Size(&size)).ok()) return s;
  if (size < 16 || size % 8 != 0) return Status::Corruption(ws.IndexFilePath() + ": not records");
  t->records_.resize(static_cast<size_t>(size / 8));
  size_t got = 0;
  if (!(s = dat->ReadAt(0, t->records_.data(), static_cast<size_t>(size), &got)).ok()) return s;
  if (got != size) return Status::Corruption(ws.IndexFilePath() + ": cut short");
  t->count_ = t->records_.size() - 1;
  t->contiguous_ = true;
  // Every record where a line starts, each after the one before.
  const auto& r = t->records_;
  for (size_t k = 0; k < r.size(); ++k) {
    const bool fits = r[k] <= t->bytes_ && r[k] % 2 == 0 && (k == 0 || r[k] > r[k - 1]) &&
                      (k == 0 || (t->data_[r[k] - 2] == '\n' && t->data_[r[k] - 1] == 0) ||
                       (k + 1 == r.size() && r[k] == (t->bytes_ & ~uint64_t{1})));
    if (!fits)
      return Status::Corruption(ws.IndexFilePath() + ": record " + std::to_string(k) +
                                " is not where a line starts");
  }
  *out = std::move(t);
  return Status::OK();
}

bool EntryTexts::LineAt(uint64_t i, std::u16string_view* line) const {
  *line = {};
  if (i >= count_) return false;
  const uint64_t offset = records_[i];
  if (offset >= bytes_ || offset % 2 != 0) return false;
  const char* p = data_ + offset;
  const size_t avail = static_cast<size_t>(bytes_ - offset);
  const size_t lf = FindLineFeed(p, avail);
  const size_t len = lf != std::string::npos ? lf : (avail & ~size_t{1});
  if (contiguous_) {
    // Ended by its line feed just before the next record, or the last line
    // of a file without one at its end.
    const uint64_t next = records_[i + 1];
    if (lf != std::string::npos ? next != offset + lf + 2 : next != offset + len) return false;
  }
  *line = std::u16string_view(reinterpret_cast<const char16_t*>(p), len / 2);
  return true;
}

FindResult FindInEntries(const EntryTexts& texts, std::u16string_view phrase,
                         const FindOptions& options, FindSink* sink) {
  std::u16string folded = FoldForFind(phrase);
  if (folded.empty() || texts.size() == 0) {
    FindResult result;
    result.searched = texts.size();
    sink->Progress(texts.size(), texts.size());
    return result;
  }
  Search search(texts, std::move(folded), options, sink);
  return search.Run();
}

FindResult FindInEntries(CWordString& ws, std::u16string_view phrase, const FindOptions& options,
                         FindSink* sink) {
  std::unique_ptr<EntryTexts> texts;
  FindResult result;
  result.status = EntryTexts::Take(ws, &texts);
  if (!result.status.ok()) return result;
  return FindInEntries(*texts, phrase, options, sink);
}

}  // namespace lexara
