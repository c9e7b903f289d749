// Suggestions for a word that matches nothing: the distance, the removal of
// diacritics, the ranking, the suggestion index NAME.SUG (current, stale,
// damaged, rebuilt, never written by a read) and lexara-cli's JSON.
#include "wordbase/suggest.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "base/text.h"
#include "cli_runner.h"
#include "config/config_file.h"
#include "test_util.h"
#include "wordbase/keys.h"
#include "wordbase/lookup.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using Lines = std::vector<std::u16string>;

// --- distance and diacritics -------------------------------------------------

struct DistanceCase {
  const char16_t* a;
  const char16_t* b;
  int distance;  // capped at 3 (cap 2 + 1)
};

const DistanceCase kDistanceCases[] = {
    {u"walk", u"walk", 0},
    {u"walk", u"wlak", 1},       // neighbours swapped
    {u"walk", u"awlk", 1},       // ... at the start
    {u"walk", u"walkk", 1},      // insertion at the end
    {u"walk", u"wxalk", 1},      // ... inside
    {u"walk", u"alk", 1},        // deletion of the first letter
    {u"walk", u"wak", 1},        // ... inside
    {u"walk", u"wale", 1},       // substitution
    {u"walk", u"wlk", 1},        //
    {u"walk", u"lawk", 2},       // two substitutions, not one swap (not neighbours)
    {u"walk", u"alwk", 2},       // two swaps
    {u"ca", u"abc", 3},          // restricted: no edit inside a swapped pair
    {u"kitten", u"sitting", 3},  // beyond the cap
    {u"", u"ab", 2},
    {u"", u"abc", 3},
    {u"abcdef", u"abc", 3},   // lengths alone are too far apart
    {u"école", u"ecole", 1},  // a letter with a diacritic is another letter here
};

TEST(SuggestTest, EditDistance) {
  for (const DistanceCase& c : kDistanceCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.a) + " / " + Utf16ToUtf8(c.b));
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance);
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance);
  }
  EXPECT_EQ(EditDistance(u"kitten", u"sitting", 3), 3);
  EXPECT_EQ(EditDistance(u"kitten", u"sitting", 5), 3);
}

TEST(SuggestTest, RemoveDiacritics) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"école", u"ecole"}, {u"über", u"uber"}, {u"ÀÉÎÕÜÇÑ", u"AEIOUCN"},
      {u"ёжик", u"ежик"},  // Cyrillic: ё = е + diaeresis
      {u"йод", u"иод"},    // ... й = и + breve
      {u"ἄλφα", u"αλφα"},  // Greek, two marks on one letter
      {u"ṩ", u"s"},        // two marks, one below, one above
      {u"øæßł", u"øæßł"},  // letters of their own: no decomposition
      {u"한국", u"한국"},  // Hangul syllables decompose into letters, not marks
      {u"plain", u"plain"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(Utf16ToUtf8(in));
    EXPECT_EQ(Utf16ToUtf8(RemoveDiacritics(in)), Utf16ToUtf8(out));
  }
}

// --- a small word base -------------------------------------------------------

class SuggestBaseTest : public ::testing::Test {
 protected:
  // Writes the headwords (sorted, each with an entry text) as T.DIC and opens
  // it as the window does.
  void Make(std::vector<std::u16string> headwords) {
    std::sort(headwords.begin(), headwords.end());
    headwords.erase(std::unique(headwords.begin(), headwords.end()), headwords.end());
    Lines lines;
    for (const auto& h : headwords) lines.push_back(h + u"@" + h);
    test::WriteFile(dir_.File("T.DIC"), test::Utf16Lines(lines, u"\r\n"));
    Open();
  }
  void Open() {
    ws_ = std::make_unique<CWordString>(Env::Default(), dir_.path(), &cfg_);
    ASSERT_TRUE(ws_->OpenWordBase());
  }
  // Opens as the commands that only read do.
  void OpenReading() {
    ws_ = std::make_unique<CWordString>(Env::Default(), dir_.path(), &cfg_);
    ws_->SetReadOnly(true);
    ASSERT_TRUE(ws_->OpenForReading());
  }
  std::vector<std::string> Words(const SuggestResult& r) {
    std::vector<std::string> out;
    for (const auto& w : SuggestedHeadwords(r)) out.push_back(Utf16ToUtf8(w));
    return out;
  }
  std::string Sug() const { return dir_.File("T.SUG"); }

