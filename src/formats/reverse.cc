#include "formats/reverse.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "config/settings.h"
#include "formats/compressed.h"
#include "formats/import.h"
#include "formats/source.h"
#include "wordbase/dict_files.h"
#include "wordbase/entry_line.h"
#include "wordbase/keys.h"
#include "wordbase/paths.h"
#include "wordbase/script_pick.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using source_data::ProgressPhase;

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// --- reading an entry --------------------------------------------------------

// An entry's markup read as text: tags left out, blocks (div, p, br, hr,
// li, ...) as line feeds, character references decoded, the bold headword
// an entry (or each merged article, after <hr>) starts with left out, and
// so are the short labels in italics that end in a full stop ("зоол.",
// "n."). Words in square brackets (transcriptions) are not words.
struct EntryReading {
  std::u16string lead;   // the text of the first bold headword
  std::u16string plain;  // the text
  struct Sense {
    uint32_t begin, end;   // where its number stands in plain
    std::u16string label;  // the whole label: homonym, number, letter ("II 2) а)")
  };
  std::vector<Sense> senses;
  struct Word {
    uint32_t begin, end;
  };
  std::vector<Word> words;  // the words of the script asked for, in order
};

bool IsBlockTag(std::u16string_view name) {
  static constexpr std::u16string_view kBlocks[] = {
      u"div", u"p",  u"br", u"hr", u"li", u"ul", u"ol", u"tr", u"td", u"table", u"blockquote",
      u"h1",  u"h2", u"h3", u"h4", u"h5", u"h6", u"dd", u"dt", u"dl", u"pre"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "&amp;", "&#1090;", "&#x442;" and the like at html[i] ('&'): the character
// and the length of the reference; a '&' that starts none stands for itself.
std::pair<char16_t, size_t> DecodeReference(std::u16string_view html, size_t i) {
  const size_t semi = html.find(u';', i);
  if (semi == std::u16string_view::npos || semi - i > 10) return {u'&', 1};
  const std::u16string_view name = html.substr(i + 1, semi - i - 1);
  static const std::pair<std::u16string_view, char16_t> kNamed[] = {
      {u"amp", u'&'},   {u"lt", u'<'},   {u"gt", u'>'},         {u"quot", u'"'},
      {u"apos", u'\''}, {u"nbsp", u' '}, {u"mdash", u'\u2014'}, {u"ndash", u'\u2013'}};
  for (const auto& [n, c] : kNamed)
    if (name == n) return {c, semi - i + 1};
  if (name.size() >= 2 && name[0] == u'#') {
    uint32_t v = 0;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    size_t k = hex ? 2 : 1;
    if (k == name.size()) return {u'&', 1};
    for (; k < name.size(); ++k) {
      const char16_t d = name[k];
      int digit;
      if (IsAsciiDigit(d))
        digit = d - u'0';
      else if (hex && d >= u'a' && d <= u'f')
        digit = d - u'a' + 10;
      else if (hex && d >= u'A' && d <= u'F')
        digit = d - u'A' + 10;
      else
        return {u'&', 1};
      v = v * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      if (v > 0xFFFF) return {u'&', 1};
    }
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return {u'&', 1};
    return {static_cast<char16_t>(v), semi - i + 1};
  }
  return {u'&', 1};
}

// What a bold text is as a sense label.
enum class Label { kNone, kHomonym, kNumber, kLetter };
Label LabelKind(std::u16string_view t) {
  if (t.empty()) return Label::kNone;
  if (std::all_of(t.begin(), t.end(),
                  [](char16_t c) { return c == u'I' || c == u'V' || c == u'X'; }))
    return Label::kHomonym;
  size_t n = 0;
  while (n < t.size() && IsAsciiDigit(t[n])) ++n;
  if (n > 0 && n <= 3 && (n == t.size() || (n + 1 == t.size() && (t[n] == u')' || t[n] == u'.'))))
    return Label::kNumber;
  if (t.size() == 2 && t[1] == u')' && u_isalpha(t[0])) return Label::kLetter;
  return Label::kNone;
}

bool IsWordLetter(char16_t c) {
  return u_isalpha(c) || (c >= 0x0300 && c <= 0x036F);  // and the combining accents
}

void FindWords(UScriptCode script, EntryReading* r) {
  const std::u16string& p = r->plain;
  int brackets = 0;
  for (size_t i = 0; i < p.size();) {
    const char16_t c = p[i];
    if (c == u'[') ++brackets;
    if (c == u']' && brackets > 0) --brackets;
    if (!u_isalpha(c)) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    for (;;) {
      while (end < p.size() && IsWordLetter(p[end])) ++end;
      // A hyphen or an apostrophe between letters joins them ("какой-то").
      if (end + 1 < p.size() && (p[end] == u'-' || p[end] == u'\'' || p[end] == u'\u2019') &&
          u_isalpha(p[end + 1]))
        end += 2;
      else
        break;
    }
    UErrorCode err = U_ZERO_ERROR;
    if (brackets == 0 && uscript_getScript(c, &err) == script && U_SUCCESS(err))
      r->words.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(end)});
    i = end;
  }
}

