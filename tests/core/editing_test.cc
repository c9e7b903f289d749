#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/text.h"
#include "test_util.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::Utf16Lines;
using test::WriteFile;
using Lines = std::vector<std::u16string>;

class EditingTest : public ::testing::Test {
 protected:
  EditingTest() : cfg_(test::OneDictConfig(u"T")), ws_(Env::Default(), dir_.path(), &cfg_) {
    ws_.SetProgress(&progress_);
    ws_.SetPrompts(&prompts_);
  }

  void Open(const Lines& lines, const std::u16string& ending = u"\r\n") {
    WriteFile(dir_.File("T.DIC"), Utf16Lines(lines, ending));
    ASSERT_TRUE(ws_.OpenWordBase());
  }
  // The entry lines the working index points at, in its order, without CR.
  Lines Indexed() {
    Lines out;
    for (uint64_t i = 0; i < ws_.GetWordCount(); ++i) out.push_back(TrimEnd(ws_.ReadEntryLine(i)));
    return out;
  }
  std::string Dic() { return ReadFile(dir_.File("T.DIC")); }
  std::string WorkingIndex() { return ReadFile(ws_.WorkingIndexPath()); }

  ScratchDir dir_;
  AppConfig cfg_;
  CWordString ws_;
  test::RecordingProgress progress_;
  test::RecordingPrompts prompts_;
};

TEST_F(EditingTest, AddEntryPlacesTheOffsetAtItsSortedPlace) {
  Open({u"a@a", u"bat@b", u"dog@d", u"z@z"});
  const size_t before = Dic().size();
  ASSERT_TRUE(ws_.AddEntry(u"cat", u"feline"));
  EXPECT_EQ(Indexed(), (Lines{u"a@a", u"bat@b", u"cat@feline", u"dog@d", u"z@z"}));
  EXPECT_EQ(Dic().substr(before), test::Utf16Bytes(u"cat@feline\r\n"));
  ASSERT_TRUE(ws_.AddEntry(u"zoo", u"zoo"));
  EXPECT_EQ(Indexed().back(), u"zoo@zoo");
  // Behind every entry with an equal headword.
  ASSERT_TRUE(ws_.AddEntry(u"cat", u"second"));
  EXPECT_EQ(Indexed()[3], u"cat@second");
}

TEST_F(EditingTest, StoreEntryInAddAndEditMode) {
  Open({u"a@a", u"apple@fruit", u"cat@a", u"dog@d", u"mouse@m", u"z@z"});
  uint64_t saved = 0;
  using R = CWordString::StoreResult;
  EXPECT_EQ(ws_.StoreEntry(false, u"12 -- !", u"x", &saved), R::kEmptyKey);
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(ws_.StoreEntry(false, u"Apple", u"x", &saved), R::kExists);
  EXPECT_EQ(prompts_.messages, Lines{u"\"apple\"\nThis word already exist!"});
  EXPECT_FALSE(ws_.m_bModified);

  // Edit mode refuses the headword of another entry: renamed onto it, the
  // edited text would stand beside that entry and a save would keep one.
  ws_.m_nCurrent = 4;  // mouse
  const std::string unchanged = Dic();
  EXPECT_EQ(ws_.StoreEntry(true, u"Cat", u"c", &saved), R::kExists);
  EXPECT_EQ(prompts_.messages.back(), u"\"cat\"\nThis word already exist!");
  EXPECT_EQ(Dic(), unchanged);
  EXPECT_FALSE(ws_.m_bModified);
  // Its own headword is no other entry's.
  ASSERT_EQ(ws_.StoreEntry(true, u"mouse", u"rodent", &saved), R::kStored);
  EXPECT_EQ(saved, 4u);
  EXPECT_TRUE(ws_.m_bModified);
  // A line break the editor left in the text stays a word break.
  ASSERT_EQ(ws_.StoreEntry(false, u"ice-cream 2", u"cold\nsweet\r", &saved), R::kStored);
  EXPECT_EQ(Indexed()[saved], u"icecream@cold sweet");
  ASSERT_EQ(ws_.StoreEntry(false, u"zzz", u"last", &saved), R::kStored);
  EXPECT_EQ(saved, ws_.GetWordCount() - 1);

  // Edit with the headword unchanged: the entry keeps its index, the old
  // line stays in the file until the save.
  const Lines before = Indexed();
  const size_t size = Dic().size();
  ws_.m_nCurrent = 3;  // dog
  ASSERT_EQ(before[3], u"dog@d");
  ASSERT_EQ(ws_.StoreEntry(true, u"Dog", u"canine", &saved), R::kStored);
  EXPECT_EQ(saved, 3u);
  Lines expected = before;
  expected[3] = u"dog@canine";
  EXPECT_EQ(Indexed(), expected);
  EXPECT_EQ(Dic().size(), size + test::Utf16Bytes(u"dog@canine\r\n").size());
  // Edit to another headword moves the entry.
  ws_.m_nCurrent = 2;  // cat@a
  ASSERT_EQ(ws_.StoreEntry(true, u"pear", u"fruit", &saved), R::kStored);
  EXPECT_EQ(Indexed()[saved], u"pear@fruit");
  EXPECT_EQ(Indexed()[2], u"dog@canine");
  // In a dictionary of two, the other entry's headword is refused too.
  Open({u"a@a", u"b@b"});
  ws_.m_nCurrent = 0;
  EXPECT_EQ(ws_.StoreEntry(true, u"b", u"x", &saved), R::kExists);
  EXPECT_EQ(ws_.StoreEntry(true, u"c", u"x", &saved), R::kStored);
}

