// Find in entries: the visible text of markup (tags, references, white
// space), case folding, the hits of a search (order across threads, the
// limit, the stop flag, unsaved edits, a word base read in place or with a
// damaged offset index) and lexara-cli grep.
#include "wordbase/find_in_entries.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli_runner.h"
#include "config/config_file.h"
#include "test_util.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::JsonLines;

using test::ScratchDir;
using Lines = std::vector<std::u16string>;
using Words = std::vector<std::u16string>;

// The headword of generated line n: letter and the digits of n.
std::u16string Numbered(char16_t letter, int n) {
  std::u16string word(1, letter);
  word += U16(std::to_string(n));
  return word;
}

// --- visible text and folding ------------------------------------------------

TEST(FindTextTest, VisibleTextOfMarkup) {
  const struct {
    const char16_t* markup;
    const char16_t* visible;
  } cases[] = {
      {u"ca<b>t</b>", u"cat"},                          // a tag inside a word
      {u"<FONT size=2 face=\"Arial\">x</FONT>", u"x"},  // attributes, capitals
      {u"one<br>two<BR/>three", u"one two three"},      // line breaks read as a space
      {u"<p>first</p><p>second</p>", u"first second"},
      {u"<div>a</div><li>b</li>", u"a b"},
      {u"a &amp; b &lt;c&gt; &quot;", u"a & b <c> \""},
      {u"&#1082;&#x43A;&#X43a;&#1082", u"кккк"},  // decimal, hex, no ';'
      {u"&#x1D49C;", u"\U0001D49C"},              // beyond 16 bits
      {u"&#0; &#x110000; &#xD800;", u"\uFFFD \uFFFD \uFFFD"},
      {u"&#128;&#x9F;", u"€Ÿ"},  // as Windows-1252
      {u"&szlig;&eacute;&hellip;&NotNestedGreaterGreater;", u"ßé…\u2AA2\u0338"},
      {u"&copy 2024 &notin; &notit;", u"© 2024 ∉ ¬it;"},  // the bare names, longest first
      {u"&bogus; & &; &#; &#x;", u"&bogus; & &; &#; &#x;"},
      {u"1 < 2 <3 a<", u"1 < 2 <3 a<"},  // '<' not before a letter is text
      {u"<!-- <b>hidden</b> -->shown<!DOCTYPE html><?x?>", u"shown"},
      {u"a<script>var s = '<b>x</b>';</script>b<style>p{}</style>c", u"abc"},
      {u"<a title=\"x > y\" href='>'>link</a>", u"link"},
      {u"  a \r\n\t b&nbsp;c\u3000d  \r", u"a b c d"},  // runs of white space, both ends
      {u"x<b unclosed", u"x"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.markup));
    EXPECT_EQ(VisibleText(c.markup), c.visible);
  }
}

TEST(FindTextTest, FoldingIsFullDefaultCaseFolding) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {u"STRASSE", u"straße", true},
      {u"Straße", u"STRAẞE", true},  // the capital sharp s
      {u"ПРИВЕТ Мир", u"привет мир", true},
      {u"ΣΊΣΥΦΟΣ", u"σίσυφος", true},  // final sigma folds as sigma
      {u"KIRMIZI", u"kirmizi", true},  // I is i: no Turkic folding
      {u"KIRMIZI", u"kırmızı", false},
      {u"\U00010400", u"\U00010428", true},  // Deseret, beyond 16 bits
      {u"a  b", u" a\tb ", true},
      {u"ab", u"a b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.a) + " / " + Utf16ToUtf8(c.b));
    EXPECT_EQ(FoldForFind(c.a) == FoldForFind(c.b), c.same);
  }
  EXPECT_EQ(FoldForFind(u"Straße"), u"strasse");
}

// --- searching a word base ---------------------------------------------------

class CollectingSink : public FindSink {
 public:
  void Found(const FindHit& hit) override {
    hits.push_back(hit);
    if (stop_after && hits.size() == stop_after) stop->store(true);
  }
  void Progress(uint64_t done, uint64_t total) override {
    last_done = done;
    last_total = total;
    ++progress_calls;
  }
  Words Headwords() const {
    Words out;
    for (const auto& h : hits) out.push_back(h.headword);
    return out;
  }
  std::vector<uint64_t> Indexes() const {
    std::vector<uint64_t> out;
    for (const auto& h : hits) out.push_back(h.index);
    return out;
  }