  ScratchDir dir_;
  AppConfig cfg_ = test::OneDictConfig(u"T");
  std::unique_ptr<CWordString> ws_;
};

const std::vector<std::u16string> kSmall = {u"act",    u"bat",  u"call", u"car",  u"cart", u"cast",
                                            u"cat",    u"cats", u"coat", u"cut",  u"dog",  u"école",
                                            u"ecoles", u"über", u"walk", u"wall", u"want", u"word",
                                            u"zebra",  u"élan", u"ёж"};

struct RankCase {
  const char16_t* query;
  std::vector<std::string> words;  // in their order
};

// Distance first, then the longer common prefix, then headword order.
const RankCase kRankCases[] = {
    // One edit: cat and cats share "cat", cart and cast only "ca"; two edits:
    // call and car share "ca", coat and cut "c". Ties go by headword order,
    // and the eight leave out act, bat and want (two edits, nothing shared).
    {u"catt", {"cat", "cats", "cart", "cast", "call", "car", "coat", "cut"}},
    {u"wlak", {"walk", "wall", "élan"}},  // élan: two substitutions
    // A swap is one edit, and no other edit falls inside the swapped pair:
    // cart and cast are three edits away, cats and coat two.
    {u"cta", {"cat", "car", "cats", "coat", "cut", "act", "bat"}},
    // Equal once diacritics are removed: before every edit distance.
    {u"ecole", {"école", "ecoles"}},
    {u"uber", {"über"}},
    {u"elan", {"élan"}},
    {u"еж", {"ёж"}},
    // Diacritics typed where the word has none count the same way.
    {u"écoles", {"ecoles", "école"}},
    {u"qqqq", {}},
};

TEST_F(SuggestBaseTest, RankingOverTheIndex) {
  Make(kSmall);
  ASSERT_TRUE(BuildSuggestIndex(*ws_).ok());
  for (const RankCase& c : kRankCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.query));
    const SuggestResult r = Suggest(*ws_, c.query);
    EXPECT_EQ(r.source, SuggestSource::kIndex);
    EXPECT_EQ(Words(r), c.words);
  }
}

// The distances and prefixes reported, for one query.
TEST_F(SuggestBaseTest, DistanceAndPrefixOfEachSuggestion) {
  Make(kSmall);
  ASSERT_TRUE(BuildSuggestIndex(*ws_).ok());
  const SuggestResult r = Suggest(*ws_, u"ecole");
  ASSERT_EQ(r.words.size(), 2u);
  EXPECT_EQ(r.words[0].distance, 0);  // école
  EXPECT_EQ(r.words[0].common_prefix, 0u);
  EXPECT_EQ(r.words[1].distance, 1);  // ecoles
  EXPECT_EQ(r.words[1].common_prefix, 5u);
}

// The bounded search (no index) finds the same words in a small base, where
// everything lies near.
TEST_F(SuggestBaseTest, BoundedSearchWithoutTheIndex) {
  Make(kSmall);
  for (const RankCase& c : kRankCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.query));
    const SuggestResult r = Suggest(*ws_, c.query);
    EXPECT_EQ(r.source, SuggestSource::kNear);
    EXPECT_EQ(Words(r), c.words);
  }
  EXPECT_FALSE(fs::exists(Sug()));
}

// A deterministic word list large enough that the walk skips runs of keys
// and the bounded search's windows do not cover the base.
std::vector<std::u16string> GeneratedWords(size_t n) {
  const std::u16string letters = u"abcdeéilmnorstuü";
  uint64_t x = 12345;
  std::set<std::u16string> words;
  while (words.size() < n) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const size_t len = 2 + (x >> 60) % 7;
    std::u16string w;
    for (size_t k = 0; k < len; ++k) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      w += letters[(x >> 33) % letters.size()];
    }
    words.insert(w);
  }
  return {words.begin(), words.end()};
}