void ReadEntry(std::u16string_view html, UScriptCode script, EntryReading* r) {
  r->lead.clear();
  r->plain.clear();
  r->senses.clear();
  r->words.clear();
  std::u16string& plain = r->plain;
  constexpr size_t kOff = std::u16string::npos;
  bool lead_next = true;  // a bold element here is an article's headword
  size_t bold_at = kOff, italic_at = kOff;
  bool bold_is_lead = false;
  std::u16string homonym, number, letter;
  const auto cut_to = [&](size_t at) {
    plain.resize(at);
    while (!r->senses.empty() && r->senses.back().end > at) r->senses.pop_back();
  };
  for (size_t i = 0; i < html.size();) {
    const char16_t c = html[i];
    if (c == u'<') {
      size_t end = html.find(u'>', i);
      if (end == std::u16string_view::npos) end = html.size();
      size_t j = i + 1;
      const bool closing = j < end && html[j] == u'/';
      if (closing) ++j;
      std::u16string name;
      for (; j < end && name.size() < 12; ++j) {
        const char16_t t = html[j];
        if ((t >= u'a' && t <= u'z') || IsAsciiDigit(t))
          name += t;
        else if (t >= u'A' && t <= u'Z')
          name += static_cast<char16_t>(t - u'A' + u'a');
        else
          break;
      }
      i = end + 1;
      if (IsBlockTag(name)) {
        if (!plain.empty() && plain.back() != u'\n') plain += u'\n';
        if (name == u"hr") {
          lead_next = true;
          homonym.clear();
          number.clear();
          letter.clear();
        }
      } else if (name == u"b" || name == u"strong") {
        if (!closing) {
          bold_at = plain.size();
          bold_is_lead = lead_next;
        } else if (bold_at != kOff) {
          const std::u16string text = Trim(std::u16string_view(plain).substr(bold_at));
          if (bold_is_lead) {
            if (r->lead.empty()) r->lead = text;
            cut_to(bold_at);
          } else if (const Label kind = LabelKind(text); kind != Label::kNone) {
            if (kind == Label::kHomonym) {
              homonym = text;
              number.clear();
              letter.clear();
            } else if (kind == Label::kNumber) {
              number = text;
              letter.clear();
            } else {
              letter = text;
            }
            std::u16string label = homonym;
            for (const std::u16string* part : {&number, &letter})
              if (!part->empty()) label += (label.empty() ? u"" : u" ") + *part;
            r->senses.push_back({static_cast<uint32_t>(bold_at),
                                 static_cast<uint32_t>(plain.size()), std::move(label)});
          }
          bold_at = kOff;
          lead_next = false;
        }
      } else if (name == u"i" || name == u"em") {
        if (!closing) {
          italic_at = plain.size();
        } else if (italic_at != kOff) {
          const std::u16string text = Trim(std::u16string_view(plain).substr(italic_at));
          if (!text.empty() && text.back() == u'.' && text.size() <= 24) {
            cut_to(italic_at);
            plain += u' ';
          }
          italic_at = kOff;
        }
      }
      continue;
    }
    char16_t ch = c;
    if (c == u'&') {
      const auto [decoded, length] = DecodeReference(html, i);
      ch = decoded;
      i += length;
    } else {
      ++i;
    }
    if (ch == u'\r' || ch == u'\n' || ch == u'\t') ch = u' ';
    plain += ch;
    if (!IsSpace(ch) && bold_at == kOff) lead_next = false;
  }
  FindWords(script, r);
}

