/*
 * Runs the lookup, list, count, reindex, render and configuration commands, and holds the helpers
 * they share for options, progress, warnings and opening a dictionary. The Run functions work on
 * the Session they are given and pass their dictionary reads through Session::Reading, which may
 * run a read a second time after a full reopen. Lookups go through LookupJson, which tries the
 * plain lookup, then stems, then suggestions. Results go to standard output, while warnings,
 * errors and the progress bar go to standard error, so output can be piped without them.
 */
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "base/text.h"
#include "cli.h"
#include "config/settings.h"
#include "render/entry_html.h"
#include "wordbase/lookup.h"
#include "wordbase/other_dicts.h"
#include "wordbase/stems.h"
#include "wordbase/suggest.h"

namespace lexara::cli {

using nlohmann::json;

// --- output ------------------------------------------------------------------

void PrintLine(const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintLine(const std::u16string& text) { PrintLine(Utf16ToUtf8(text)); }

bool ParseInt(const std::string& s, int* v) {
  // The sign is taken off first and the limit applies to the digits alone, so the negation cannot
  // overflow: "-5" is read as 5 and stored as -5, and the range is -2147483647 to 2147483647. On
  // failure *v keeps its old value, which lets callers set a default beforehand.
  bool neg = !s.empty() && s[0] == '-';
  uint64_t u = 0;
  if (!ParseU64(neg ? s.substr(1) : s, &u) || u > 0x7FFFFFFF) return false;
  *v = neg ? -static_cast<int>(u) : static_cast<int>(u);
  return true;
}

bool Args::Has(const std::string& name) const {
  for (const auto& o : options)
    if (o.first == name) return true;
  return false;
}

std::string Args::Get(const std::string& name, const std::string& fallback) const {
  // The fallback stands only when the option is absent. An option present as a bare flag gives its
  // empty string instead.
  std::string v = fallback;
  for (const auto& o : options)
    if (o.first == name) v = o.second;  // the last one counts
  return v;
}

// Standard error is tested once, here. When it is redirected, Draw and End write nothing, so a log
// file gets no control characters.
TerminalProgress::TerminalProgress() : enabled_(::isatty(2) == 1) {}

// Resets the range and position but keeps the step and the status text of an earlier run, and
// draws nothing yet.
void TerminalProgress::Begin() { pos_ = lower_ = 0, upper_ = 100; }

void TerminalProgress::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  pos_ = lower;
  Draw();
}

void TerminalProgress::SetStatusText(const std::u16string& text) {
  text_ = Utf16ToUtf8(text);
  Draw();
}

void TerminalProgress::StepIt() {
  pos_ += step_;
  // Reaching upper_ exactly leaves a full bar; only going past it wraps. With the range 0 to 100
  // and a step of 10, 100 becomes 110 and then 10.
  if (pos_ > upper_) pos_ = lower_ + (pos_ - upper_);  // the bar wraps around
  Draw();
}

void TerminalProgress::End() {
  // Returns to the start of the line and erases it, so that the next message does not run into the
  // remains of the bar.
  if (enabled_) std::fprintf(stderr, "\r\033[K");
}

void TerminalProgress::Draw() {
  if (!enabled_) return;
  constexpr int kWidth = 40;
  int span = upper_ - lower_;
  // At 25 in a range of 0 to 100 this gives 25 * 40 / 100 = 10 marks. An empty or reversed range
  // draws an empty bar rather than dividing by zero.
  int filled = span > 0 ? (pos_ - lower_) * kWidth / span : 0;
  // The position can lie outside the range, as StepIt wraps only once: with 0 to 10 and a step of
  // 30, 0 becomes 30 and then 20. Without the limits the count of dots below could go negative,
  // which std::string would take as a huge length.
  if (filled < 0) filled = 0;
  if (filled > kWidth) filled = kWidth;
  std::fprintf(stderr, "\r%-20s [%s%s]", text_.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str());
  std::fflush(stderr);
}

void StderrPrompts::ShowMessage(const std::u16string& text) {
  std::fprintf(stderr, "%s\n", Utf16ToUtf8(text).c_str());
}

// --- opening -----------------------------------------------------------------

bool Session::OpenDictionary() {
  if (ws->OpenWordBase()) {
    // A file another program wrote may hold its lines in any order: it is
    // searched through a sorted index and left as it is.
    if (ws->first_unordered_line() != kNoPosition)
      std::fprintf(stderr, "lexara-cli: warning: %s.DIC is not in headword order from line %llu\n",
                   Utf16ToUtf8(ws->m_strName).c_str(),
                   static_cast<unsigned long long>(ws->first_unordered_line() + 1));
    return true;
  }
  // The reason is worked out only after the open has failed. The entry file is checked before the
  // index, so when both are missing only the entry file is named; when both exist the message
  // gives no cause.
  const std::string name = Utf16ToUtf8(ws->m_strName);
  Env* env = Env::Default();
  std::string missing;
  if (!env->Exists(ws->EntryFilePath()))
    missing = ws->EntryFilePath();
  else if (!env->Exists(ws->IndexFilePath()))
    missing = ws->IndexFilePath();
  if (!missing.empty())
    std::fprintf(stderr, "lexara-cli: cannot open dictionary %s: missing file %s\n", name.c_str(),
                 missing.c_str());
  else
    std::fprintf(stderr, "lexara-cli: cannot open dictionary %s\n", name.c_str());
  return false;
}

bool Session::OpenForReading() {
  // A read writes nothing, whatever the folder allows; an offset index that
  // is outdated is built in memory.
  ws->SetReadOnly(true);
  // If opening in place is refused, the full open follows with the read-only mark still set, as
  // nothing here clears it.
  if (ws->OpenForReading()) return true;
  return OpenDictionary();
}

void WarnSettingsDamage(const Status& damage) {
  static bool warned = false;
  // A good status returns before the flag is set, so it does not use up the one warning.
  if (damage.ok() || warned) return;
  warned = true;
  std::fprintf(stderr, "lexara-cli: warning: %s\n", damage.ToString().c_str());
}

Settings ReadSettingsOrWarn(const std::string& folder) {
  Status damage;
  Settings settings = ReadSettings(Env::Default(), folder, &damage);
  WarnSettingsDamage(damage);
  return settings;
}

// --- commands ----------------------------------------------------------------

namespace {

// "Lexara.json" and the Hunspell dictionaries it names, loaded once a run
// and only when a word is not found.
struct Stemming {
  Settings settings;
  StemmerPool pool;
};

Stemming& StemmingIn(const std::string& folder) {
  // Built on the first call, so the folder of that call holds for the rest of the run and a later,
  // different folder is ignored. Being static, it also outlives the pointers AllDictionaries takes
  // into it.
  static Stemming stemming{ReadSettingsOrWarn(folder), StemmerPool()};
  return stemming;
}

// Builds the answer for one word in one dictionary. The members present depend on the outcome, so
// readers should go by "match" first.
json LookupJson(CWordString& ws, const std::string& query) {
  LookupOutcome out = LookupWord(ws, Utf8ToUtf16(query));
  // An exact match skips the stemmer. A base form already found is still passed on, and TryStems
  // may change the outcome in place.
  if (out.match == LookupOutcome::Match::kNone || out.match == LookupOutcome::Match::kBase) {
    Stemming& st = StemmingIn(ws.folder());
    TryStems(ws, st.pool.Get(st.settings.HunspellFor(ws.m_strName)), Utf8ToUtf16(query), &out);
  }
  // A query without letters has no key: the search stops at a place in the
  // list (where the window's list moves), but no word is found there.
  if (out.match == LookupOutcome::Match::kExact && KeepLetters(Trim(Utf8ToUtf16(query))).empty())
    out.match = LookupOutcome::Match::kNone;
  json j;
  // The JSON library throws when it dumps a string that is not valid UTF-8, so raw input must not
  // reach it.
  j["query"] = Utf16ToUtf8(Utf8ToUtf16(query));  // valid UTF-8 whatever came in
  j["match"] = MatchName(out.match);
  // Nothing found: the headwords nearest the query (never writing NAME.SUG).
  if (out.match == LookupOutcome::Match::kNone) {
    json words = json::array();
    for (const auto& w : SuggestedHeadwords(Suggest(ws, out.text))) words.push_back(Utf16ToUtf8(w));
    j["suggestions"] = words;
  }
  if (out.match == LookupOutcome::Match::kBase) j["rule"] = Utf16ToUtf8(out.rule);
  // Without a position there is no "headword", and "index" is null. An empty query also goes
  // without "entry".
  if (out.index == kNoPosition) {
    j["index"] = nullptr;
    if (out.match != LookupOutcome::Match::kEmpty) j["entry"] = "";
    return j;
  }
  j["index"] = out.index;
  j["headword"] = Utf16ToUtf8(ws.GetHeadwordAt(out.index));
  // A word not found can still carry an index and a headword, those of the place where the search
  // stopped. Its entry is left empty so that a neighbour's text is not taken for the answer.
  j["entry"] = out.match == LookupOutcome::Match::kNone ? std::string()
                                                        : Utf16ToUtf8(ws.GetEntryTextAt(out.index));
  return j;
}

// Compares with the text MatchName gave, so a renamed match must be changed here as well.
bool IsHit(const json& j) { return j["match"] == "exact" || j["match"] == "base"; }

// lookup --all: the lookup object of each dictionary with a hit, the
// current one first, the others in the order of "Lexara.cfg", each with a
// "dict" member; the current one's alone when none has a hit. The others
// are read in place and never written; one that cannot be is named once.
class AllDictionaries {
 public:
  explicit AllDictionaries(Session& s) : s_(s), others_(Env::Default(), s.folder) {
    others_.SetDictionaries(s.config, s.config.m_nCurDict);
    // others_ is given pointers to these settings and this pool, so they must stay alive as long
    // as it does.
    Stemming& st = StemmingIn(s.folder);
    others_.SetStemming(&st.settings, &st.pool);
  }