TEST_F(EditingTest, DeleteMovesTheCurrentEntryBackAtTheEnd) {
  Open({u"a@a", u"b@b", u"c@c", u"z@z"});
  ws_.m_nCurrent = 1;
  ASSERT_TRUE(ws_.DeleteCurrentEntry());
  EXPECT_EQ(ws_.m_nCurrent, 1u);
  EXPECT_EQ(Indexed(), (Lines{u"a@a", u"c@c", u"z@z"}));
  ws_.m_nCurrent = 2;
  ASSERT_TRUE(ws_.DeleteCurrentEntry());
  EXPECT_EQ(ws_.m_nCurrent, 1u);
  EXPECT_TRUE(ws_.m_bModified);
}

TEST_F(EditingTest, RandomEditsKeepTheIndexInOrderAndSaveAsTheyShow) {
  // A model of the entries in headword order (equal headwords in the order
  // they came), held against the working index after every add, edit
  // (which may move the entry either way, or keep its place) and delete.
  std::mt19937 rng(7);
  Lines model = {u"a@a", u"m@m", u"z@z"};
  Open(model);
  auto word = [&] {
    std::u16string w;
    for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k)
      w.push_back(static_cast<char16_t>(u'a' + std::uniform_int_distribution<int>(0, 5)(rng)));
    return w;
  };
  auto place = [&](const std::u16string& line) {
    const auto it = model.insert(std::upper_bound(model.begin(), model.end(), line), line);
    return static_cast<size_t>(it - model.begin());
  };
  for (int step = 0; step < 300; ++step) {
    const int what = std::uniform_int_distribution<int>(0, 2)(rng);
    uint64_t at = 0;
    if (what == 0) {
      const std::u16string w = word();
      const bool taken = std::any_of(model.begin(), model.end(), [&](const std::u16string& l) {
        return l.substr(0, l.find(u'@')) == w;
      });
      const auto result = ws_.StoreEntry(false, w, u"t" + Utf8ToUtf16(std::to_string(step)), &at);
      ASSERT_EQ(result,
                taken ? CWordString::StoreResult::kExists : CWordString::StoreResult::kStored);
      if (!taken) {
        EXPECT_EQ(at, place(w + u"@t" + Utf8ToUtf16(std::to_string(step))));
      }
    } else if (what == 1) {
      ws_.m_nCurrent = std::uniform_int_distribution<uint64_t>(0, model.size() - 1)(rng);
      const std::u16string old = model[ws_.m_nCurrent];
      // Half of the edits keep the headword, half rename the entry.
      const std::u16string w =
          std::uniform_int_distribution<int>(0, 1)(rng) ? old.substr(0, old.find(u'@')) : word();
      model.erase(model.begin() + static_cast<ptrdiff_t>(ws_.m_nCurrent));
      const bool taken = std::any_of(model.begin(), model.end(), [&](const std::u16string& l) {
        return l.substr(0, l.find(u'@')) == w;
      });
      const auto result = ws_.StoreEntry(true, w, u"e" + Utf8ToUtf16(std::to_string(step)), &at);
      if (taken && w != old.substr(0, old.find(u'@'))) {
        ASSERT_EQ(result, CWordString::StoreResult::kExists);
        place(old);
      } else {
        ASSERT_EQ(result, CWordString::StoreResult::kStored);
        EXPECT_EQ(at, place(w + u"@e" + Utf8ToUtf16(std::to_string(step))));
      }
    } else if (model.size() > 3) {
      ws_.m_nCurrent = std::uniform_int_distribution<uint64_t>(0, model.size() - 1)(rng);
      model.erase(model.begin() + static_cast<ptrdiff_t>(ws_.m_nCurrent));
      ASSERT_TRUE(ws_.DeleteCurrentEntry());
    }
    ASSERT_EQ(Indexed(), model) << "step " << step;
  }
  ASSERT_TRUE(ws_.SaveChanges());
  EXPECT_EQ(Dic(), Utf16Lines(model, u"\r\n"));
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_EQ(Indexed(), model);
}