// Where a phrase ends: a ';', a line, a transcription's ']'.
bool IsClauseEnd(char16_t c) { return c == u';' || c == u'\n' || c == u']'; }

// For each word of r, how many words of its script its phrase holds: the
// words between the same two clause ends or sense numbers.
void CountClauseWords(const EntryReading& r, std::vector<uint32_t>* counts) {
  counts->assign(r.words.size(), 0);
  std::vector<uint32_t> clause(r.words.size());
  uint32_t id = 0;
  size_t w = 0, s = 0;
  const std::u16string& p = r.plain;
  for (size_t i = 0; i <= p.size() && w < r.words.size(); ++i) {
    while (s < r.senses.size() && r.senses[s].begin <= i) {
      ++s;
      ++id;
    }
    if (w < r.words.size() && r.words[w].begin == i) clause[w++] = id;
    if (i < p.size() && IsClauseEnd(p[i])) ++id;
  }
  std::unordered_map<uint32_t, uint32_t> size;
  for (uint32_t c : clause) ++size[c];
  for (size_t k = 0; k < clause.size(); ++k) (*counts)[k] = size[clause[k]];
}

// The phrase around words[k]: its clause (up to a ';', a line, or a sense
// number before or after it), at most kReach units on either side, cut
// at a blank; the word itself in bold.
void AppendPhrase(const EntryReading& r, size_t k, std::u16string* out) {
  constexpr size_t kReach = 48;
  const std::u16string& p = r.plain;
  const EntryReading::Word w = r.words[k];
  size_t from = 0, to = p.size();
  for (const EntryReading::Sense& s : r.senses) {
    if (s.end <= w.begin) from = std::max<size_t>(from, s.end);
    if (s.begin >= w.end) {
      to = std::min<size_t>(to, s.begin);
      break;
    }
  }
  for (size_t i = w.begin; i > from; --i)
    if (IsClauseEnd(p[i - 1])) {
      from = i;
      break;
    }
  for (size_t i = w.end; i < to; ++i)
    if (IsClauseEnd(p[i])) {
      to = i;
      break;
    }
  bool cut_left = false, cut_right = false;
  if (w.begin - from > kReach) {
    size_t at = w.begin - kReach;
    while (at < w.begin && !IsSpace(p[at])) ++at;
    from = at;
    cut_left = true;
  }
  if (to - w.end > kReach) {
    size_t at = w.end + kReach;
    while (at > w.end && !IsSpace(p[at])) --at;
    to = at;
    cut_right = true;
  }
  std::u16string_view left = std::u16string_view(p).substr(from, w.begin - from);
  std::u16string_view right = std::u16string_view(p).substr(w.end, to - w.end);
  while (!left.empty() && (IsSpace(left.front()) || left.front() == u',')) left.remove_prefix(1);
  while (!right.empty() && IsSpace(right.back())) right.remove_suffix(1);
  // A parenthesis whose other half is outside the phrase goes.
  const auto depth = [](std::u16string_view t) {
    int d = 0;
    for (char16_t c : t) d += c == u'(' ? 1 : c == u')' ? -1 : 0;
    return d;
  };
  if (!cut_right && !right.empty() && right.back() == u')' && depth(left) + depth(right) < 0) {
    right.remove_suffix(1);
    while (!right.empty() && IsSpace(right.back())) right.remove_suffix(1);
  }
  if (!cut_left && !left.empty() && left.front() == u'(' && depth(left) + depth(right) > 0) {
    left.remove_prefix(1);
    while (!left.empty() && IsSpace(left.front())) left.remove_prefix(1);
  }
  if (cut_left) *out += u"\u2026";
  AppendHtmlEscaped(left, out);
  *out += u"<b>";
  AppendHtmlEscaped(std::u16string_view(p).substr(w.begin, w.end - w.begin), out);
  *out += u"</b>";
  AppendHtmlEscaped(right, out);
  if (cut_right) *out += u"\u2026";
}