  std::vector<FindHit> hits;
  size_t stop_after = 0;
  std::atomic<bool>* stop = nullptr;
  uint64_t last_done = 0, last_total = 0;
  int progress_calls = 0;
};

class FindTest : public ::testing::Test {
 protected:
  FindTest() : cfg_(test::OneDictConfig(u"T")), ws_(Env::Default(), dir_.path(), &cfg_) {
    ws_.SetPrompts(&prompts_);
  }
  void Open(const Lines& lines) {
    test::WriteFile(dir_.File("T.DIC"), test::Utf16Lines(lines, u"\r\n"));
    ASSERT_TRUE(ws_.OpenWordBase());
  }
  CollectingSink Find(std::u16string_view phrase, FindOptions options = {}) {
    CollectingSink sink;
    last_ = FindInEntries(ws_, phrase, options, &sink);
    EXPECT_TRUE(last_.status.ok()) << last_.status.ToString();
    return sink;
  }

  ScratchDir dir_;
  AppConfig cfg_;
  CWordString ws_;
  test::RecordingPrompts prompts_;
  FindResult last_;
};

const Lines kSmall = {
    u"a@a",
    u"cat@<b>Ca</b>t, a small feline",
    u"dog@Hund &amp; Katze",
    u"haus@das Haus, die Stra&szlig;e",
    u"kot@&#1082;&#1086;&#x442;",
    u"strasse@STRASSE",
    u"tr@KIRMIZI<br>elma",
    u"z@z",
};

TEST_F(FindTest, MatchesTheVisibleTextWhateverItsCase) {
  Open(kSmall);
  const struct {
    const char16_t* phrase;
    Words headwords;
  } cases[] = {
      {u"cat", {u"cat"}},  // split by <b>
      {u"CAT, A  SMALL", {u"cat"}},
      {u"hund & katze", {u"dog"}},
      {u"&", {u"dog"}},  // only the reference to '&' is one
      {u"amp", {}},      // the markup is not text
      {u"b", {}},        // nor are tag names
      {u"straße", {u"haus", u"strasse"}},
      {u"STRASSE", {u"haus", u"strasse"}},
      {u"кот", {u"kot"}},
      {u"КОТ", {u"kot"}},
      {u"kirmizi elma", {u"tr"}},  // the <br> is a space
      {u"kirmizielma", {}},
      {u"kırmızı", {}},
      {u"   ", {}},
      {u"feline!", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.phrase));
    EXPECT_EQ(Find(c.phrase).Headwords(), c.headwords);
  }
}

TEST_F(FindTest, SnippetsAreEscapedWithTheMatchInBold) {
  Open({u"a@a",
        u"greek@alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu <i>Needle</i> "
        u"&amp; &lt;nu&gt; xi omicron pi rho sigma tau upsilon phi chi psi omega",
        u"haus@die Stra&szlig;e", u"hund@Hund &amp; <b>Katze</b>", u"z@z"});
  EXPECT_EQ(Find(u"needle").hits.at(0).snippet,
            u"…zeta eta theta iota kappa lambda mu <b>Needle</b> &amp; &lt;nu&gt; xi omicron pi "
            u"rho sigma tau…");
  EXPECT_EQ(Find(u"KATZE").hits.at(0).snippet, u"Hund &amp; <b>Katze</b>");
  EXPECT_EQ(Find(u"& k").hits.at(0).snippet, u"Hund <b>&amp; K</b>atze");
  // A match that begins or ends inside what one letter folds to takes the
  // whole letter.
  EXPECT_EQ(Find(u"strasse").hits.at(0).snippet, u"die <b>Straße</b>");
  EXPECT_EQ(Find(u"se").hits.at(0).snippet, u"die Stra<b>ße</b>");
  EXPECT_EQ(Find(u"stras").hits.at(0).snippet, u"die <b>Straß</b>e");
}