// What the suggestions must be, by measuring every headword.
std::vector<std::string> BruteForce(const std::vector<std::u16string>& sorted,
                                    std::u16string_view q) {
  std::vector<Suggestion> all;
  for (size_t i = 0; i < sorted.size(); ++i) {
    Suggestion s;
    s.index = i;
    s.headword = sorted[i];
    s.distance =
        RemoveDiacritics(sorted[i]) == RemoveDiacritics(q) ? 0 : EditDistance(sorted[i], q);
    if (s.distance > 2) continue;
    while (s.common_prefix < q.size() && s.common_prefix < sorted[i].size() &&
           q[s.common_prefix] == sorted[i][s.common_prefix])
      ++s.common_prefix;
    all.push_back(s);
  }
  std::sort(all.begin(), all.end(), SuggestionBefore);
  std::vector<std::string> out;
  for (size_t k = 0; k < all.size() && k < kMaxSuggestions; ++k)
    out.push_back(Utf16ToUtf8(all[k].headword));
  return out;
}

// The walk over NAME.SUG finds exactly what measuring every word finds:
// queries that are headwords changed by one or two edits, and random ones.
TEST_F(SuggestBaseTest, IndexWalkAgreesWithMeasuringEveryWord) {
  std::vector<std::u16string> words = GeneratedWords(4000);
  Make(words);
  ASSERT_TRUE(BuildSuggestIndex(*ws_).ok());
  std::vector<std::u16string> queries;
  for (size_t k = 0; k < words.size(); k += 97) {
    std::u16string w = words[k];
    queries.push_back(w.substr(1));  // first letter gone
    queries.push_back(w + u"s");     // one more
    if (w.size() >= 3) queries.push_back(w.substr(0, 1) + w[2] + w[1] + w.substr(3));
    queries.push_back(RemoveDiacritics(w) + u"x");
    queries.push_back(u"q" + w.substr(0, w.size() - 1));  // two edits
  }
  for (const auto& w : GeneratedWords(4030))
    if (!std::binary_search(words.begin(), words.end(), w)) queries.push_back(w);
  for (const auto& q : queries) {
    SCOPED_TRACE(Utf16ToUtf8(q));
    const SuggestResult r = Suggest(*ws_, q);
    ASSERT_EQ(r.source, SuggestSource::kIndex);
    EXPECT_EQ(Words(r), BruteForce(words, q));
  }
}

// Without the index, what the bounded search gives is right as far as it
// goes: each word is within reach and ranked in order, and it finds the
// words whose difference lies in the first letters (which sort far away):
// swapped, dropped, added in front, replaced, or with a diacritic.
TEST_F(SuggestBaseTest, BoundedSearchFindsFarPlacesOfFirstLetterEdits) {
  std::vector<std::u16string> words = GeneratedWords(4000);
  words.push_back(u"stream");
  words.push_back(u"ümlaut");
  Make(words);
  std::sort(words.begin(), words.end());
  for (const char16_t* q :
       {u"tsream", u"xstream", u"sream", u"tream", u"dtream", u"sdream", u"umlaut", u"streamm"}) {
    SCOPED_TRACE(Utf16ToUtf8(q));
    const SuggestResult r = Suggest(*ws_, q);
    ASSERT_EQ(r.source, SuggestSource::kNear);
    const std::vector<std::string> found = Words(r);
    const std::vector<std::string> all = BruteForce(words, q);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], all[0]);
    for (size_t k = 0; k < r.words.size(); ++k) {
      EXPECT_LE(r.words[k].distance, 2);
      if (k > 0) {
        EXPECT_TRUE(SuggestionBefore(r.words[k - 1], r.words[k]));
      }
    }
  }
}

// --- NAME.SUG as derived data ------------------------------------------------

TEST_F(SuggestBaseTest, BuiltOnlyWhereAllowedAndUsedWhenCurrent) {
  Make(kSmall);
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kMissing);
  EXPECT_EQ(Suggest(*ws_, u"wlak").source, SuggestSource::kNear);
  EXPECT_FALSE(fs::exists(Sug()));
  const SuggestResult built = Suggest(*ws_, u"wlak", /*allow_build=*/true);
  EXPECT_EQ(built.source, SuggestSource::kIndex);
  EXPECT_EQ(Words(built), (std::vector<std::string>{"walk", "wall", "élan"}));
  EXPECT_TRUE(fs::exists(Sug()));
  EXPECT_FALSE(fs::exists(dir_.File("TEMP.SUG")));
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kCurrent);
  // Opened again (in place, as a read): the same index serves.
  OpenReading();
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kCurrent);
  EXPECT_EQ(Suggest(*ws_, u"wlak").source, SuggestSource::kIndex);
}

