#include "formats/dictd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <utility>

#include "base/text.h"
#include "formats/markup.h"
#include "formats/reader_util.h"

namespace lexara {

using namespace source_data;  // the readers' shared helpers and files
using Got = StreamReader::Got;

namespace {

// The value of each base64 digit of dictd's numbers, 64 for a byte that is
// none.
constexpr std::array<uint8_t, 256> kDigitValue = [] {
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<uint8_t, 256> v{};
  v.fill(64);
  for (size_t i = 0; i < kDigits.size(); ++i) v[static_cast<unsigned char>(kDigits[i])] = i;
  return v;
}();

// A number in dictd's index: base64 digits, most significant first.
bool DecodeDictdNumber(std::string_view digits, uint64_t* value, size_t* bad) {
  if (digits.empty() || digits.size() > 10) {
    *bad = 0;
    return false;
  }
  uint64_t v = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const uint8_t d = kDigitValue[static_cast<unsigned char>(digits[i])];
    if (d == 64) {
      *bad = i;
      return false;
    }
    v = v * 64 + d;
  }
  *value = v;
  return true;
}

// The database entries that say what the database is.
bool IsShortEntry(std::string_view word) {
  return word == "00databaseshort" || word == "00-database-short";
}
bool IsInfoEntry(std::string_view word) {
  return word == "00databaseinfo" || word == "00-database-info";
}
// The longest database entry read for the information text.
constexpr uint64_t kMaxInfoEntryBytes = uint64_t{1} << 20;

// The text of a database entry as an information text: its lines trimmed,
// the first one dropped when it is the entry's own name (dictfmt writes it
// so), runs of empty lines as one, none at the ends.
std::u16string InfoOfEntry(std::string_view bytes) {
  const std::u16string text = DecodeSourceText(bytes);
  std::u16string out;
  bool first = true, gap = false;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = Trim(std::u16string_view(text).substr(start, end - start));
    start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    for (char16_t& c : line)
      if (c < 0x20 || c == 0x7F) c = u' ';
    if (first && !line.empty()) {
      first = false;
      if (line.starts_with(u"00database") || line.starts_with(u"00-database-")) continue;
    }
    if (line.empty()) {
      gap = !out.empty();
      continue;
    }
    if (!out.empty()) out += gap ? u"\n\n" : u"\n";
    gap = false;
    out += line;
  }
  return out;
}

// How many articles are looked at for Mueller's marks when the index does
// not list them; they are his when kMarkedArticlesNeeded of them hold one,
// or (in a small dictionary) half of them and at least kFewMarkedArticles.
constexpr size_t kSampledArticles = 64;
// Of each, the bytes looked at.
constexpr size_t kSampledBytes = size_t{1} << 20;
constexpr size_t kMarkedArticlesNeeded = 8;
constexpr size_t kFewMarkedArticles = 3;
// How many "_abbr." headwords make an index one of Mueller's.
constexpr size_t kAbbreviationHeadwordsNeeded = 5;

// Whether text holds one of Mueller's abbreviation marks after a blank, a
// parenthesis or at its start.
bool HasAbbreviationMark(std::u16string_view text) {
  for (size_t i = text.find(u'_'); i != std::u16string_view::npos; i = text.find(u'_', i + 1)) {
    if (i > 0 && !IsSpace(text[i - 1]) && text[i - 1] != u'(') continue;
    size_t e = i + 1;
    while (e < text.size() && (IsLetter(text[e]) || text[e] == u'-')) ++e;
    if (e < text.size() && text[e] == u'.' && IsMuellerAbbreviation(text.substr(i, e + 1 - i)))
      return true;
  }
  return false;
}