TEST_F(EditingTest, SaveWritesEveryIndexedLineInHeadwordOrder) {
  Open({u"a@a", u"b@b", u"c@c", u"d@d"}, u"\n");
  EXPECT_FALSE(ws_.SaveWordBase());  // nothing changed: nothing done
  // Working index a, c, b, d, cat, cat, an empty headword, lines with
  // several trailing CRs and one of nothing but CRs: no line is dropped for
  // its place, its empty headword or its twin, and none is written empty
  // (an empty line would end the dictionary).
  uint64_t o1, o2, o3, o4, o5;
  ASSERT_TRUE(ws_.AppendEntryLine(u"cat@first\r\r", &o1));
  ASSERT_TRUE(ws_.AppendEntryLine(u"cat@second", &o2));
  ASSERT_TRUE(ws_.AppendEntryLine(u"@no headword", &o3));
  ASSERT_TRUE(ws_.AppendEntryLine(u"e@e\r\r\r", &o4));
  ASSERT_TRUE(ws_.AppendEntryLine(u"\r\r", &o5));
  ASSERT_TRUE(ws_.StoreWorkingIndex({0, 16, 8, 24, o1, o2, o3, o4, o5}));
  ws_.m_bModified = true;
  progress_ = {};
  ASSERT_TRUE(ws_.SaveChanges());
  EXPECT_FALSE(ws_.m_bModified);
  const Lines saved = {u"@no headword", u"\r",         u"a@a", u"b@b", u"c@c",
                       u"cat@first",    u"cat@second", u"d@d", u"e@e"};
  EXPECT_EQ(Dic(), Utf16Lines(saved, u"\r\n"));
  EXPECT_EQ(ws_.m_nSavedDicLength, Dic().size());
  std::vector<uint64_t> records = {0};
  for (const auto& l : saved) records.push_back(records.back() + (l.size() + 2) * 2);
  EXPECT_EQ(test::ReadOffsets(dir_.File("T.DAT")), records);
  Lines trimmed;
  for (const auto& l : saved) trimmed.push_back(TrimEnd(l));
  EXPECT_EQ(Indexed(), trimmed);
  EXPECT_FALSE(Env::Default()->Exists(ws_.SaveFilePath()));
  EXPECT_FALSE(Env::Default()->Exists(ws_.ScratchIndexPath()));
  const std::vector<std::string> expected_calls = {"Begin", "SetRange 0 0", "SetStep 1",
                                                   "SetStatusText Save Main Word Basa"};
  EXPECT_EQ(std::vector<std::string>(progress_.calls.begin(), progress_.calls.begin() + 4),
            expected_calls);
}