// A link that looks word up, as the entry markup writes one: "#word", its
// '%' and '#' percent-encoded.
void AppendLookupLink(std::u16string_view word, std::u16string* out) {
  *out += u"<a href=\"#";
  for (char16_t c : word) {
    if (c == u'%')
      *out += u"%25";
    else if (c == u'#')
      *out += u"%23";
    else
      AppendHtmlEscaped(c, out);
  }
  *out += u"\">";
  AppendHtmlEscaped(word, out);
  *out += u"</a>";
}

std::u16string FoldForm(std::u16string_view word) {
  std::u16string f(word);
  for (char16_t& c : f) {
    const UChar32 low = u_tolower(c);
    if (low <= 0xFFFF) c = static_cast<char16_t>(low);
  }
  return f;
}

bool IsSpecialScript(int s) {
  return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN || s < 0;
}

// --- the source --------------------------------------------------------------

// The reversed entries as a source of the import: one article for each
// word (or stem), its body the ranked places of the word, its text built
// from the entries of the dictionary read again.
class ReversedSource : public Source {
 public:
  ReversedSource(AppConfig cfg, ReverseOptions options, UScriptCode script, Stemmer* stemmer)
      : cfg_(std::move(cfg)), options_(std::move(options)), script_(script), stemmer_(stemmer) {}

  // Reads every entry once and ranks the places of the words.
  Status Build(Env* env, const std::string& folder, ProgressSink* progress, Prompts* prompts,
               ReverseCounts* counts);

  bool AppendBody(uint64_t body, std::u16string* html, SourceError* error) override;

 private:
  struct Place {
    uint32_t group;
    uint32_t entry;
    uint32_t ordinal;  // the word's number among the entry's words of the script
    uint32_t clause;   // the number of words of the script in its phrase
  };
  // The reading of an entry; long entries stay in a cache of kCacheUnits
  // code units, since each of their many words reads them again.
  const EntryReading& Reading(uint32_t entry, std::u16string* key);

  AppConfig cfg_;
  ReverseOptions options_;
  UScriptCode script_;
  Stemmer* stemmer_;
  std::unique_ptr<CWordString> ws_;
  std::vector<Place> places_;     // by group, then ordinal, then entry
  std::vector<uint64_t> starts_;  // of each group in places_, and the end
  std::vector<uint64_t> more_;    // places of each group beyond max_links

  static constexpr size_t kCacheUnits = size_t{16} << 20;
  static constexpr size_t kCachedFrom = 2048;  // the shortest markup cached
  struct Cached {
    std::u16string key;
    EntryReading reading;
  };
  std::map<uint32_t, Cached> cache_;
  std::vector<uint32_t> cache_order_;  // oldest first
  size_t cached_units_ = 0;
  EntryReading scratch_;
  ReverseCounts* counts_ = nullptr;  // links are counted as they are written
};