// Lines are passed over by their units before their markup is walked:
// every piece of an entry's visible text must still find it, whichever two
// letters of the phrase the test is made on, split by tags, written as
// references, folded to more than one unit or standing in surrogate pairs.
TEST_F(FindTest, EveryPieceOfTheVisibleTextFindsItsEntry) {
  const Lines tricky = {
      u"<b>Ca</b>t&#1082;&#x43a; Stra&szlig;e<br>ẞig \U00010400\U00010428 x&lt;y",
      u"KIRMIZI<i>el</i>ma&nbsp;&amp;&copy; ΣΊ<!-- x -->ΣΥΦΟΣ",
      u"ﬁne ﬀ ŉ ǰ <b>Ά</b>ι a&#x300;",
      // Nothing but letters and tags: no unit that lets a line through by itself.
      u"<b>Ca</b>t do<i>g</i>s <span class=\"x\">ki</span>tten<br>Mo<!-- -->use",
  };
  Lines lines = {u"a@a"};
  for (int k = 0; k < 30; ++k)
    lines.push_back(Numbered(u'f', 10 + k) + u"@hay and straw, <i>et cetera</i>");
  for (size_t k = 0; k < tricky.size(); ++k)
    lines.push_back(Numbered(u't', static_cast<int>(k)) + u"@" + tricky[k]);
  lines.push_back(u"z@z");
  Open(lines);
  FindOptions options;
  options.threads = 1;
  for (size_t k = 0; k < tricky.size(); ++k) {
    const std::u16string visible = VisibleText(tricky[k]);
    const uint64_t index = 31 + k;
    for (size_t b = 0; b < visible.size(); ++b) {
      if (U16_IS_TRAIL(visible[b])) continue;
      for (size_t e = b + 1; e <= visible.size(); ++e) {
        if (e < visible.size() && U16_IS_TRAIL(visible[e])) continue;
        const std::u16string piece = visible.substr(b, e - b);
        if (Trim(piece).empty()) continue;
        CollectingSink sink = Find(piece, options);
        const auto found = sink.Indexes();
        ASSERT_NE(std::find(found.begin(), found.end(), index), found.end())
            << Utf16ToUtf8(piece) << " in " << Utf16ToUtf8(visible);
      }
    }
  }
}

// Entries and phrases put together at random from pieces that split,
// encode and fold letters: the hits of a search are exactly the entries
// whose visible text, folded alone, holds the folded phrase.
TEST_F(FindTest, HitsAreThoseOfEachEntryFoldedAlone) {
  const char16_t* const pieces[] = {u"<b>",
                                    u"</b>",
                                    u"<br>",
                                    u"&amp;",
                                    u"&#1082;",
                                    u"&#x43A;",
                                    u"&szlig;",
                                    u"ss",
                                    u"SS",
                                    u"ß",
                                    u"к",
                                    u"К",
                                    u"a",
                                    u"b",
                                    u"A",
                                    u" ",
                                    u"&nbsp;",
                                    u"<!--c-->",
                                    u"ﬁ",
                                    u"fi",
                                    u"\U00010400",
                                    u"\U00010428",
                                    u"<i class=\"q\">",
                                    u"&copy",
                                    u"c",
                                    u"o",
                                    u"p",
                                    u"y"};
  const size_t kPieces = sizeof pieces / sizeof pieces[0];
  uint64_t state = 11;
  auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<size_t>(state >> 33);
  };
  Lines lines = {u"a@a"};
  Lines texts;
  for (int k = 0; k < 2000; ++k) {
    std::u16string t;
    for (size_t j = next() % 12; j > 0; --j) t += pieces[next() % kPieces];
    texts.push_back(t);
    lines.push_back(Numbered(u'w', 10000 + k) + u"@" + t);
  }
  lines.push_back(u"z@z");
  Open(lines);
  FindOptions options;
  options.threads = 3;
  for (int q = 0; q < 150; ++q) {
    std::u16string phrase;
    for (size_t j = 1 + next() % 4; j > 0; --j) phrase += pieces[next() % kPieces];
    const std::u16string folded = FoldForFind(phrase);
    std::vector<uint64_t> expected;
    for (size_t k = 0; k < texts.size() && !folded.empty(); ++k)
      if (FoldForFind(VisibleText(texts[k])).find(folded) != std::u16string::npos)
        expected.push_back(k + 1);
    if (folded == u"a") expected.insert(expected.begin(), 0);
    if (folded == u"z") expected.push_back(texts.size() + 1);
    ASSERT_EQ(Find(phrase, options).Indexes(), expected) << Utf16ToUtf8(phrase);
  }
}