TEST_F(EditingTest, DiscardRestoresTheLastSavedState) {
  Open({u"a@a", u"m@m", u"z@z"});
  const std::string dic = Dic(), index = WorkingIndex();
  ASSERT_TRUE(ws_.AddEntry(u"b", u"b"));
  ASSERT_TRUE(ws_.AddEntry(u"c", u"c"));
  ws_.m_bModified = true;
  ASSERT_TRUE(ws_.DiscardChanges(true));
  EXPECT_FALSE(ws_.m_bModified);
  EXPECT_EQ(Dic(), dic);
  EXPECT_EQ(WorkingIndex(), index);
}

TEST_F(EditingTest, UnsavedLinesSurviveAKill) {
  Open({u"a@a", u"cat@feline", u"dog@canine", u"z@z"});
  uint64_t saved;
  ASSERT_EQ(ws_.StoreEntry(false, u"bat", u"flying", &saved), CWordString::StoreResult::kStored);
  ws_.m_nCurrent = 2;  // cat
  ASSERT_EQ(ws_.StoreEntry(true, u"cat", u"kitten", &saved), CWordString::StoreResult::kStored);
  ASSERT_EQ(ws_.StoreEntry(false, u"zoo", u"animals", &saved), CWordString::StoreResult::kStored);
  // The process ends here without a save. The next start finds the lines.
  AppConfig cfg = test::OneDictConfig(u"T");
  CWordString next(Env::Default(), dir_.path(), &cfg);
  ASSERT_TRUE(next.OpenWordBase());
  Lines got;
  for (uint64_t i = 0; i < next.GetWordCount(); ++i) got.push_back(TrimEnd(next.ReadEntryLine(i)));
  EXPECT_EQ(got,
            (Lines{u"a@a", u"bat@flying", u"cat@kitten", u"dog@canine", u"z@z", u"zoo@animals"}));
  // ... and the recovered dictionary was saved at once.
  EXPECT_FALSE(next.m_bModified);
  EXPECT_EQ(Dic(), Utf16Lines(got, u"\r\n"));
}

// --- the update ----------------------------------------------------------------