TEST_F(SuggestBaseTest, AReadNeverWritesIt) {
  Make(kSmall);
  OpenReading();
  ASSERT_TRUE(ws_->opened_in_place());
  const SuggestResult r = Suggest(*ws_, u"wlak", /*allow_build=*/true);
  EXPECT_EQ(r.source, SuggestSource::kNear);
  EXPECT_EQ(Words(r), (std::vector<std::string>{"walk", "wall", "élan"}));
  EXPECT_FALSE(BuildSuggestIndex(*ws_).ok());
  EXPECT_FALSE(fs::exists(Sug()));
  EXPECT_FALSE(fs::exists(dir_.File("TEMP.SUG")));
}

// An edit, a save, other case strings: the index describes other files or
// other keys and is not used; allowed to, the search builds it again and
// then sees the change.
TEST_F(SuggestBaseTest, StaleAfterAnEditASaveOrOtherCaseStrings) {
  Make(kSmall);
  ASSERT_TRUE(BuildSuggestIndex(*ws_).ok());
  uint64_t at = 0;
  ASSERT_EQ(ws_->StoreEntry(false, u"wilk", u"wilk", &at), CWordString::StoreResult::kStored);
  // Unsaved: entry numbers no longer follow NAME.DAT.
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kUnusable);
  SuggestResult r = Suggest(*ws_, u"wlak", true);
  EXPECT_EQ(r.source, SuggestSource::kNear);
  EXPECT_EQ(Words(r), (std::vector<std::string>{"walk", "wall", "wilk", "élan"}));
  ASSERT_TRUE(ws_->SaveChanges());
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kStale);
  r = Suggest(*ws_, u"wlak");
  EXPECT_EQ(r.source, SuggestSource::kNear);
  EXPECT_TRUE(r.index_rejected);
  r = Suggest(*ws_, u"wlak", true);
  EXPECT_EQ(r.source, SuggestSource::kIndex);
  EXPECT_EQ(Words(r), (std::vector<std::string>{"walk", "wall", "wilk", "élan"}));

  // Capitals folded by the case strings: the keys the index holds differ.
  cfg_.m_arrDicts[0].m_strUpCase = u"W";
  cfg_.m_arrDicts[0].m_strLoCase = u"w";
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kStale);
}

// The entry file rewritten in place, to the same size, without the offset
// index changing: its time tells.
TEST_F(SuggestBaseTest, StaleWhenTheEntryFileIsTouched) {
  Make(kSmall);
  ASSERT_TRUE(BuildSuggestIndex(*ws_).ok());
  fs::last_write_time(dir_.File("T.DIC"),
                      fs::last_write_time(dir_.File("T.DIC")) - std::chrono::seconds(3));
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kStale);
}

struct Damage {
  const char* what;
  bool structure;  // the records no longer hold together
  std::function<void(std::string*)> apply;
};