// Many entries, so that every thread takes many chunks: the hits are those
// of a plain loop over the entries, in headword order, whatever the number
// of threads.
TEST_F(FindTest, HitsComeInHeadwordOrderOnAnyNumberOfThreads) {
  Lines lines;
  std::vector<uint64_t> expected;
  for (int k = 0; k < 20000; ++k) {
    char head[16];
    std::snprintf(head, sizeof head, "w%06d", k);
    const bool hit = k % 7 == 3 || k == 19999;
    lines.push_back(U16(head) + u"@" + (hit ? u"a <b>NEE</b>dle here" : u"hay and straw"));
    if (hit) expected.push_back(static_cast<uint64_t>(k));
  }
  Open(lines);
  for (unsigned threads : {1u, 2u, 4u, 9u}) {
    SCOPED_TRACE(threads);
    FindOptions options;
    options.threads = threads;
    CollectingSink sink = Find(u"needle", options);
    EXPECT_EQ(sink.Indexes(), expected);
    for (const FindHit& h : sink.hits) ASSERT_EQ(h.headword, ws_.GetHeadwordAt(h.index));
    EXPECT_EQ(last_.end, FindEnd::kDone);
    EXPECT_EQ(last_.hits, expected.size());
    EXPECT_EQ(sink.last_done, 20000u);
    EXPECT_EQ(sink.last_total, 20000u);
    EXPECT_GT(sink.progress_calls, 1);
  }
  // The limit: the first ones in that order.
  for (size_t limit : {size_t{1}, size_t{5}, size_t{400}}) {
    FindOptions options;
    options.limit = limit;
    options.threads = 4;
    CollectingSink sink = Find(u"needle", options);
    EXPECT_EQ(sink.Indexes(),
              std::vector<uint64_t>(expected.begin(), expected.begin() + static_cast<long>(limit)));
    EXPECT_EQ(last_.end, FindEnd::kLimit);
  }
}

TEST_F(FindTest, TheStopFlagEndsTheSearch) {
  Lines lines;
  for (int k = 0; k < 20000; ++k) lines.push_back(Numbered(u'w', 100000 + k) + u"@hay");
  lines[50] = u"w100050@needle";
  lines[19000] = u"w119000@needle";
  Open(lines);
  std::atomic<bool> stop{true};
  FindOptions options;
  options.stop = &stop;
  EXPECT_TRUE(Find(u"needle", options).hits.empty());
  EXPECT_EQ(last_.end, FindEnd::kStopped);
  // Set from the sink at the first hit, as Esc would be: nothing after it.
  stop = false;
  options.threads = 4;
  CollectingSink sink;
  sink.stop_after = 1;
  sink.stop = &stop;
  last_ = FindInEntries(ws_, u"needle", options, &sink);
  EXPECT_EQ(sink.Indexes(), std::vector<uint64_t>{50});
  EXPECT_EQ(last_.end, FindEnd::kStopped);
  EXPECT_LT(last_.searched, 20000u);
}

// Replaced and deleted lines stay in the entry file until a save; only the
// live entries are found, an edited one by its new text.
TEST_F(FindTest, UnsavedEditsAreFoundByTheirNewText) {
  Open(kSmall);
  bool exact = false;
  ws_.m_nCurrent = ws_.FindWord(u"cat", nullptr, &exact);
  ASSERT_TRUE(exact);
  uint64_t saved = 0;
  ASSERT_EQ(ws_.StoreEntry(true, u"cat", u"a domestic <i>tiger</i>", &saved),
            CWordString::StoreResult::kStored);
  ws_.m_nCurrent = ws_.FindWord(u"dog", nullptr, &exact);
  ASSERT_TRUE(exact);
  ASSERT_TRUE(ws_.DeleteCurrentEntry());
  ASSERT_TRUE(ws_.AddEntry(u"emu", u"a big bird, not a feline"));
  // The old texts are still in the file.
  const std::string dic = test::ReadFile(dir_.File("T.DIC"));
  ASSERT_NE(dic.find(test::Utf16Bytes(u"small feline")), std::string::npos);
  ASSERT_NE(dic.find(test::Utf16Bytes(u"Katze")), std::string::npos);

  EXPECT_EQ(Find(u"tiger").Headwords(), Words{u"cat"});
  EXPECT_EQ(Find(u"feline").Headwords(), Words{u"emu"});
  EXPECT_TRUE(Find(u"katze").hits.empty());
  const CollectingSink emu = Find(u"big bird");
  ASSERT_EQ(emu.hits.size(), 1u);
  EXPECT_EQ(ws_.GetHeadwordAt(emu.hits[0].index), u"emu");
}

