#include "wordbase/suggest.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "base/text.h"
#include "wordbase/entry_line.h"
#include "wordbase/keys.h"

namespace lexara {
namespace {

// ---------------------------------------------------------------------------
// Diacritics

// The folded form of a code unit (see RemoveDiacritics), computed once per
// unit and process; 0 marks a unit not looked at yet (U+0000 folds to itself
// and is simply computed again).
std::array<std::atomic<char16_t>, 0x10000> g_fold{};

char16_t ComputeFold(char16_t c) {
  if (c < 0xC0 || (c >= 0xD800 && c <= 0xDFFF)) return c;
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
  if (U_FAILURE(error) || nfd == nullptr) return c;
  icu::UnicodeString parts;
  if (!nfd->getDecomposition(c, parts)) return c;
  char16_t base = 0;
  int bases = 0;
  for (int32_t k = 0; k < parts.length(); ++k) {
    const char16_t unit = parts.charAt(k);
    if (u_charType(unit) == U_NON_SPACING_MARK) continue;
    base = unit;
    ++bases;
  }
  return bases == 1 && !(base >= 0xD800 && base <= 0xDFFF) ? base : c;
}

char16_t Fold(char16_t c) {
  if (c < 0xC0) return c;
  char16_t f = g_fold[c].load(std::memory_order_relaxed);
  if (f == 0) {
    f = ComputeFold(c);
    g_fold[c].store(f, std::memory_order_relaxed);
  }
  return f;
}

// Equal, or equal once diacritics are removed.
bool SameLetter(char16_t a, char16_t b) { return a == b || Fold(a) == Fold(b); }

bool FoldedEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (!SameLetter(a[k], b[k])) return false;
  return true;
}

size_t CommonPrefix(std::u16string_view a, std::u16string_view b) {
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  return k;
}

// The letters with diacritics that fold to `base`, from the blocks that hold
// the precomposed letters of the Latin, Greek and Cyrillic scripts.
std::vector<char16_t> AccentedForms(char16_t base) {
  static const std::pair<char16_t, char16_t> kBlocks[] = {
      {0x00C0, 0x024F}, {0x0370, 0x03FF}, {0x0400, 0x04FF}, {0x1E00, 0x1FFF}};
  std::vector<char16_t> forms;
  for (const auto& [first, last] : kBlocks)
    for (char32_t c = first; c <= last && forms.size() < kMaxAccentVariants; ++c)
      if (c != base && Fold(static_cast<char16_t>(c)) == Fold(base))
        forms.push_back(static_cast<char16_t>(c));
  return forms;
}

// ---------------------------------------------------------------------------
// Candidates and their ranking

// The best suggestions met so far, one per key.
class Ranking {
 public:
  explicit Ranking(std::u16string_view query) : query_(query) {}

  // A key met at an entry: ranked when it is within reach.
  void Offer(uint64_t index, std::u16string_view key) {
    if (key.empty()) return;  // a headword without letters
    Suggestion s;
    if (FoldedEqual(key, query_)) {
      s.distance = 0;
    } else {
      s.distance = EditDistance(key, query_);
      if (s.distance > 2) return;
    }
    s.index = index;
    s.common_prefix = CommonPrefix(key, query_);
    for (size_t k = 0; k < best_.size(); ++k) {
      if (keys_[k] != key) continue;
      if (!SuggestionBefore(s, best_[k])) return;
      best_.erase(best_.begin() + k);
      keys_.erase(keys_.begin() + k);
      break;
    }
    if (best_.size() == kMaxSuggestions && !SuggestionBefore(s, best_.back())) return;
    auto at = std::upper_bound(best_.begin(), best_.end(), s, SuggestionBefore);
    keys_.insert(keys_.begin() + (at - best_.begin()), std::u16string(key));
    best_.insert(at, s);
    if (best_.size() > kMaxSuggestions) {
      best_.pop_back();
      keys_.pop_back();
    }
  }

  std::vector<Suggestion>& best() { return best_; }
  const std::vector<std::u16string>& keys() const { return keys_; }