TEST_F(EditingTest, UpdateCountsAndMessage) {
  struct Case {
    const char* name;
    Lines dict, text;
    UpdateCounts counts;
    Lines added;  // headwords now present
  };
  const std::u16string long_head = std::u16string(41, u'q');
  const Case cases[] = {
      {"empty text", {u"a@a", u"z@z"}, {u""}, {0, 0}, {}},
      {"present, new, empty",
       {u"a@a", u"cat@c", u"z@z"},
       {u"cat@x", u"dog@d", u""},
       {2, 1},
       {u"dog"}},
      {"41 units of headword",
       {u"a@a", u"z@z"},
       {long_head + u"@x",
        u"ab 1 2 3 4 5 6 7 8 9 0 "
        u"1 2 3 4 5 6 7 8 9 0 1 2@y"},
       {2, 0},
       {}},
      {"the same new headword twice", {u"a@a", u"z@z"}, {u"dog@one", u"dog@two"}, {2, 1}, {u"dog"}},
      {"no separator, no letters", {u"a@a", u"z@z"}, {u"nothing here", u"12-3@x"}, {2, 0}, {}},
      {"folded headword", {u"a@a", u"z@z"}, {u"Big Cat@entry"}, {1, 1}, {u"bigcat"}},
      {"one entry takes a new word", {u"only@one"}, {u"dog@d", u"only@x"}, {2, 1}, {u"dog"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.dict);
    const std::string before = Dic();
    prompts_.messages.clear();
    UpdateCounts got = RunUpdate(ws_, c.text, &progress_, &prompts_);
    EXPECT_EQ(got, c.counts);
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_EQ(prompts_.messages.back(), UpdateMessage(c.counts));
    for (const auto& h : c.added) EXPECT_TRUE(ws_.WordExists(h)) << Utf16ToUtf8(h);
    if (c.counts.added == 0) {
      EXPECT_EQ(Dic(), before);
    }
    EXPECT_FALSE(ws_.m_bModified);
  }
  EXPECT_EQ(UpdateMessage({2, 1}), u"2 -\t Total\n1 -\t new words");
  EXPECT_EQ(ws_.GetEntryTextAt(1), u"one");  // the lone entry kept its text
}

TEST_F(EditingTest, UpdateCutsLinesAt999Units) {
  Open({u"a@a", u"z@z"});
  std::u16string line = u"long@" + std::u16string(1200, u'x');
  UpdateCounts got = UpdateFromLines(ws_, {line}, &progress_);
  EXPECT_EQ(got, (UpdateCounts{1, 1}));
  bool exact = false;
  std::u16string entry;
  ws_.FindWord(u"long", &entry, &exact);
  EXPECT_TRUE(exact);
  EXPECT_EQ(entry.size(), 999u - 5u);
}

TEST_F(EditingTest, UpdateProgressSkipsTheStepOfALongHeadword) {
  // Both ways: the merge, and the search per line over keys out of order.
  const struct {
    Lines dict;
    UpdateWay way;
  } dicts[] = {{{u"a@a", u"z@z"}, UpdateWay::kMerge}, {{u"B@b", u"a@a"}, UpdateWay::kSearch}};
  for (const auto& d : dicts) {
    Open(d.dict);
    Lines text(250, u"");
    text[0] = std::u16string(41, u'q') + u"@x";  // line 0: no step
    text[100] = u"c@c";
    progress_ = {};
    UpdateWay way = d.way == UpdateWay::kMerge ? UpdateWay::kSearch : UpdateWay::kMerge;
    UpdateFromLines(ws_, text, &progress_, &way);
    EXPECT_EQ(way, d.way);
    EXPECT_EQ(progress_.steps, 2);  // lines 100 and 200
    EXPECT_EQ(progress_.calls, (std::vector<std::string>{"Begin", "SetRange 0 2", "SetStep 1",
                                                         "SetStatusText Update", "End"}));
  }
}

TEST(UpdateText, SplitsAtEveryLineBreak) {
  EXPECT_EQ(SplitUpdateText(u""), Lines{u""});
  EXPECT_EQ(SplitUpdateText(u"a\r\nb\nc\rd"), (Lines{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(SplitUpdateText(u"a\n\nb\n"), (Lines{u"a", u"", u"b", u""}));
}

// The update must end exactly where adding the lines one by one ends: the
// same entry file, the same working index, the same counts.
UpdateCounts OneByOne(CWordString& ws, const Lines& lines) {
  UpdateCounts counts;
  for (std::u16string line : lines) {
    if (line.size() > 999) line.resize(999);
    if (line.empty()) continue;
    ++counts.total;
    std::u16string_view head = HeadwordOf(line);
    if (head.size() > 40) continue;
    const std::u16string key = ws.MapCase(KeepLetters(head));
    std::u16string text;
    for (char16_t c : GetEntryText(line))
      if (c != u'\n') text.push_back(c);
    if (key.empty() || ws.WordExists(key)) continue;
    EXPECT_TRUE(ws.AddEntry(key, text));
    ++counts.added;
    ws.m_bModified = true;
  }
  return counts;
}

std::u16string RandomWord(std::mt19937& rng, const std::u16string& alphabet, int max_len) {
  std::u16string w;
  int n = std::uniform_int_distribution<int>(0, max_len)(rng);
  for (int i = 0; i < n; ++i)
    w.push_back(alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)]);
  return w;
}

TEST(UpdateEquivalence, MatchesAddingLineByLine) {
  std::mt19937 rng(20261218);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A dictionary of 0..12 entries: sorted raw headwords (some not in key
    // form), and some entries whose headword is there twice.
    std::vector<std::u16string> heads;
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < n; ++i) heads.push_back(RandomWord(rng, u"abcB", 3));
    std::sort(heads.begin(), heads.end());
    heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
    heads.erase(std::remove(heads.begin(), heads.end(), u""), heads.end());
    Lines dict;
    for (const auto& h : heads) dict.push_back(h + u"@" + h + u" entry");
    const int dups = heads.empty() ? 0 : std::uniform_int_distribution<int>(0, 2)(rng);

    Lines text;
    const int l = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int i = 0; i < l; ++i) {
      int kind = std::uniform_int_distribution<int>(0, 9)(rng);
      std::u16string head = RandomWord(rng, u"abcAB- 1", 4);
      if (kind == 0)
        text.push_back(u"");
      else if (kind == 1)
        text.push_back(head);  // no separator
      else if (kind == 2)
        text.push_back(std::u16string(41, u'a') + u"@x");
      else
        text.push_back(head + u"@" + RandomWord(rng, u"xy z", 5));
    }

    ScratchDir a, b;
    AppConfig cfg_a = test::OneDictConfig(u"T"), cfg_b = test::OneDictConfig(u"T");
    CWordString wa(Env::Default(), a.path(), &cfg_a), wb(Env::Default(), b.path(), &cfg_b);
    for (auto* p : {&a, &b}) WriteFile(p->File("T.DIC"), Utf16Lines(dict, u"\r\n"));
    ASSERT_TRUE(wa.OpenWordBase());
    ASSERT_TRUE(wb.OpenWordBase());
    for (int d = 0; d < dups; ++d) {
      // Equal headwords next to each other, as the word editor can leave them.
      uint64_t at = std::uniform_int_distribution<uint64_t>(0, wa.GetWordCount() - 1)(rng);
      std::u16string line = wa.GetHeadwordAt(at) + u"@dup";
      for (CWordString* w : {&wa, &wb}) {
        uint64_t off;
        ASSERT_TRUE(w->AppendEntryLine(line, &off));
        ASSERT_TRUE(w->InsertOffset(at + 1, off));
      }
    }

    UpdateCounts fast = UpdateFromLines(wa, text, NullProgress());
    UpdateCounts slow = OneByOne(wb, text);
    EXPECT_EQ(fast, slow);
    EXPECT_EQ(ReadFile(a.File("T.DIC")), ReadFile(b.File("T.DIC")));
    ASSERT_EQ(wa.working_index(), wb.working_index());
    EXPECT_EQ(wa.m_bModified, wb.m_bModified);
    wa.m_bModified = wb.m_bModified = true;
    ASSERT_TRUE(wa.SaveChanges());
    ASSERT_TRUE(wb.SaveChanges());
    EXPECT_EQ(ReadFile(a.File("T.DIC")), ReadFile(b.File("T.DIC")));
  }
}