Status ReversedSource::Build(Env* env, const std::string& folder, ProgressSink* progress,
                             Prompts* prompts, ReverseCounts* counts) {
  ws_ = std::make_unique<CWordString>(env, folder, &cfg_, progress, prompts);
  ws_->SetReadOnly(true);
  const std::string name = Utf16ToUtf8(cfg_.CurrentDict().m_strName);
  if (!ws_->OpenForReading() && !ws_->OpenWordBase())
    return Status::IOError("cannot open the dictionary " + name);
  const uint64_t n = ws_->GetWordCount();
  if (n >= kNone) return Status::Corruption(name + " has too many entries to reverse");
  counts->source_entries = n;
  counts_ = counts;

  std::unordered_map<std::u16string, uint32_t> form_group;
  std::unordered_map<std::u16string, uint32_t> stem_group;
  std::vector<uint32_t> last_entry;  // of each group: the entry of its last place
  EntryReading r;
  std::vector<uint32_t> clause_words;
  {
    ProgressPhase phase(progress, u"Reading", n);
    for (uint64_t i = 0; i < n; ++i) {
      const std::u16string line = ws_->ReadEntryLine(i);
      ReadEntry(GetEntryText(line), script_, &r);
      CountClauseWords(r, &clause_words);
      for (size_t k = 0; k < r.words.size(); ++k) {
        ++counts->words;
        const std::u16string form = FoldForm(std::u16string_view(r.plain).substr(
            r.words[k].begin, r.words[k].end - r.words[k].begin));
        auto found = form_group.find(form);
        if (found == form_group.end()) {
          // A new form: its group is its stem's, or its own.
          std::u16string stem = form,
                         shown(r.plain, r.words[k].begin, r.words[k].end - r.words[k].begin);
          if (stemmer_ != nullptr)
            if (std::vector<std::u16string> stems = stemmer_->Stems(form); !stems.empty()) {
              shown = stems.front();
              stem = FoldForm(shown);
            }
          auto [g, fresh] = stem_group.try_emplace(stem, static_cast<uint32_t>(stem_group.size()));
          if (fresh) {
            articles_.push_back({std::move(shown), g->second});
            last_entry.push_back(kNone);
          }
          found = form_group.emplace(form, g->second).first;
        }
        const uint32_t group = found->second;
        if (last_entry[group] == i) continue;  // the word's first place in the entry counts
        last_entry[group] = static_cast<uint32_t>(i);
        places_.push_back(
            {group, static_cast<uint32_t>(i), static_cast<uint32_t>(k), clause_words[k]});
      }
      phase.At(i + 1);
    }
  }
  counts->forms = form_group.size();
  form_group = {};
  stem_group = {};
  last_entry = {};
  if (articles_.empty())
    return Status::Corruption(name + ": its entries hold no word of another script than its " +
                              "headwords'");

  std::sort(places_.begin(), places_.end(), [](const Place& a, const Place& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.ordinal != b.ordinal) return a.ordinal < b.ordinal;
    if (a.clause != b.clause) return a.clause < b.clause;
    return a.entry < b.entry;
  });
  // Each group's best max_links places kept, the others counted.
  starts_.assign(articles_.size() + 1, 0);
  more_.assign(articles_.size(), 0);
  size_t kept = 0;
  for (size_t i = 0; i < places_.size();) {
    const uint32_t group = places_[i].group;
    starts_[group] = kept;
    size_t end = i;
    while (end < places_.size() && places_[end].group == group) ++end;
    const size_t take = std::min(end - i, options_.max_links);
    for (size_t k = 0; k < take; ++k) places_[kept++] = places_[i + k];
    more_[group] = end - i - take;
    i = end;
  }
  places_.resize(kept);
  places_.shrink_to_fit();
  starts_.back() = kept;
  return Status::OK();
}