 private:
  std::u16string query_;
  std::vector<Suggestion> best_;
  std::vector<std::u16string> keys_;
};

// ---------------------------------------------------------------------------
// NAME.SUG

constexpr char kMagic[8] = {'L', 'X', 'S', 'U', 'G', 'I', 'D', 'X'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 80;
// The longest record: two length bytes and a key of kSuggestKeyLimit units.
constexpr uint64_t kMaxRecordBytes = 2 + 2 * kSuggestKeyLimit;

struct Header {
  uint64_t count = 0;      // keys, one per entry
  uint64_t body_size = 0;  // bytes behind the header
  uint64_t dic_size = 0;   // NAME.DIC as the index was made from it
  int64_t dic_mtime = 0;   // nanoseconds
  uint64_t dat_size = 0;   // NAME.DAT likewise
  int64_t dat_mtime = 0;
  uint64_t case_hash = 0;  // of the record's case strings
};

uint64_t Fnv1a(const void* data, size_t n, uint64_t h = 0xcbf29ce484222325ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 0x100000001b3ull;
  return h;
}

uint64_t CaseHash(const CDictInfo& dict) {
  uint64_t h = Fnv1a(dict.m_strUpCase.data(), dict.m_strUpCase.size() * 2);
  const char16_t between = 0;
  h = Fnv1a(&between, 2, h);
  return Fnv1a(dict.m_strLoCase.data(), dict.m_strLoCase.size() * 2, h);
}

void Put(std::string* out, size_t at, uint64_t v) { std::memcpy(out->data() + at, &v, 8); }
uint64_t Get(const char* p, size_t at) {
  uint64_t v = 0;
  std::memcpy(&v, p + at, 8);
  return v;
}

std::string EncodeHeader(const Header& h) {
  std::string out(kHeaderSize, '\0');
  std::memcpy(out.data(), kMagic, 8);
  const uint32_t words[2] = {kVersion, static_cast<uint32_t>(kHeaderSize)};
  std::memcpy(out.data() + 8, words, 8);
  Put(&out, 16, h.count);
  Put(&out, 24, h.body_size);
  Put(&out, 32, h.dic_size);
  Put(&out, 40, static_cast<uint64_t>(h.dic_mtime));
  Put(&out, 48, h.dat_size);
  Put(&out, 56, static_cast<uint64_t>(h.dat_mtime));
  Put(&out, 64, h.case_hash);
  Put(&out, 72, Fnv1a(out.data(), 72));
  return out;
}

bool DecodeHeader(const char* p, uint64_t size, Header* h) {
  if (size < kHeaderSize || std::memcmp(p, kMagic, 8) != 0) return false;
  uint32_t words[2];
  std::memcpy(words, p + 8, 8);
  if (words[0] != kVersion || words[1] != kHeaderSize) return false;
  if (Get(p, 72) != Fnv1a(p, 72)) return false;
  h->count = Get(p, 16);
  h->body_size = Get(p, 24);
  h->dic_size = Get(p, 32);
  h->dic_mtime = static_cast<int64_t>(Get(p, 40));
  h->dat_size = Get(p, 48);
  h->dat_mtime = static_cast<int64_t>(Get(p, 56));
  h->case_hash = Get(p, 64);
  return h->body_size == size - kHeaderSize;
}

// Size and time of a file: its stamp, or where the file layer has none, its
// length and its time in whole seconds.
bool FileVersion(Env* env, const std::string& path, uint64_t* size, int64_t* mtime) {
  FileStamp stamp;
  if (env->Stamp(path, &stamp).ok()) {
    *size = stamp.size;
    *mtime = stamp.mtime_ns;
    return true;
  }
  std::unique_ptr<File> f;
  int64_t seconds = 0;
  if (!env->Open(path, OpenMode::kRead, &f).ok() || !f->Size(size).ok() ||
      !env->ModTime(path, &seconds).ok())
    return false;
  *mtime = seconds * 1000000000;
  return true;
}

// The header NAME.SUG must have to serve the open word base as it is now.
bool ExpectedHeader(CWordString& ws, Header* h) {
  h->count = ws.GetWordCount();
  h->case_hash = CaseHash(ws.config()->CurrentDict());
  return FileVersion(ws.env(), ws.EntryFilePath(), &h->dic_size, &h->dic_mtime) &&
         FileVersion(ws.env(), ws.IndexFilePath(), &h->dat_size, &h->dat_mtime);
}

bool SameSource(const Header& a, const Header& b) {
  return a.count == b.count && a.dic_size == b.dic_size && a.dic_mtime == b.dic_mtime &&
         a.dat_size == b.dat_size && a.dat_mtime == b.dat_mtime && a.case_hash == b.case_hash;
}

// Entry i is line i of the offset index: opened in place, or opened fully
// with the lines in headword order and nothing changed since.
bool InIndexOrder(CWordString& ws) {
  if (ws.opened_in_place()) return true;
  return ws.has_working_index() && !ws.m_bModified && ws.first_unordered_line() == kNoPosition;
}

std::string SuggestPath(CWordString& ws) { return SuggestIndexPathIn(ws.folder(), ws.m_strName); }

// NAME.SUG, opened and mapped (or read whole where the file layer maps
// nothing).
struct IndexFile {
  std::unique_ptr<File> file;
  std::string copy;
  const char* data = nullptr;
  uint64_t size = 0;
  Header header;
};

// kCurrent with *index filled, or why not.
SuggestIndexState OpenIndex(CWordString& ws, IndexFile* index) {
  if (!InIndexOrder(ws)) return SuggestIndexState::kUnusable;
  if (!ws.env()->Open(SuggestPath(ws), OpenMode::kRead, &index->file).ok())
    return SuggestIndexState::kMissing;
  // The header first, and the size it gives checked against the entries,
  // before the body is mapped or read: a file grown past what its records
  // can hold is damaged without a byte of it in memory.
  uint64_t size = 0;
  char head[kHeaderSize];
  size_t got = 0;
  if (!index->file->Size(&size).ok() || !index->file->ReadAt(0, head, kHeaderSize, &got).ok() ||
      got != kHeaderSize || !DecodeHeader(head, size, &index->header))
    return SuggestIndexState::kDamaged;
  if (index->header.count != ws.GetWordCount()) return SuggestIndexState::kStale;
  if (index->header.body_size < 2 * index->header.count ||
      index->header.body_size / kMaxRecordBytes > index->header.count)
    return SuggestIndexState::kDamaged;
  if (!index->file->Map(&index->data, &index->size).ok()) {
    uint64_t size = 0;
    if (!index->file->Size(&size).ok()) return SuggestIndexState::kDamaged;
    index->copy.resize(size);
    size_t got = 0;
    if (!index->file->ReadAt(0, index->copy.data(), size, &got).ok() || got != size)
      return SuggestIndexState::kDamaged;
    index->data = index->copy.data();
    index->size = size;
  }
  if (!DecodeHeader(index->data, index->size, &index->header)) return SuggestIndexState::kDamaged;
  Header now;
  if (!ExpectedHeader(ws, &now) || !SameSource(index->header, now))
    return SuggestIndexState::kStale;
  return SuggestIndexState::kCurrent;
}

// The walk over the keys of NAME.SUG. Each record is the number of units
// the key shares with the key before it (one byte), the number that follow
// (one byte) and those units. The distance table of the typed key against
// the current key's prefixes is kept row by row, so a record computes only
// the rows of its own units; a prefix whose row is all beyond 2 is dead,
// and every record that shares it is passed over unread.
class IndexWalk {
 public:
  IndexWalk(std::u16string_view query, Ranking* ranking)
      : qf_(RemoveDiacritics(query)), m_(query.size()), ranking_(ranking) {
    depth_limit_ = std::min(kSuggestKeyLimit, m_ + 2);
    rows_.assign((depth_limit_ + 1) * (m_ + 1), 0);
    for (size_t j = 0; j <= m_; ++j) Row(0)[j] = static_cast<uint8_t>(std::min<size_t>(j, 3));
  }

  // False when the records do not hold together (the file is damaged).
  bool Run(const char* body, uint64_t size, uint64_t count) {
    uint64_t at = 0;
    size_t prev_len = 0;
    size_t valid = 0;                    // rows 0..valid are those of cur_'s prefixes
    size_t dead = kSuggestKeyLimit + 1;  // cur_'s prefix of this length is beyond reach
    for (uint64_t i = 0; i < count; ++i) {
      if (at + 2 > size) return false;
      const size_t lcp = static_cast<unsigned char>(body[at]);
      const size_t len = static_cast<unsigned char>(body[at + 1]);
      at += 2;
      if (lcp > prev_len || lcp + len > kSuggestKeyLimit || at + 2 * len > size ||
          (i == 0 && lcp != 0))
        return false;
      const uint64_t units_at = at;
      at += 2 * len;
      prev_len = lcp + len;
      if (lcp >= dead) continue;  // shares the dead prefix
      dead = kSuggestKeyLimit + 1;
      std::memcpy(cur_ + lcp, body + units_at, 2 * len);
      valid = std::min(valid, lcp);
      const size_t key_len = lcp + len;
      while (valid < key_len) {
        const size_t d = valid + 1;
        if (d > depth_limit_ || Step(d) > 2) {
          dead = d;
          break;
        }
        valid = d;
      }
      if (dead <= key_len) continue;
      // Column m of the row lies in its band only when the lengths differ by 2 at most.
      if (key_len + 2 >= m_ && Row(key_len)[m_] <= 2)
        ranking_->Offer(i, std::u16string_view(cur_, key_len));
    }
    return at == size;
  }

 private:
  uint8_t* Row(size_t d) { return &rows_[d * (m_ + 1)]; }

  // Row d from rows d-1 and d-2; returns its smallest value. Letters that
  // differ only by diacritics cost nothing here, so that the walk reaches
  // the words equal without them; the ranking measures the true distance.
  // A cell (d, j) with |d - j| > 2 is beyond reach whatever the letters, so
  // only the band of five around the diagonal is computed, and the cells
  // just outside it (which the next rows read) hold 3.
  int Step(size_t d) {
    uint8_t* r = Row(d);
    const uint8_t* p = Row(d - 1);
    const uint8_t* pp = d >= 2 ? Row(d - 2) : nullptr;
    const char16_t c = Fold(cur_[d - 1]);
    const char16_t before = d >= 2 ? Fold(cur_[d - 2]) : 0;
    r[0] = static_cast<uint8_t>(std::min<size_t>(d, 3));
    int best = r[0];
    const size_t lo = d > 2 ? d - 2 : 1;
    const size_t hi = std::min(m_, d + 2);
    if (lo >= 2) r[lo - 1] = 3;
    for (size_t j = lo; j <= hi; ++j) {
      int v = std::min(p[j], r[j - 1]) + 1;
      v = std::min(v, p[j - 1] + (c == qf_[j - 1] ? 0 : 1));
      if (pp && j >= 2 && c == qf_[j - 2] && before == qf_[j - 1]) v = std::min(v, pp[j - 2] + 1);
      r[j] = static_cast<uint8_t>(std::min(v, 3));
      best = std::min<int>(best, r[j]);
    }
    if (hi + 1 <= m_) r[hi + 1] = 3;
    return best;
  }

  std::u16string qf_;  // the query, its diacritics removed
  size_t m_;
  Ranking* ranking_;
  size_t depth_limit_;
  std::vector<uint8_t> rows_;
  char16_t cur_[kSuggestKeyLimit];
};

// Every suggestion read back from the word base: its headword's key must
// be the key the index gave. False when one is not.
bool ReadBack(CWordString& ws, const std::vector<std::u16string>& keys,
              std::vector<Suggestion>* words) {
  const CDictInfo& dict = ws.config()->CurrentDict();
  EntryReader reader(ws);
  const uint64_t count = ws.GetWordCount();
  std::u16string line;
  for (size_t k = 0; k < words->size(); ++k) {
    Suggestion& s = (*words)[k];
    if (s.index >= count || !reader.LineOf(s.index, &line)) return false;
    s.headword = GetHeadword(Trim(line));
    std::u16string key = SearchKey(s.headword, dict.m_strUpCase, dict.m_strLoCase);
    if (key.size() > kSuggestKeyLimit) key.resize(kSuggestKeyLimit);
    if (key != keys[k]) return false;
  }
  return !(ws.opened_in_place() && ws.index_mismatch());
}

// ---------------------------------------------------------------------------
// The bounded search

void OfferRange(CWordString& ws, EntryReader& reader, Ranking* ranking, uint64_t center,
                uint64_t window, uint64_t count) {
  const CDictInfo& dict = ws.config()->CurrentDict();
  const uint64_t first = center > window ? center - window : 0;
  const uint64_t end = std::min(count, center + window);
  std::u16string line;
  for (uint64_t i = first; i < end; ++i) {
    if (!reader.LineOf(i, &line)) continue;
    const std::u16string key =
        SearchKey(GetHeadword(Trim(line)), dict.m_strUpCase, dict.m_strLoCase);
    ranking->Offer(i, key);
  }
}

// The letters of the word base, as far as kLetterSample keys spread over it
// show them: the kMaxLetters most frequent.
std::u16string SampleLetters(CWordString& ws, EntryReader& reader, uint64_t count) {
  const CDictInfo& dict = ws.config()->CurrentDict();
  std::vector<std::pair<int, char16_t>> seen;  // (-occurrences, letter)
  std::u16string line;
  const uint64_t step = std::max<uint64_t>(1, count / kLetterSample);
  for (uint64_t i = 0; i < count; i += step) {
    if (!reader.LineOf(i, &line)) continue;
    for (char16_t c : SearchKey(GetHeadword(Trim(line)), dict.m_strUpCase, dict.m_strLoCase)) {
      auto it =
          std::find_if(seen.begin(), seen.end(), [c](const auto& e) { return e.second == c; });
      if (it == seen.end())
        seen.push_back({-1, c});
      else
        --it->first;
    }
  }
  std::sort(seen.begin(), seen.end());
  std::u16string letters;
  for (size_t k = 0; k < seen.size() && k < kMaxLetters; ++k) letters += seen[k].second;
  return letters;
}

void SearchNear(CWordString& ws, std::u16string_view q, Ranking* ranking) {
  EntryReader reader(ws);
  const uint64_t count = reader.Count();
  if (count == 0) return;
  auto place = [&](std::u16string_view text) {
    std::u16string entry;
    bool exact = false;
    const uint64_t at = ws.FindWordIn(reader, text, &entry, &exact);
    return at == kNoPosition ? count : at;
  };
  auto around = [&](std::u16string_view text, uint64_t window) {
    if (text.empty()) return;
    const uint64_t at = place(text);
    if (at < count) OfferRange(ws, reader, ranking, at, window, count);
  };
  const std::u16string key(q);
  around(key, kNearWindow);
  // Edits among the first letters move a word far away in headword order:
  // the places of the key without its first or second letter, with the two
  // swapped, and without both.
  if (key.size() >= 2) {
    around(key.substr(1), kVariantWindow);
    around(key.substr(0, 1) + key.substr(2), kVariantWindow);
    std::u16string swapped = key;
    std::swap(swapped[0], swapped[1]);
    around(swapped, kVariantWindow);
    around(key.substr(2), kVariantWindow);
  }
  // A first letter with diacritics sorts behind all plain letters.
  const std::u16string rest = key.substr(1);
  if (Fold(key[0]) != key[0]) around(std::u16string(1, Fold(key[0])) + rest, kAccentWindow);
  for (char16_t form : AccentedForms(key[0])) around(std::u16string(1, form) + rest, kAccentWindow);
  // A letter added or replaced at the first or second place: each letter of
  // the word base's alphabet there, a word found exactly where it stands.
  for (char16_t letter : SampleLetters(ws, reader, count)) {
    const std::u16string x(1, letter);
    around(x + key, kLetterWindow);
    around(x + rest, kLetterWindow);
    if (key.size() >= 2) {
      around(key.substr(0, 1) + x + rest, kLetterWindow);
      around(key.substr(0, 1) + x + key.substr(2), kLetterWindow);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------

std::u16string RemoveDiacritics(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = Fold(c);
  return out;
}

int EditDistance(std::u16string_view a, std::u16string_view b, int cap) {
  const size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > static_cast<size_t>(cap)) return cap + 1;
  std::vector<int> pp(m + 1), p(m + 1), r(m + 1);
  for (size_t j = 0; j <= m; ++j) p[j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i) {
    r[0] = static_cast<int>(i);
    int best = r[0];
    for (size_t j = 1; j <= m; ++j) {
      int v = std::min(p[j], r[j - 1]) + 1;
      v = std::min(v, p[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        v = std::min(v, pp[j - 2] + 1);
      r[j] = v;
      best = std::min(best, v);
    }
    if (best > cap) return cap + 1;
    std::swap(pp, p);
    std::swap(p, r);
  }
  return std::min(p[m], cap + 1);
}

bool SuggestionBefore(const Suggestion& a, const Suggestion& b) {
  if (a.distance != b.distance) return a.distance < b.distance;
  if (a.common_prefix != b.common_prefix) return a.common_prefix > b.common_prefix;
  return a.index < b.index;
}

std::string SuggestIndexPathIn(const std::string& folder, std::u16string_view name) {
  return folder + Utf16ToUtf8(name) + ".SUG";
}

SuggestIndexState CheckSuggestIndex(CWordString& ws) {
  IndexFile index;
  SuggestIndexState state = OpenIndex(ws, &index);
  if (state != SuggestIndexState::kCurrent) return state;
  // A walk with a key no record can reach checks how the records hold together.
  Ranking none(u"");
  IndexWalk walk(u"\uFFFF\uFFFF\uFFFF\uFFFF", &none);
  if (!walk.Run(index.data + kHeaderSize, index.header.body_size, index.header.count))
    return SuggestIndexState::kDamaged;
  return SuggestIndexState::kCurrent;
}

Status BuildSuggestIndex(CWordString& ws) {
  if (ws.read_only()) return Status::InvalidArgument("the word base is open for reading only");
  if (!InIndexOrder(ws))
    return Status::InvalidArgument("its entries are not in the order of " + ws.IndexFilePath() +
                                   " (changes not saved, or lines out of headword order)");
  Header header;
  if (!ExpectedHeader(ws, &header))
    return Status::IOError("cannot read the times of " + ws.EntryFilePath());
  const CDictInfo& dict = ws.config()->CurrentDict();
  const KeyFolding folding(dict.m_strUpCase, dict.m_strLoCase);
  EntryReader reader(ws);
  reader.SetWindow(1 << 20);
  if (!reader.OpenEntries()) return Status::IOError("cannot read " + ws.EntryFilePath());
  std::string body;
  body.reserve(static_cast<size_t>(header.count) * 10);
  std::u16string prev, line;
  for (uint64_t i = 0; i < header.count; ++i) {
    if (!reader.LineOf(i, &line)) return Status::IOError("cannot read " + ws.EntryFilePath());
    std::u16string key = folding.Key(HeadwordOf(line));
    if (key.size() > kSuggestKeyLimit) key.resize(kSuggestKeyLimit);
    const size_t lcp = CommonPrefix(prev, key);
    body.push_back(static_cast<char>(lcp));
    body.push_back(static_cast<char>(key.size() - lcp));
    body.append(reinterpret_cast<const char*>(key.data() + lcp), 2 * (key.size() - lcp));
    prev = std::move(key);
  }
  if (reader.failed()) return Status::IOError("cannot read " + ws.EntryFilePath());
  // Files changed while they were read make an index of neither version.
  Header after;
  if (!ExpectedHeader(ws, &after) || !SameSource(header, after))
    return Status::IOError(ws.EntryFilePath() + " changed while it was read");
  header.body_size = body.size();
  const std::string scratch = ws.folder() + kSuggestScratchName;
  // Made afresh: whatever stands at the scratch name (a file left by a
  // stop, a link) is removed, never written through.
  const std::string bytes = EncodeHeader(header) + body;
  std::unique_ptr<File> f;
  Status s = ws.env()->Open(scratch, OpenMode::kCreateFresh, &f);
  if (s.ok()) s = f->Write(bytes.data(), bytes.size());
  f.reset();
  if (s.ok()) s = ws.env()->Rename(scratch, SuggestPath(ws));
  if (!s.ok()) ws.env()->Remove(scratch);
  return s;
}

SuggestResult Suggest(CWordString& ws, std::u16string_view text, bool allow_build) {
  SuggestResult result;
  const std::u16string q = KeepLetters(text);
  if (q.empty() || q.size() > kMaxSuggestKey) return result;
  for (int attempt = 0; attempt < 2; ++attempt) {
    IndexFile index;
    SuggestIndexState state = OpenIndex(ws, &index);
    if (state == SuggestIndexState::kCurrent) {
      Ranking ranking(q);
      IndexWalk walk(q, &ranking);
      if (walk.Run(index.data + kHeaderSize, index.header.body_size, index.header.count) &&
          ReadBack(ws, ranking.keys(), &ranking.best())) {
        result.words = std::move(ranking.best());
        result.source = SuggestSource::kIndex;
        return result;
      }
      state = SuggestIndexState::kDamaged;
    }
    if (state == SuggestIndexState::kDamaged || state == SuggestIndexState::kStale)
      result.index_rejected = true;
    if (state == SuggestIndexState::kUnusable || !allow_build || attempt > 0 ||
        !BuildSuggestIndex(ws).ok())
      break;
  }
  Ranking ranking(q);
  SearchNear(ws, q, &ranking);
  EntryReader reader(ws);
  std::u16string line;
  for (Suggestion& s : ranking.best()) {
    reader.LineOf(s.index, &line);
    s.headword = GetHeadword(Trim(line));
  }
  result.words = std::move(ranking.best());
  result.source = SuggestSource::kNear;
  return result;
}

std::vector<std::u16string> SuggestedHeadwords(const SuggestResult& result) {
  std::vector<std::u16string> out;
  for (const Suggestion& s : result.words) out.push_back(s.headword);
  return out;
}

}  // namespace lexara