// Its ranges: one per article, then those of the database entries read for
// the information text; a body is the number of one.
class DictdSource final : public RangedSource {
 public:
  bool Open(Env* env, const std::string& index_path, SourceError* error, ProgressSink* progress);
  bool AppendBody(uint64_t body, std::u16string* html, SourceError* error) override {
    std::string_view bytes;
    if (!ViewRange(body, &bytes, error)) return false;
    if (mueller_) {
      DecodeSourceTextInto(bytes, &text_);
      AppendMuellerTextAsHtml(text_, html);
    } else {
      AppendSourceTextAsHtml(bytes, html, &text_);
    }
    return true;
  }
  bool AppendArticleText(size_t article, const HeadwordKey& headword, std::u16string* html,
                         SourceError* error) override {
    std::string_view bytes;
    if (!ViewRange(articles_[article].body, &bytes, error)) return false;
    if (mueller_) {
      DecodeSourceTextInto(bytes, &text_);
      const size_t after = AfterHeadwordLine(text_, headword);
      AppendMuellerTextAsHtml(std::u16string_view(text_).substr(after), html, after != 0);
      return true;
    }
    // A first line of ASCII is read as it is; the rest then has the
    // encoding the whole text has, and goes the quick way.
    bool ascii = true;
    if (const size_t after = AfterAsciiHeadwordLine(bytes, headword, &ascii); ascii) {
      if (!AppendSourceTextAsHtml(bytes.substr(after), html, &text_, most_units_)) {
        *error = PlaceOf(article);
        error->what = "an article whose entry would be longer than 64 MiB, the most written";
        return false;
      }
    } else {
      DecodeSourceTextInto(bytes, &text_);
      AppendPlainTextAsHtml(std::u16string_view(text_).substr(AfterHeadwordLine(text_, headword)),
                            html);
    }
    return true;
  }

 private:
  // Whether the articles are written in Mueller's conventions: the index
  // lists their abbreviations as headwords ("_n.", "_зоол."), or the first
  // articles use them.
  bool LooksLikeMueller(size_t abbreviation_headwords);
  // The information text of the database entry of range k, "" when it
  // cannot be read.
  std::u16string ReadInfoEntry(size_t k);

  std::u16string text_;  // kept, so that its storage serves the next body
  bool mueller_ = false;
};