const EntryReading& ReversedSource::Reading(uint32_t entry, std::u16string* key) {
  if (const auto hit = cache_.find(entry); hit != cache_.end()) {
    *key = hit->second.key;
    return hit->second.reading;
  }
  const std::u16string line = ws_->ReadEntryLine(entry);
  *key = GetHeadword(line);
  const std::u16string text = GetEntryText(line);
  if (text.size() < kCachedFrom) {
    ReadEntry(text, script_, &scratch_);
    return scratch_;
  }
  while (!cache_order_.empty() && cached_units_ + text.size() > kCacheUnits) {
    const auto old = cache_.find(cache_order_.front());
    cached_units_ -= old->second.reading.plain.size() + old->second.key.size();
    cache_.erase(old);
    cache_order_.erase(cache_order_.begin());
  }
  Cached& c = cache_[entry];
  c.key = *key;
  ReadEntry(text, script_, &c.reading);
  cached_units_ += c.reading.plain.size() + c.key.size();
  cache_order_.push_back(entry);
  return c.reading;
}

bool ReversedSource::AppendBody(uint64_t body, std::u16string* html, SourceError* error) {
  if (body + 1 >= starts_.size()) {
    error->file = Utf16ToUtf8(cfg_.CurrentDict().m_strName);
    error->what = "no such reversed entry";
    return false;
  }
  std::u16string key;
  for (uint64_t k = starts_[body]; k < starts_[body + 1]; ++k) {
    const Place& place = places_[k];
    const EntryReading& r = Reading(place.entry, &key);
    if (place.ordinal >= r.words.size()) {  // the entry changed under us
      error->file = EntryFilePathIn(ws_->folder(), cfg_.CurrentDict().m_strName);
      error->what = "entry " + std::to_string(place.entry) + " changed while it was read";
      return false;
    }
    // The headword as the entry's bold lead writes it, when it is the key's.
    const bool lead_is_key = !r.lead.empty() && ws_->MapCase(KeepLetters(r.lead)) == key;
    *html += u"<div>";
    AppendLookupLink(lead_is_key ? std::u16string_view(r.lead) : std::u16string_view(key), html);
    const EntryReading::Word w = r.words[place.ordinal];
    for (auto s = r.senses.rbegin(); s != r.senses.rend(); ++s)
      if (s->end <= w.begin) {
        *html += u" <i>";
        AppendHtmlEscaped(s->label, html);
        *html += u"</i>";
        break;
      }
    *html += u" ";
    AppendPhrase(r, place.ordinal, html);
    *html += u"</div>";
    ++counts_->links;
  }
  if (more_[body] > 0)
    *html += u"<div>+ " + Utf8ToUtf16(std::to_string(more_[body])) + u" more</div>";
  return true;
}

// The script of the words of a sample of the entries, besides `own`: the
// most frequent one, or USCRIPT_INVALID_CODE.
UScriptCode OtherScript(CWordString& ws, int own) {
  const uint64_t n = ws.GetWordCount();
  constexpr uint64_t kSamples = 512;
  std::map<int, uint64_t> seen;
  EntryReading r;
  for (uint64_t s = 0; s < std::min(n, kSamples); ++s) {
    const uint64_t i = n <= kSamples ? s : s * (n / kSamples);
    ReadEntry(GetEntryText(ws.ReadEntryLine(i)), USCRIPT_INVALID_CODE, &r);
    const std::u16string& p = r.plain;
    int brackets = 0;
    for (size_t k = 0; k < p.size(); ++k) {
      if (p[k] == u'[') ++brackets;
      if (p[k] == u']' && brackets > 0) --brackets;
      if (brackets > 0 || !u_isalpha(p[k]) || (k > 0 && u_isalpha(p[k - 1]))) continue;
      UErrorCode err = U_ZERO_ERROR;
      const int script = uscript_getScript(p[k], &err);
      if (U_SUCCESS(err) && script != own && !IsSpecialScript(script)) ++seen[script];
    }
  }
  UScriptCode best = USCRIPT_INVALID_CODE;
  uint64_t most = 0;
  for (const auto& [script, count] : seen)
    if (count > most) {
      most = count;
      best = static_cast<UScriptCode>(script);
    }
  return best;
}

}  // namespace