  std::vector<json> Lookup(const std::string& word) {
    // The current dictionary's answer is kept even when it is no hit, since it is what gets
    // returned if the others find nothing either. The result is therefore never empty.
    json current = s_.Reading([&] { return LookupJson(*s_.ws, word); });
    current["dict"] = Utf16ToUtf8(s_.config.CurrentDict().m_strName);
    std::vector<json> out;
    if (IsHit(current)) out.push_back(current);
    for (const OtherHit& hit : others_.Search(Utf8ToUtf16(word))) {
      // The word is looked up again in the dictionary that reported the hit, so that its object
      // has the same form as the current one's.
      json j = LookupJson(*others_.WordBase(hit.dict), word);
      j["dict"] = Utf16ToUtf8(hit.name);
      out.push_back(std::move(j));
    }
    // The skipped list is gone through after each word; warned_ lasts as long as this object, so a
    // name is reported once however many words are looked up.
    for (const SkippedDict& skip : others_.skipped())
      if (warned_.insert(skip.name).second)
        std::fprintf(stderr, "lexara-cli: warning: dictionary %s not searched: %s\n",
                     Utf16ToUtf8(skip.name).c_str(), skip.reason.c_str());
    if (out.empty()) out.push_back(current);
    return out;
  }

 private:
  // Held by reference: the session must outlive this object.
  Session& s_;
  OtherDicts others_;
  std::set<std::u16string> warned_;
};

}  // namespace

int RunLookup(Session& s, const Args& a) {
  const bool interactive = ::isatty(1) == 1;
  std::unique_ptr<AllDictionaries> all;
  if (a.Has("--all")) all = std::make_unique<AllDictionaries>(s);
  auto emit = [&](const std::string& word) {
    if (all) {
      for (const json& j : all->Lookup(word)) PrintLine(j.dump());
    } else {
      PrintLine(s.Reading([&] { return LookupJson(*s.ws, word); }).dump());
    }
    if (interactive) std::fflush(stdout);
  };
  if (!a.positional.empty()) {
    for (const auto& w : a.positional) emit(w);
    return kExitOk;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    // Lines ending in CR LF give the same word as those ending in LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Empty lines are looked up too, so without --all there is one output line for each input
    // line.
    emit(line);
  }
  return kExitOk;
}

int RunList(Session& s, const Args& a) {
  uint64_t from = 0, count = 20;
  if (!ParseU64(a.Get("--from", "0"), &from) || !ParseU64(a.Get("--count", "20"), &count)) {
    std::fprintf(stderr, "lexara-cli: --from and --count take whole numbers\n");
    return kExitError;
  }
  std::vector<std::u16string> words;
  s.Reading([&] {
    const uint64_t n = s.ws->GetWordCount();
    // Comparing count with n - from avoids the overflow that from + count could meet with a huge
    // count. With n = 50, from = 45 and count = 20, 20 exceeds 5 and the end is 50. A start at or
    // past n gives an empty range.
    const uint64_t end = from >= n ? from : (count > n - from ? n : from + count);
    s.ws->ReadHeadwords(&words, from, end);
    // Reading stores what the callback returns, so the callback cannot be void; the value itself
    // is not used.
    return 0;
  });
  for (size_t k = 0; k < words.size(); ++k)
    PrintLine(std::to_string(from + k) + "\t" + Utf16ToUtf8(words[k]));
  return kExitOk;
}

int RunCount(Session& s, const Args&) {
  const uint64_t n = s.Reading([&] {
    // The last line read checks, in place, the end record against the file.
    const uint64_t count = s.ws->GetWordCount();
    if (count > 0) s.ws->GetHeadwordAt(count - 1);
    return count;
  });
  PrintLine(std::to_string(n));
  return kExitOk;
}

int RunReindex(Session& s, const Args&) {
  if (!s.ws->RebuildIndexes()) {
    std::fprintf(stderr, "lexara-cli: cannot rebuild the index of %s\n",
                 Utf16ToUtf8(s.ws->m_strName).c_str());
    return kExitError;
  }
  // The suggestion index is derived from the same files; the lookups that
  // follow only read it.
  const Status sug = BuildSuggestIndex(*s.ws);
  // Only a warning: the main index has been rebuilt by now, so the count is still printed and the
  // status is kExitOk.
  if (!sug.ok())
    std::fprintf(stderr, "lexara-cli: warning: no suggestion index: %s\n", sug.ToString().c_str());
  PrintLine(std::to_string(s.ws->GetWordCount()));
  return kExitOk;
}

int RunRender(Session& s, const Args& a) {
  if (a.positional.size() != 1) {
    std::fprintf(stderr, "lexara-cli: render takes one WORD\n");
    return kExitError;
  }
  int height = 3;
  if (!ParseInt(a.Get("--font-height", "3"), &height)) {
    std::fprintf(stderr, "lexara-cli: --font-height takes a whole number\n");
    return kExitError;
  }
  const std::u16string entry = s.Reading([&] {
    // Only LookupWord is asked, without the stemmer that LookupJson adds, so a word lookup finds
    // through TryStems may have no entry here.
    LookupOutcome out = LookupWord(*s.ws, Utf8ToUtf16(a.positional[0]));
    if (out.index != kNoPosition &&
        (out.match == LookupOutcome::Match::kExact || out.match == LookupOutcome::Match::kBase))
      return s.ws->GetEntryTextAt(out.index);
    // A word not found is rendered as an empty entry, and the command still ends with kExitOk.
    return std::u16string();
  });
  PrintLine(BuildDisplayHtml(s.config.CurrentDict().m_lfOutput, height, entry));
  return kExitOk;
}

namespace {

json FontJson(const FontRecord& f) {
  return json{{"height", f.height},
              {"weight", f.weight},
              {"italic", f.italic != 0},
              {"underline", f.underline != 0},
              {"face", Utf16ToUtf8(f.FaceName())}};
}

}  // namespace

int RunConfig(Session& s, const Args&) {
  const AppConfig& c = s.config;
  json dicts = json::array();
  // Keeps the order of the configuration, so a position in this array is the same as in
  // m_arrDicts.
  for (const auto& d : c.m_arrDicts) {
    dicts.push_back(json{{"name", Utf16ToUtf8(d.m_strName)},
                         {"info", Utf16ToUtf8(d.m_strInfo)},
                         {"upcase", Utf16ToUtf8(d.m_strUpCase)},
                         {"locase", Utf16ToUtf8(d.m_strLoCase)},
                         {"input_font", FontJson(d.m_lfInput)},
                         {"output_font", FontJson(d.m_lfOutput)}});
  }
  // The library's default object type sorts its keys, so the output is in alphabetical order, not
  // in the order written here.
  json j{{"cur_dict", c.m_nCurDict},
         {"window",
          {{"left", c.m_rcWindow.left},
           {"top", c.m_rcWindow.top},
           {"right", c.m_rcWindow.right},
           {"bottom", c.m_rcWindow.bottom}}},
         {"left_pane_width", c.m_nLeftPaneWidth},
         {"left_pane_min", c.m_nLeftPaneMin},
         {"hide_history", c.m_bHideHistory},
         {"show_toolbar", c.m_bShowToolBar},
         {"show_status_bar", c.m_bShowStatusBar},
         {"text_view", c.m_bTextView},
         {"dicts", dicts}};
  PrintLine(j.dump(2));
  return kExitOk;
}

}  // namespace lexara::cli
