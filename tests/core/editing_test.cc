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
      if (!taken) EXPECT_EQ(at, place(w + u"@t" + Utf8ToUtf16(std::to_string(step))));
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
      {"one entry takes nothing", {u"only@one"}, {u"dog@d"}, {1, 0}, {}},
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
  EXPECT_EQ(ws_.GetEntryTextAt(0), u"one");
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
  Open({u"a@a", u"z@z"});
  Lines text(250, u"");
  text[0] = std::u16string(41, u'q') + u"@x";  // line 0: no step
  text[100] = u"b@b";
  progress_ = {};
  UpdateFromLines(ws_, text, &progress_);
  EXPECT_EQ(progress_.steps, 2);  // lines 100 and 200
  EXPECT_EQ(progress_.calls, (std::vector<std::string>{"Begin", "SetRange 0 2", "SetStep 1",
                                                       "SetStatusText Update", "End"}));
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

}  // namespace
}  // namespace lexara