bool DictdSource::LooksLikeMueller(size_t abbreviation_headwords) {
  if (abbreviation_headwords >= kAbbreviationHeadwordsNeeded) return true;
  size_t marked = 0;
  const size_t n = std::min(articles_.size(), kSampledArticles);
  std::u16string text;  // freed here: an article may be long
  for (size_t k = 0; k < n && marked < kMarkedArticlesNeeded; ++k) {
    std::string_view bytes;
    SourceError ignored;  // a damaged article is reported when it is read
    if (!ViewRange(articles_[k].body, &bytes, &ignored)) return false;
    // Its start is looked at, cut where a character begins.
    if (bytes.size() > kSampledBytes) {
      size_t cut = kSampledBytes;
      while (cut > kSampledBytes - 4 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
      bytes = bytes.substr(0, cut);
    }
    DecodeSourceTextInto(bytes, &text);
    marked += HasAbbreviationMark(text);
  }
  return marked >= kMarkedArticlesNeeded || (marked >= kFewMarkedArticles && 2 * marked >= n);
}

std::u16string DictdSource::ReadInfoEntry(size_t k) {
  if (!RangeFits(ranges_[k], *data_) || ranges_[k].length > kMaxInfoEntryBytes) return u"";
  std::string_view bytes;
  SourceError ignored;  // the database entries are not articles: no fault of the import
  if (!ViewRange(k, &bytes, &ignored)) return u"";
  return InfoOfEntry(bytes);
}

bool DictdSource::Open(Env* env, const std::string& index_path, SourceError* error,
                       ProgressSink* progress) {
  std::unique_ptr<StreamReader> index;
  uint64_t index_size = 0;
  if (!OpenPlainReader(env, index_path, &index, &index_size, error)) return false;
  const std::string stem =
      EndsWith(index_path, ".index") ? index_path.substr(0, index_path.size() - 6) : index_path;
  const std::string dict_path = FirstExisting(env, stem, {".dict.dz", ".dict"});
  if (dict_path.empty()) {
    *error =
        Fault(index_path, kNoPlace, "has no " + stem + ".dict.dz or " + stem + ".dict beside it");
    return false;
  }
  if (!source_data::OpenArticleData(env, dict_path, &data_, error)) return false;
  data_path_ = dict_path;

  ProgressPhase phase(progress, u"Reading", index_size);
  std::vector<uint64_t> line_starts, line_numbers;  // of each article, for messages
  std::optional<Range> short_range, info_range;     // of the database entries
  size_t abbreviation_headwords = 0;
  std::string text;
  for (uint64_t line_number = 1;; ++line_number) {
    const uint64_t line_start = index->position();
    const Got got = index->ReadUntil('\n', kMaxIndexLineBytes, &text, error);
    if (got == Got::kEnd) break;
    if (got == Got::kError) return false;
    // "line N: ", which starts a message; made only for one.
    const auto where = [&] { return "line " + std::to_string(line_number) + ": "; };
    if (got == Got::kTooLong) {
      *error = Fault(index_path, line_start, where() + "longer than " + Bytes(kMaxIndexLineBytes));
      return false;
    }
    phase.At(index->position());
    std::string_view line(text);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The first four fields between tabs (any more are not read).
    std::string_view fields[4];
    size_t count = 0;
    for (size_t b = 0; count < 4;) {
      const size_t tab = line.find('\t', b);
      fields[count++] = line.substr(b, tab == std::string_view::npos ? line.npos : tab - b);
      if (tab == std::string_view::npos) break;
      b = tab + 1;
    }
    if (count < 3) {
      *error = Fault(index_path, line_start,
                     where() + "a headword, an offset and a length separated by tabs expected");
      return false;
    }
    uint64_t nums[2];
    for (int k = 0; k < 2; ++k) {
      size_t bad = 0;
      if (!DecodeDictdNumber(fields[1 + k], &nums[k], &bad)) {
        *error = Fault(index_path,
                       line_start + static_cast<uint64_t>(fields[1 + k].data() - text.data()) + bad,
                       where() + (k == 0 ? "the offset" : "the length") + " is not a dictd number");
        return false;
      }
    }
    // dictfmt's database entries describe the database, not words; the
    // short description (or the long one) is the information text.
    const std::string_view word = fields[0];
    const Range r{nums[0], nums[1]};
    if (word.starts_with("00database") || word.starts_with("00-database-")) {
      if (IsShortEntry(word) && !short_range) short_range = r;
      if (IsInfoEntry(word) && !info_range) info_range = r;
      continue;
    }
    if (!RangeFits(r, *data_) &&
        !CheckRange(index_path, line_start, where(), r, dict_path, *data_, error))
      return false;
    // A fourth field, when dictfmt kept it, is the headword as written.
    const std::string_view shown = count >= 4 && !fields[3].empty() ? fields[3] : word;
    articles_.push_back({DecodeSourceText(shown), ranges_.size()});
    abbreviation_headwords += IsMuellerAbbreviation(articles_.back().headword);
    ranges_.push_back(r);
    line_starts.push_back(line_start);
    line_numbers.push_back(line_number);
  }

  // The database entries read for the information text come behind the
  // articles; one that runs past the end of the data is no fault.
  const size_t article_ranges = ranges_.size();
  std::optional<size_t> short_body, info_body;
  for (const auto& [range, body] :
       {std::pair{&short_range, &short_body}, {&info_range, &info_body}})
    if (*range && (*range)->length <= kMaxInfoEntryBytes) {
      *body = ranges_.size();
      ranges_.push_back(**range);
    }
  if (!PrepareData(
          data_.get(), ranges_,
          [&](size_t k) {
            return NamedAt{line_starts[k], "line " + std::to_string(line_numbers[k]) + ": "};
          },
          index_path, dict_path, error, article_ranges))
    return false;
  if (short_body) info_ = ReadInfoEntry(*short_body);
  if (info_.empty() && info_body) info_ = ReadInfoEntry(*info_body);
  mueller_ = LooksLikeMueller(abbreviation_headwords);

  // Lines that point at the same bytes share a body: the first of them.
  // (Sorted as copies, so that the sort reads no more than it moves.)
  struct Named {
    uint64_t offset, length;
    size_t article;
    bool operator<(const Named& o) const {
      return offset != o.offset ? offset < o.offset
                                : (length != o.length ? length < o.length : article < o.article);
    }
  };
  std::vector<Named> named(articles_.size());
  for (size_t k = 0; k < named.size(); ++k) named[k] = {ranges_[k].offset, ranges_[k].length, k};
  if (!std::is_sorted(named.begin(), named.end()))  // an index in the order of its data is
    std::sort(named.begin(), named.end());
  for (size_t k = 1; k < named.size(); ++k) {
    const Named& a = named[k - 1];
    const Named& b = named[k];
    if (a.offset == b.offset && a.length == b.length)
      articles_[b.article].body = articles_[a.article].body;
  }
  return true;
}

}  // namespace

bool OpenDictdSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                     SourceError* error, ProgressSink* progress) {
  auto s = std::make_unique<DictdSource>();
  if (!s->Open(env, path, error, progress)) return false;
  *source = std::move(s);
  return true;
}

}  // namespace lexara