// --- the merge and its corners ---------------------------------------------------

struct UpdateCase {
  const char* name;
  Lines dict;  // in headword order, each ended by CR LF
  Lines text;
  UpdateCounts counts;  // what to expect
  UpdateWay way;
  std::u16string upcase = kDefaultUpCase, locase = kDefaultLoCase;
  bool open_end = false;  // the last line of the dictionary without its break
  // The working index as these lines of dict, when not in headword order (as
  // edits over keys out of order can leave it).
  std::vector<size_t> order = {};
};

// The update and the lines added one by one, each on its own copy of the
// dictionary: the same counts, entry file, working index and flag, and the
// same files after the save. *counts and *way: what the update returned.
void ExpectLikeOneByOne(const UpdateCase& c, UpdateCounts* counts, UpdateWay* way) {
  std::string bytes = Utf16Lines(c.dict, u"\r\n");
  if (c.open_end && !bytes.empty()) bytes.resize(bytes.size() - 4);
  ScratchDir a, b;
  AppConfig cfg_a = test::OneDictConfig(u"T"), cfg_b = test::OneDictConfig(u"T");
  for (AppConfig* cfg : {&cfg_a, &cfg_b}) {
    cfg->CurrentDict().m_strUpCase = c.upcase;
    cfg->CurrentDict().m_strLoCase = c.locase;
  }
  CWordString wa(Env::Default(), a.path(), &cfg_a), wb(Env::Default(), b.path(), &cfg_b);
  for (auto* p : {&a, &b}) WriteFile(p->File("T.DIC"), bytes);
  ASSERT_TRUE(wa.OpenWordBase());
  ASSERT_TRUE(wb.OpenWordBase());
  if (!c.order.empty()) {
    std::vector<uint64_t> offsets;
    for (size_t k : c.order) offsets.push_back(wa.working_index()[k]);
    ASSERT_TRUE(wa.StoreWorkingIndex(offsets));
    ASSERT_TRUE(wb.StoreWorkingIndex(offsets));
  }
  *counts = UpdateFromLines(wa, c.text, NullProgress(), way);
  EXPECT_EQ(*counts, OneByOne(wb, c.text));
  EXPECT_EQ(ReadFile(a.File("T.DIC")), ReadFile(b.File("T.DIC")));
  EXPECT_EQ(wa.working_index(), wb.working_index());
  EXPECT_EQ(wa.m_bModified, wb.m_bModified);
  wa.m_bModified = wb.m_bModified = true;
  ASSERT_TRUE(wa.SaveChanges());
  ASSERT_TRUE(wb.SaveChanges());
  EXPECT_EQ(ReadFile(a.File("T.DIC")), ReadFile(b.File("T.DIC")));
  EXPECT_EQ(wa.working_index(), wb.working_index());
}