// A damaged index is never believed: not a byte of it decides a word that
// is shown. The search goes on without it, or (allowed to) builds it anew.
TEST_F(SuggestBaseTest, DamagedIndexIsIgnoredAndRebuilt) {
  Make(kSmall);
  ASSERT_TRUE(BuildSuggestIndex(*ws_).ok());
  const std::string good = test::ReadFile(Sug());
  const size_t header = 80;
  // The units of "walk" (behind "ecoles", it shares nothing with the key before).
  const std::string walk = test::Utf16Bytes(u"alk");
  const size_t walk_at = good.find(walk);
  ASSERT_NE(walk_at, std::string::npos);
  const Damage damages[] = {
      {"empty", true, [](std::string* f) { f->clear(); }},
      {"cut short", true, [](std::string* f) { f->resize(f->size() - 3); }},
      {"longer", true, [](std::string* f) { f->push_back('x'); }},
      {"magic", true, [](std::string* f) { (*f)[0] = 'X'; }},
      {"header checksum", true, [](std::string* f) { (*f)[16] ^= 1; }},
      {"first record shares units", true, [&](std::string* f) { (*f)[header] = 1; }},
      {"a record's length", true, [&](std::string* f) { (*f)[header + 1] = 100; }},
      // "walk" turned into "wlak": the walk would offer the headword "walk"
      // as the exact match of the query; its key read back says otherwise.
      {"a key's units", false,
       [&](std::string* f) { f->replace(walk_at, walk.size(), test::Utf16Bytes(u"lak")); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bad = good;
    d.apply(&bad);
    test::WriteFile(Sug(), bad);
    if (d.structure) {
      EXPECT_NE(CheckSuggestIndex(*ws_), SuggestIndexState::kCurrent);
    }
    SuggestResult r = Suggest(*ws_, u"wlak");
    EXPECT_EQ(r.source, SuggestSource::kNear);
    EXPECT_TRUE(r.index_rejected);
    EXPECT_EQ(Words(r), (std::vector<std::string>{"walk", "wall", "élan"}));
    EXPECT_EQ(test::ReadFile(Sug()), bad);  // not written without leave
    r = Suggest(*ws_, u"wlak", true);
    EXPECT_EQ(r.source, SuggestSource::kIndex);
    EXPECT_EQ(Words(r), (std::vector<std::string>{"walk", "wall", "élan"}));
    EXPECT_EQ(test::ReadFile(Sug()), good);
  }
}

// Keys longer than NAME.SUG holds are cut there; nothing long is suggested
// for a short query, and a long query gets none.
TEST_F(SuggestBaseTest, LongKeys) {
  const std::u16string longer(300, u'a');
  Make({u"aaa", longer, longer + u"b", u"b"});
  ASSERT_TRUE(BuildSuggestIndex(*ws_).ok());
  EXPECT_EQ(CheckSuggestIndex(*ws_), SuggestIndexState::kCurrent);
  EXPECT_EQ(Words(Suggest(*ws_, u"aa")), (std::vector<std::string>{"aaa", "b"}));
  const SuggestResult r = Suggest(*ws_, std::u16string(kMaxSuggestKey + 1, u'a'));
  EXPECT_EQ(r.source, SuggestSource::kNone);
  EXPECT_TRUE(r.words.empty());
}

// --- lexara-cli --------------------------------------------------------------

std::string ToolPath(const char* name) {
  const std::string cli = LEXARA_CLI_PATH;
  return cli.substr(0, cli.rfind('/') + 1) + name;
}

// The JSON lines of the output (a command's other lines left out).
std::vector<nlohmann::json> Cli(const ScratchDir& dir, const std::vector<std::string>& args) {
  const test::CliResult r = test::RunCli(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<nlohmann::json> lines;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == '{') lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::set<std::string> FilesOf(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  return names;
}

class DemoSuggestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cmd =
        test::ShellQuote(ToolPath("lexara-make-demo")) + " " +
        test::ShellQuote(std::string(LEXARA_SOURCE_DIR) + "/data/demo/demo.txt") + " " +
        test::ShellQuote(dir_.path()) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  ScratchDir dir_;
};

// The rule of each base-form match on the demo dictionary, as the library
// gives it and as lexara-cli prints it; no rule beside other matches.
TEST_F(DemoSuggestTest, RuleOfEachBaseForm) {
  const struct {
    const char* word;
    const char* match;
    const char* headword;
    const char* rule;  // nullptr: no "rule" key
  } cases[] = {
      {"walked", "base", "walk", "-ed"},
      {"knives", "base", "knife", "-ves → -fe"},
      {"running", "base", "run", "-nning → -n"},
      {"happily", "base", "happy", "-ily → -y"},
      {"cats", "base", "cat", "-s"},
      {"flies", "base", "fly", "-ies → -y"},
      {"bigger", "base", "big", "-gger → -g"},
      {"don't", "base", "do", "-n't"},
      {"hoped", "base", "hope", "-ed → -e"},
      {"tried", "base", "try", "-ied → -y"},
      {"watches", "base", "watch", "-es"},
      {"cat", "exact", "cat", nullptr},
      {"went", "none", "window", nullptr},
  };
  std::vector<std::string> args = {"lookup"};
  for (const auto& c : cases) args.push_back(c.word);
  const std::vector<nlohmann::json> lines = Cli(dir_, args);
  ASSERT_EQ(lines.size(), std::size(cases));

  AppConfig cfg;
  ASSERT_TRUE(ReadConfig(Env::Default(), dir_.path(), &cfg));
  CWordString ws(Env::Default(), dir_.path(), &cfg);
  ASSERT_TRUE(ws.OpenWordBase());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.word);
    const nlohmann::json& j = lines[k];
    EXPECT_EQ(j["match"], c.match);
    EXPECT_EQ(j["headword"], c.headword);
    const LookupOutcome o = LookupWord(ws, U16(c.word));
    if (c.rule) {
      EXPECT_EQ(j["rule"], c.rule);
      EXPECT_EQ(Utf16ToUtf8(o.rule), c.rule);
      EXPECT_EQ(Utf16ToUtf8(BaseFormStatus(ws, o)),
                std::string(c.word) + " → " + c.headword + " (" + c.rule + ")");
    } else {
      EXPECT_FALSE(j.contains("rule"));
      EXPECT_TRUE(BaseFormStatus(ws, o).empty());
    }
  }
}