Status ReverseDictionary(Env* env, const std::string& folder, AppConfig* cfg,
                         std::u16string_view from, std::u16string_view name,
                         const ReverseOptions& options, ProgressSink* progress, Prompts* prompts,
                         ReverseCounts* counts) {
  *counts = {};
  AppConfig source_cfg = *cfg;
  source_cfg.m_nCurDict = -1;
  for (size_t k = 0; k < source_cfg.m_arrDicts.size(); ++k)
    if (source_cfg.m_arrDicts[k].m_strName == from) source_cfg.m_nCurDict = static_cast<int32_t>(k);
  const std::string from_name = Utf16ToUtf8(from);
  if (source_cfg.m_nCurDict < 0) return Status::NotFound("no dictionary " + from_name);

  std::unique_ptr<Stemmer> stemmer;
  const SourceOpener open = [&](std::unique_ptr<Source>* out) -> Status {
    UScriptCode script;
    {
      CWordString ws(env, folder, &source_cfg, progress, prompts);
      ws.SetReadOnly(true);
      if (!ws.OpenForReading() && !ws.OpenWordBase())
        return Status::IOError("cannot open the dictionary " + from_name);
      const std::vector<int> own = SampleHeadwordScripts(ws);
      script = OtherScript(ws, own.empty() ? USCRIPT_LATIN : own.front());
    }
    if (script == USCRIPT_INVALID_CODE)
      return Status::Corruption(from_name +
                                ": its entries hold no word of another script than its "
                                "headwords'");
    if (!options.hunspell_folder.empty()) {
      const std::string chosen =
          GuessHunspellDictionary({script}, {}, ListHunspellDictionaries(options.hunspell_folder));
      if (chosen != kNoHunspell) stemmer = Stemmer::Load(options.hunspell_folder, chosen);
      if (stemmer) counts->stemmer = chosen;
    }
    auto source = std::make_unique<ReversedSource>(source_cfg, options, script, stemmer.get());
    if (Status st = source->Build(env, folder, progress, prompts, counts); !st.ok()) return st;
    *out = std::move(source);
    return Status::OK();
  };
  ImportCounts imported;
  const Status st = ImportFromSource(env, folder, cfg, open, EntryFilePathIn(folder, from), name,
                                     CaseMode::kAuto, progress, prompts, &imported);
  if (!st.ok()) return st;
  counts->entries = imported.entries;
  // Its links name headwords of `from`: a click on one leads there. A
  // damaged settings file stays as it is; the links then offer every
  // dictionary that has the word.
  Status damage;
  Settings settings = ReadSettings(env, folder, &damage);
  if (damage.ok()) {
    settings.source[Trim(name)] = std::u16string(from);
    WriteSettings(env, folder, settings);
  }
  return Status::OK();
}

std::u16string ReversedName(Env* env, const std::string& folder, const AppConfig& cfg,
                            std::u16string_view from) {
  std::u16string base;
  size_t second = 0;
  for (size_t k = 1; k < from.size(); ++k)
    if (u_isupper(from[k])) {
      if (second != 0) {
        second = 0;
        break;
      }
      second = k;
    }
  if (second != 0 && u_isupper(from[0]))
    base = std::u16string(from.substr(second)) + std::u16string(from.substr(0, second));
  else
    base = std::u16string(from) + u"Rev";
  const auto taken = [&](const std::u16string& n) {
    for (const CDictInfo& d : cfg.m_arrDicts)
      if (d.m_strName == n) return true;
    return env->Exists(EntryFilePathIn(folder, n)) || env->Exists(IndexFilePathIn(folder, n));
  };
  std::u16string name = base;
  for (int k = 2; taken(name); ++k) name = base + Utf8ToUtf16(std::to_string(k));
  return name;
}

}  // namespace lexara