TEST(UpdateEquivalence, CornersOfTheMerge) {
  using W = UpdateWay;
  const std::u16string h40 = std::u16string(40, u'h'), h41 = std::u16string(41, u'h');
  const UpdateCase cases[] = {
      // The search over no entry puts the first key in; over one entry it
      // finds that entry's key alone.
      {"empty dictionary", {}, {u"12@x", u"dog@d", u"cat@c", u"dog@again"}, {4, 2}, W::kSearch},
      {"one entry", {u"only@one"}, {u"dog@d", u"a@a", u"only@x", u"zz@z"}, {4, 3}, W::kSearch},
      {"two entries",
       {u"b@b", u"d@d"},
       {u"e@1", u"a@2", u"c@3", u"c@4", u"bb@5", u"d@6"},
       {6, 4},
       W::kMerge},
      {"the same key again, in any case",
       {u"a@a", u"z@z"},
       {u"Dog@1", u"dog@2", u"DOG@3", u"d-o-g@4"},
       {4, 1},
       W::kMerge},
      {"keys equal through the case strings",
       {u"a@a", u"z@z"},
       {u"\u00c4pfel@1", u"\u00e4pfel@2", u"\u00d6l@3", u"\u00f6l@4"},
       {4, 2},
       W::kMerge,
       u"\u00c4\u00d6",
       u"\u00e4\u00f6"},
      {"empty keys and no separator",
       {u"a@a", u"z@z"},
       {u"", u"123@x", u"@x", u"- -@y", u"just text", u"m@m"},
       {5, 1},
       W::kMerge},
      {"40 units of headword taken, 41 skipped",
       {u"a@a", u"z@z"},
       {h41 + u"@x", h40 + u"@y", u"q@" + std::u16string(1200, u'x')},
       {3, 2},
       W::kMerge},
      {"equal headwords stand together",
       {u"b@1", u"b@2", u"d@3", u"d@4"},
       {u"c@x", u"b@y", u"a@z", u"e@w", u"dd@v"},
       {5, 4},
       W::kMerge},
      {"capitals in the dictionary, new keys behind them",
       {u"Apple@1", u"Banana@2", u"cherry@3"},
       {u"apple@x", u"APPLE@y", u"dog@d", u"Dates@e", u"BANANA@f"},
       {5, 2},
       W::kMerge},
      // "avocado" goes behind "Banana" (a capital comes first), beside keys
      // it is greater than: from then on the keys are out of order, and the
      // search misses keys that are there.
      {"capitals in the dictionary, a new key among them",
       {u"Apple@1", u"Banana@2", u"cherry@3"},
       {u"avocado@x", u"ant@y", u"banana@z", u"apple@w"},
       {4, 4},
       W::kSearch},
      {"non-letters in a headword", {u"a-b@1", u"ac@2"}, {u"ab@x", u"aa@y"}, {2, 1}, W::kSearch},
      {"non-letters in a headword, keys beyond it",
       {u"a-b@1", u"ac@2"},
       {u"ab@x", u"ad@y", u"a@z"},
       {3, 2},
       W::kMerge},
      {"search keys out of order", {u"B@1", u"a@2"}, {u"c@x", u"b@y", u"aa@z"}, {3, 3}, W::kSearch},
      // The bisection passes "Bba" and misses its key.
      {"search keys out of order, a key there",
       {u"BAa@1", u"Bba@2", u"a@3", u"b@4", u"ba@5"},
       {u"bba@x"},
       {1, 1},
       W::kSearch},
      // "a~" comes after "ab" but its key "a" before: the scan stops there.
      {"a headword greater than the new key before its place",
       {u"a~@1", u"b@2"},
       {u"ab@x"},
       {1, 1},
       W::kSearch},
      {"a headword greater than the new key two before the end",
       {u"a@1", u"a~@2"},
       {u"ab@x"},
       {1, 1},
       W::kSearch,
       kDefaultUpCase,
       kDefaultLoCase,
       false,
       {1, 0}},
      {"a dictionary line without separator",
       {u"loose text", u"b@1", u"d@2"},
       {u"a@x", u"c@y", u"e@z"},
       {3, 3},
       W::kMerge},
      {"the other separator",
       {u"b\u0001one", u"d@two"},
       {u"c\u0001three", u"b@x", u"e@y"},
       {3, 2},
       W::kMerge},
      {"letters beyond the BMP and a lone surrogate",
       {u"a@1", u"z@2", u"\U0001D400b@3"},
       {u"\U0001D400c@x", u"\xD835q@y", u"\U0001D400b@z", u"\U0001D400@w"},
       {4, 3},
       W::kMerge},
      {"no final line break",
       {u"a@a", u"m@m"},
       {u"z@z", u"b@b"},
       {2, 2},
       W::kMerge,
       kDefaultUpCase,
       kDefaultLoCase,
       true},
      // Case strings that map onto another capital, onto a non-letter or onto
      // the separator: the key is not its own search key.
      {"case strings in a chain",
       {u"a@a", u"z@z"},
       {u"A@1", u"B@2", u"b@3", u"c@4"},
       {4, 3},
       W::kSearch,
       u"AB",
       u"BC"},
      {"a capital mapped onto a non-letter",
       {u"a@a", u"z@z"},
       {u"aXb@1", u"a-b@2", u"ab@3"},
       {3, 1},
       W::kSearch,
       u"X",
       u"-"},
      {"a capital mapped onto the separator",
       {u"a@a", u"z@z"},
       {u"mQn@1", u"m@2", u"mn@3"},
       {3, 2},
       W::kSearch,
       u"Q",
       u"@"},
      {"no case strings",
       {u"B@1", u"a@2", u"b@3"},
       {u"A@x", u"B@y", u"c@z", u"C@w"},
       {4, 3},
       W::kMerge,
       u"",
       u""},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateCounts counts;
    UpdateWay way = c.way == W::kMerge ? W::kSearch : W::kMerge;
    ExpectLikeOneByOne(c, &counts, &way);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(way, c.way);
  }
}