// "suggestions" comes with every "none" result and only there; a read
// leaves no index behind, and one made by reindex gives the same words.
TEST_F(DemoSuggestTest, SuggestionsInTheJson) {
  const std::vector<std::string> args = {"lookup", "wlak",   "catt", "cat",
                                         "cats",   "xyzzyq", "123",  "  "};
  const std::set<std::string> before = FilesOf(dir_);
  const std::vector<nlohmann::json> read = Cli(dir_, args);
  ASSERT_EQ(read.size(), 7u);
  EXPECT_EQ(FilesOf(dir_), before);
  EXPECT_EQ(read[0]["suggestions"], nlohmann::json({"walk", "play"}));
  EXPECT_EQ(read[1]["suggestions"][0], "cat");
  EXPECT_FALSE(read[2].contains("suggestions"));
  EXPECT_FALSE(read[3].contains("suggestions"));
  EXPECT_EQ(read[4]["match"], "none");
  EXPECT_EQ(read[4]["suggestions"], nlohmann::json::array());
  EXPECT_EQ(read[5]["match"], "none");  // no letters, no key
  EXPECT_EQ(read[5]["suggestions"], nlohmann::json::array());
  EXPECT_FALSE(read[6].contains("suggestions"));  // empty

  Cli(dir_, {"reindex"});
  ASSERT_TRUE(fs::exists(dir_.File("Demo.SUG")));
  const std::vector<nlohmann::json> indexed = Cli(dir_, args);
  EXPECT_EQ(indexed, read);

  // Stale (the entry file written after it): the lookup still suggests, and
  // leaves the index as it was.
  const std::string sug = test::ReadFile(dir_.File("Demo.SUG"));
  const fs::file_time_type written = fs::last_write_time(dir_.File("Demo.DIC"));
  fs::last_write_time(dir_.File("Demo.DIC"), written + std::chrono::seconds(5));
  EXPECT_EQ(Cli(dir_, args), read);
  EXPECT_EQ(test::ReadFile(dir_.File("Demo.SUG")), sug);
  fs::last_write_time(dir_.File("Demo.DIC"), written);

  AppConfig cfg;
  ASSERT_TRUE(ReadConfig(Env::Default(), dir_.path(), &cfg));
  CWordString ws(Env::Default(), dir_.path(), &cfg);
  ws.SetReadOnly(true);
  ASSERT_TRUE(ws.OpenForReading());
  const SuggestResult r = Suggest(ws, ws.MapCase(u"catt"));
  EXPECT_EQ(r.source, SuggestSource::kIndex);
  nlohmann::json words = nlohmann::json::array();
  for (const auto& w : SuggestedHeadwords(r)) words.push_back(Utf16ToUtf8(w));
  EXPECT_EQ(indexed[1]["suggestions"], words);
}

}  // namespace
}  // namespace lexara