// Read in place, through the offset index: the same hits. An offset index
// whose records do not stand at the starts of lines is refused.
TEST_F(FindTest, InPlaceReadsTheOffsetIndexAndRefusesADamagedOne) {
  Open(kSmall);
  CollectingSink full = Find(u"a");
  CWordString place(Env::Default(), dir_.path(), &cfg_);
  ASSERT_TRUE(place.OpenForReading());
  CollectingSink sink;
  ASSERT_TRUE(FindInEntries(place, u"a", {}, &sink).status.ok());
  ASSERT_FALSE(sink.hits.empty());
  EXPECT_EQ(sink.Indexes(), full.Indexes());
  EXPECT_EQ(sink.hits.back().snippet, full.hits.back().snippet);

  std::vector<uint64_t> records = test::ReadOffsets(dir_.File("T.DAT"));
  records[2] += 2;
  std::string bytes(records.size() * 8, '\0');
  std::memcpy(bytes.data(), records.data(), bytes.size());
  test::WriteFile(dir_.File("T.DAT"), bytes);
  CWordString damaged(Env::Default(), dir_.path(), &cfg_);
  ASSERT_TRUE(damaged.OpenForReading());
  CollectingSink none;
  const FindResult r = FindInEntries(damaged, u"a", {}, &none);
  EXPECT_TRUE(r.status.IsCorruption()) << r.status.ToString();
  EXPECT_TRUE(none.hits.empty());
}

TEST_F(FindTest, NoWordBaseOpen) {
  CollectingSink sink;
  EXPECT_TRUE(FindInEntries(ws_, u"a", {}, &sink).status.IsNotFound());
}

// --- lexara-cli grep ---------------------------------------------------------

int Cli(const ScratchDir& dir, const std::vector<std::string>& args, std::string* out) {
  const test::CliResult r = test::RunCli(dir, args);
  *out = r.out;
  return r.status;
}

// The folder's files, name and bytes, to tell that a command wrote nothing.
std::vector<std::pair<std::string, std::string>> Snapshot(const ScratchDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files.emplace_back(e.path().filename(), test::ReadFile(e.path()));
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(FindTest, CliPrintsJsonLinesInHeadwordOrderAndWritesNothing) {
  Open(kSmall);
  ASSERT_TRUE(WriteConfig(Env::Default(), dir_.path(), cfg_));
  const auto before = Snapshot(dir_);
  std::string out;
  ASSERT_EQ(Cli(dir_, {"grep", "STRASSE"}, &out), 0);
  auto lines = JsonLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            (nlohmann::json{
                {"index", 3}, {"headword", "haus"}, {"snippet", "das Haus, die <b>Straße</b>"}}));
  EXPECT_EQ(lines[1]["headword"], "strasse");
  EXPECT_EQ(lines[1]["index"], 5);
  // The words of the phrase, and the limit.
  ASSERT_EQ(Cli(dir_, {"grep", "hund", "&", "katze"}, &out), 0);
  EXPECT_EQ(JsonLines(out).size(), 1u);
  ASSERT_EQ(Cli(dir_, {"grep", "a", "--limit", "2"}, &out), 0);
  lines = JsonLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["headword"], "a");
  EXPECT_EQ(lines[1]["headword"], "cat");
  EXPECT_EQ(Cli(dir_, {"grep"}, &out), 2);
  EXPECT_EQ(Cli(dir_, {"grep", "a", "--limit", "x"}, &out), 2);
  EXPECT_EQ(Snapshot(dir_), before);

  // A damaged offset index read in place: the dictionary is read in full
  // instead, still writing nothing.
  std::vector<uint64_t> records = test::ReadOffsets(dir_.File("T.DAT"));
  records[2] += 2;
  std::string bytes(records.size() * 8, '\0');
  std::memcpy(bytes.data(), records.data(), bytes.size());
  test::WriteFile(dir_.File("T.DAT"), bytes);
  const auto damaged = Snapshot(dir_);
  ASSERT_EQ(Cli(dir_, {"grep", "straße"}, &out), 0);
  lines = JsonLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["headword"], "haus");
  EXPECT_EQ(Snapshot(dir_), damaged);
}

}  // namespace
}  // namespace lexara