TEST(UpdateEquivalence, MergesRandomTextsIntoDictionariesOfKeys) {
  // Headwords that are their own keys, as the program writes them, with some
  // of them twice: every text goes by the merge, over two entries or more.
  std::mt19937 rng(5150);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::u16string> heads;
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < n; ++i) heads.push_back(RandomWord(rng, u"abc", 3));
    std::sort(heads.begin(), heads.end());
    heads.erase(std::remove(heads.begin(), heads.end(), u""), heads.end());
    UpdateCase c{"random", {}, {}, {}, UpdateWay::kMerge};
    for (const auto& h : heads) c.dict.push_back(h + u"@" + h + u" entry");
    const int l = std::uniform_int_distribution<int>(0, 30)(rng);
    int32_t non_empty = 0;
    for (int i = 0; i < l; ++i) {
      std::u16string line = RandomWord(rng, u"abcAB- 1", 4);
      if (std::uniform_int_distribution<int>(0, 5)(rng) != 0)
        line += u"@" + RandomWord(rng, u"xy z", 5);
      if (!line.empty()) ++non_empty;
      c.text.push_back(line);
    }
    UpdateCounts counts;
    UpdateWay way = UpdateWay::kSearch;
    ExpectLikeOneByOne(c, &counts, &way);
    EXPECT_EQ(counts.total, non_empty);
    EXPECT_EQ(way, c.dict.size() >= 2 ? UpdateWay::kMerge : UpdateWay::kSearch);
  }
}

}  // namespace
}  // namespace lexara
