#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "test_util.h"
#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ReadOffsets;
using test::ScratchDir;
using test::Utf16Lines;
using test::WriteFile;

// --- entry lines -----------------------------------------------------------

struct LineCase {
  std::u16string line, headword, entry;
};

TEST(EntryLine, SplitsHeadwordAndText) {
  const LineCase cases[] = {
      {u"cat@feline", u"cat", u"feline"},
      {u"@entry", u"", u"entry"},
      {u"word", u"", u"word"},
      {u"one@two@three", u"one", u"two@three"},
      {u"x\u0001y@z", u"x\u0001y", u"z"},
      {u"x\u0001y", u"x", u"y"},
      {u"cat@  feline  \r", u"cat", u"feline"},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetHeadword(c.line), c.headword) << Utf16ToUtf8(c.line);
    EXPECT_EQ(GetEntryText(c.line), c.entry) << Utf16ToUtf8(c.line);
  }
}

TEST(EntryLine, HeadwordOrderIsByCodeUnit) {
  EXPECT_LT(CompareHeadwords(u"abc", u"abcd"), 0);
  EXPECT_LT(CompareHeadwords(u"abcd", u"abd"), 0);
  EXPECT_LT(CompareHeadwords(u"Zebra", u"apple"), 0);
  EXPECT_LT(CompareHeadwords(u"", u"a"), 0);
  EXPECT_LT(CompareHeadwords(u"z", u"\u0430"), 0);       // Cyrillic after Latin
  EXPECT_LT(CompareHeadwords(u"\u7FFF", u"\uFF21"), 0);  // unsigned, not signed
  EXPECT_EQ(CompareHeadwords(u"cat", u"cat"), 0);
}

// --- a word base in a scratch folder ---------------------------------------

class WordBaseTest : public ::testing::Test {
 protected:
  WordBaseTest() : cfg_(test::OneDictConfig(u"T")), ws_(Env::Default(), dir_.path(), &cfg_) {
    ws_.SetProgress(&progress_);
    ws_.SetPrompts(&prompts_);
  }

  void WriteDic(const std::vector<std::u16string>& lines, const std::u16string& ending = u"\r\n") {
    WriteFile(dir_.File("T.DIC"), Utf16Lines(lines, ending));
  }
  // Opens lines as a dictionary.
  void Open(const std::vector<std::u16string>& lines) {
    WriteDic(lines);
    ASSERT_TRUE(ws_.OpenWordBase());
  }
  std::vector<std::u16string> Headwords() {
    std::vector<std::u16string> words;
    ws_.ReadHeadwords(&words, 0, ws_.GetWordCount());
    return words;
  }

  ScratchDir dir_;
  AppConfig cfg_;
  CWordString ws_;
  test::RecordingProgress progress_;
  test::RecordingPrompts prompts_;
};

struct IndexCase {
  const char* name;
  std::string bytes;
  std::vector<uint64_t> records;
};

TEST_F(WordBaseTest, OffsetIndexOfFixtureFiles) {
  const IndexCase cases[] = {
      {"bare line feeds", Utf16Lines({u"a@a", u"z@z"}, u"\n"), {0, 8, 16}},
      {"CR LF", Utf16Lines({u"a@a", u"z@z"}, u"\r\n"), {0, 10, 20}},
      {"empty fourth line",
       Utf16Lines({u"a@a", u"b@b", u"c@c", u"", u"d@d"}, u"\n"),
       {0, 8, 16, 24}},
      {"line of only CR is not empty", Utf16Lines({u"a@a", u"\r", u"z@z"}, u"\n"), {0, 8, 12, 20}},
      {"no final line feed", test::Utf16Bytes(u"a@a\nz@z"), {0, 8, 14}},
      {"empty file", "", {0}},
  };
  for (const auto& c : cases) {
    WriteFile(dir_.File("T.DIC"), c.bytes);
    ws_.m_strName = u"T";
    ASSERT_TRUE(ws_.BuildOffsetIndex()) << c.name;
    EXPECT_EQ(ReadOffsets(dir_.File("T.DAT")), c.records) << c.name;
    ASSERT_TRUE(ws_.CreateWorkingIndex()) << c.name;
    EXPECT_EQ(ws_.GetWordCount(), c.records.size() - 1) << c.name;
  }
}

TEST_F(WordBaseTest, LongLinesAcrossReadBlocks) {
  // Lines longer than the scanner's block and the line reader's probe.
  std::u16string longText(300000, u'x');
  Open({u"a@" + longText, u"b@b", u"c@" + longText});
  EXPECT_EQ(ws_.GetWordCount(), 3u);
  EXPECT_EQ(ws_.GetEntryTextAt(0), longText);
  EXPECT_EQ(ws_.GetEntryTextAt(1), u"b");
  EXPECT_EQ(ws_.GetEntryTextAt(2), longText);
  EXPECT_EQ(ws_.GetEntryOffset(1), (2 + 300000 + 2) * 2u);
}

TEST_F(WordBaseTest, ReadsEntriesAndHeadwords) {
  Open({u"a@a", u"bat@  flying\tmammal ", u"cat@feline"});
  EXPECT_EQ(ws_.m_strName, u"T");
  EXPECT_EQ(ws_.ReadEntryLine(1), u"bat@  flying\tmammal \r");
  EXPECT_EQ(ws_.GetEntryTextAt(1), u"flying\tmammal");
  EXPECT_EQ(ws_.GetHeadwordAt(2), u"cat");
  EXPECT_EQ(Headwords(), (std::vector<std::u16string>{u"a", u"bat", u"cat"}));
  EXPECT_EQ(ws_.GetEntryFileLength(), test::ReadFile(dir_.File("T.DIC")).size());
}

TEST_F(WordBaseTest, BuildShowsProgressInOrder) {
  WriteDic({u"a@a", u"z@z"});
  ws_.m_strName = u"T";
  ASSERT_TRUE(ws_.BuildOffsetIndex());
  EXPECT_EQ(progress_.calls,
            (std::vector<std::string>{"Begin", "SetStep 1", "SetStatusText Create Date Basa",
                                      "SetRange 0 100", "End"}));
  // A file shorter than 800 bytes: every threshold is 0, one step per line
  // once the first line has been passed.
  EXPECT_EQ(progress_.steps, 1);
}

TEST_F(WordBaseTest, BuildStepsAtMostOncePerThreshold) {
  // 1000 bytes: u = 1, thresholds 0, 8, ... 792; 50 lines of 20 bytes.
  std::vector<std::u16string> lines(50, u"abcdefgh");
  WriteDic(lines);
  ws_.m_strName = u"T";
  ASSERT_TRUE(ws_.BuildOffsetIndex());
  EXPECT_EQ(progress_.steps, 49);
  progress_ = {};
  lines.assign(2000, u"abcdefgh");  // 40000 bytes: u = 50, 100 thresholds
  WriteDic(lines);
  ASSERT_TRUE(ws_.BuildOffsetIndex());
  EXPECT_EQ(progress_.steps, 100);
}

TEST_F(WordBaseTest, FileTimesDecideTheRebuild) {
  WriteDic({u"a@a", u"z@z"});
  ws_.m_strName = u"T";
  const std::string dic = dir_.File("T.DIC"), dat = dir_.File("T.DAT");
  Env* env = Env::Default();
  // An index that does not match the entry file inside (its end record does)
  // shows whether it was used.
  WriteFile(dat, std::string("\0\0\0\0\0\0\0\0\x04\0\0\0\0\0\0\0\x14\0\0\0\0\0\0\0", 24));
  struct {
    int64_t dat_time;
    bool outdated;
  } cases[] = {{1000000, false}, {999999, true}, {1000001, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(env->SetModTime(dic, 1000000).ok());
    ASSERT_TRUE(env->SetModTime(dat, c.dat_time).ok());
    EXPECT_EQ(ws_.IsIndexOutdated(), c.outdated) << c.dat_time;
  }
  // A newer index whose records are not the lines of the entry file is
  // built again: a save from it would write something else for entries.
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_EQ(ws_.GetWordCount(), 2u);
  EXPECT_EQ(ws_.GetEntryOffset(1), 10u);
  EXPECT_EQ(ReadOffsets(dat), (std::vector<uint64_t>{0, 10, 20}));
  EXPECT_EQ(ws_.CompareFileTimes(dir_.File("missing"), dic), -1);
  EXPECT_EQ(ws_.CompareFileTimes(dic, dir_.File("missing")), +1);
}

// The pass over the lines that ran ahead of the open (while the window's
// start waits) stands in for the open's own only while the entry file is
// the one it read: a line another program appended since must not vanish.
TEST_F(WordBaseTest, AScanAheadIsTakenOnlyForTheFileAsItIs) {
  const std::string dic = dir_.File("T.DIC");
  // A real pass: the records and the first line out of order.
  WriteDic({u"b@b", u"a@a"});
  const EntryScan real = ScanEntryFileAhead(Env::Default(), dic);
  ASSERT_TRUE(real.status.ok());
  EXPECT_EQ(real.records, (std::vector<uint64_t>{0, 10, 20}));
  EXPECT_EQ(real.first_unordered, 1u);
  EXPECT_TRUE(real.before == real.after);

  enum class Change { kNone, kAppendedAfter, kChangedDuring, kOtherFile, kFailed };
  const struct {
    const char* name;
    Change change;
    bool taken;
  } cases[] = {
      {"the file as it was read", Change::kNone, true},
      {"a line appended after the pass", Change::kAppendedAfter, false},
      {"changed during the pass", Change::kChangedDuring, false},
      {"another dictionary's file", Change::kOtherFile, false},
      {"a pass that failed", Change::kFailed, false},
  };
  for (const auto& c : cases) {
    Open({u"a@a", u"z@z"});  // an offset index of the two lines
    EntryScan scan = ScanEntryFileAhead(Env::Default(), dic);
    ASSERT_TRUE(scan.status.ok()) << c.name;
    // A mark that shows whether the open used the pass: the file's lines
    // are in order, the pass says they are not.
    scan.first_unordered = 1;
    switch (c.change) {
      case Change::kNone:
        break;
      case Change::kAppendedAfter:
        WriteDic({u"a@a", u"z@z", u"zz@zz"});
        break;
      case Change::kChangedDuring:
        scan.after.size += 1;
        break;
      case Change::kOtherFile:
        scan.path = dir_.File("U.DIC");
        break;
      case Change::kFailed:
        scan.status = Status::IOError("read failed");
        break;
    }
    ws_.UseEntryScan(std::move(scan));
    ASSERT_TRUE(ws_.OpenWordBase()) << c.name;
    EXPECT_EQ(ws_.first_unordered_line(), c.taken ? 1u : kNoPosition) << c.name;
    EXPECT_EQ(ws_.GetWordCount(), c.change == Change::kAppendedAfter ? 3u : 2u) << c.name;
    // Once: the next open makes its own pass.
    ASSERT_TRUE(ws_.OpenWordBase()) << c.name;
    EXPECT_EQ(ws_.first_unordered_line(), kNoPosition) << c.name;
  }
}

TEST_F(WordBaseTest, OpenFailures) {
  // No entry file and no index: the open fails without a message.
  EXPECT_FALSE(ws_.OpenWordBase());
  EXPECT_TRUE(prompts_.messages.empty());
  // Index present, entry file missing: not outdated, the index is used.
  WriteFile(dir_.File("T.DAT"), std::string(16, '\0'));
  EXPECT_TRUE(ws_.OpenWordBase());
  EXPECT_EQ(ws_.GetWordCount(), 1u);
  // A record outside the list is an invalid argument.
  cfg_.m_nCurDict = 3;
  EXPECT_THROW(ws_.OpenWordBase(), std::invalid_argument);
}

TEST_F(WordBaseTest, IndexThatDoesNotReachTheEndIsRebuilt) {
  // Lines appended in the second the index was written, and an index cut
  // short by a crash, both look up to date by their times alone.
  Env* env = Env::Default();
  const std::string dic = dir_.File("T.DIC"), dat = dir_.File("T.DAT");
  struct {
    const char* name;
    std::string index;
  } cases[] = {
      {"lines appended", std::string("\0\0\0\0\0\0\0\0\x0a\0\0\0\0\0\0\0", 16)},
      {"cut inside a record", std::string("\0\0\0\0\0\0\0\0\x0a\0\0", 11)},
      {"shorter than a record", std::string(5, '\0')},
  };
  for (const auto& c : cases) {
    WriteDic({u"a@a", u"z@z"});
    WriteFile(dat, c.index);
    ASSERT_TRUE(env->SetModTime(dic, 1000).ok());
    ASSERT_TRUE(env->SetModTime(dat, 1000).ok());
    ASSERT_TRUE(ws_.OpenWordBase()) << c.name;
    EXPECT_EQ(ws_.GetWordCount(), 2u) << c.name;
  }
  // An index that stops at an empty line is complete.
  WriteDic({u"a@a", u"b@b", u"", u"c@c"}, u"\n");
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_EQ(ws_.GetWordCount(), 2u);
  EXPECT_FALSE(ws_.IsIndexOutdated());
  const std::string before = test::ReadFile(dat);
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_EQ(test::ReadFile(dat), before);
}

TEST_F(WordBaseTest, TheWorkingIndexLivesInMemoryAndEveryOpenWritesItsFile) {
  Open({u"a@a", u"m@m", u"z@z"});
  const std::string written = test::ReadFile(ws_.WorkingIndexPath());
  EXPECT_EQ(written.size(), 3u * 8);
  uint64_t at = 0;
  ASSERT_EQ(ws_.StoreEntry(false, u"b", u"b", &at), CWordString::StoreResult::kStored);
  EXPECT_EQ(at, 1u);
  // An edit changes the index in memory only; its file is gone or stale
  // without harm until the next open or save writes it.
  std::remove(ws_.WorkingIndexPath().c_str());
  EXPECT_EQ(ws_.GetWordCount(), 4u);
  EXPECT_EQ(ws_.GetHeadwordAt(1), u"b");
  ASSERT_TRUE(ws_.SaveChanges());
  EXPECT_EQ(test::ReadFile(ws_.WorkingIndexPath()).size(), 4u * 8);
  std::remove(ws_.WorkingIndexPath().c_str());
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_EQ(test::ReadFile(ws_.WorkingIndexPath()).size(), 4u * 8);
  // A failed open leaves no working index to edit from.
  cfg_.m_arrDicts[0].m_strName = u"NOFILES";
  EXPECT_FALSE(ws_.OpenWordBase());
  EXPECT_FALSE(ws_.has_working_index());
  EXPECT_EQ(ws_.GetWordCount(), 0u);
}

TEST_F(WordBaseTest, CacheFileProblemIsReported) {
  WriteDic({u"a@a", u"z@z"});
  // TEMP.DAT cannot be created when a folder stands in its place.
  std::filesystem::create_directory(ws_.WorkingIndexPath());
  EXPECT_FALSE(ws_.OpenWordBase());
  EXPECT_EQ(prompts_.messages, std::vector<std::u16string>{u"Problem with creating cache file"});
}

// --- search ------------------------------------------------------------------

TEST_F(WordBaseTest, MapCaseUsesTheDictionaryStrings) {
  CDictInfo& d = cfg_.m_arrDicts[0];
  struct {
    std::u16string up, lo, in, out;
  } cases[] = {
      {u"ABC", u"abc", u"Cab", u"cab"},
      {u"", u"", u"Cab", u"Cab"},
      {u"AA", u"ab", u"A", u"a"},      // the first occurrence counts
      {u"ABC", u"a", u"CAB", u"CaB"},  // no small letter: unchanged
      {u"\u041f", u"\u043f", u"\u041fA", u"\u043fA"},
  };
  for (const auto& c : cases) {
    d.m_strUpCase = c.up;
    d.m_strLoCase = c.lo;
    EXPECT_EQ(ws_.MapCase(c.in), c.out) << Utf16ToUtf8(c.in);
  }
}

struct FindCase {
  std::u16string text;
  uint64_t index;
  bool exact;
  std::u16string entry;  // expected only when exact and a line was read
};

void ExpectFinds(CWordString& ws, const std::vector<FindCase>& cases) {
  for (const auto& c : cases) {
    std::u16string entry = u"untouched";
    bool exact = !c.exact;
    uint64_t i = ws.FindWord(c.text, &entry, &exact);
    EXPECT_EQ(i, c.index) << Utf16ToUtf8(c.text);
    EXPECT_EQ(exact, c.exact) << Utf16ToUtf8(c.text);
    if (c.exact) {
      EXPECT_EQ(entry, c.entry) << Utf16ToUtf8(c.text);
    }
  }
}

TEST_F(WordBaseTest, FindWordInTwoEntries) {
  Open({u"a@a", u"z@z"});
  ExpectFinds(ws_, {{u"m", 1, false, u""},
                    {u"0", 1, true, u"untouched"},  // no letters: no line read
                    {u"a", 0, true, u"a"},
                    {u"z", 1, true, u"z"},
                    {u"zz", 1, false, u""},
                    {u"A", 0, false, u""}});  // the caller maps case: 'A' < 'a'
}

TEST_F(WordBaseTest, FindWordInOneEntry) {
  // The lone entry is a match only for its own key; any other text is
  // placed on it without a match. A text without letters is exact, as in
  // any larger base, and reads no line.
  Open({u"cat@feline"});
  ExpectFinds(ws_, {{u"cat", 0, true, u"feline"},
                    {u"dog", 0, false, u""},
                    {u"ant", 0, false, u""},
                    {u"cats", 0, false, u""},
                    {u"", 0, true, u"untouched"},
                    {u"12", 0, true, u"untouched"}});
  EXPECT_TRUE(ws_.WordExists(u"cat"));
  EXPECT_FALSE(ws_.WordExists(u"dog"));
}

TEST_F(WordBaseTest, FindWordWithoutEntries) {
  Open({});
  ExpectFinds(ws_, {{u"cat", kNoPosition, false, u""}, {u"", kNoPosition, false, u""}});
}

TEST_F(WordBaseTest, FindWordAcrossALargerBase) {
  std::vector<std::u16string> lines = {u"a@a"};
  const std::u16string words[] = {u"bat",      u"cab",   u"cat", u"dog",
                                  u"icecream", u"mouse", u"owl", u"z"};
  for (const auto& w : words) lines.push_back(w + u"@" + w + u" entry");
  lines.push_back(u"zebra@zebra entry");
  Open(lines);
  ExpectFinds(ws_, {{u"cat", 3, true, u"cat entry"},
                    {u"ice-cream", 5, true, u"icecream entry"},
                    {u"ice cream 2", 5, true, u"icecream entry"},
                    {u"cb", 4, false, u""},      // first headword after it
                    {u"\u00e0", 9, false, u""},  // greater than every headword
                    {u"Aa", 0, false, u""},      // smaller than every headword
                    {u"a", 0, true, u"a"},
                    {u"z", 8, true, u"z entry"},
                    {u"zebra", 9, true, u"zebra entry"},
                    {u"zz", 9, false, u""}});
  // Every headword is found exactly where it stands.
  for (uint64_t i = 0; i < ws_.GetWordCount(); ++i) {
    bool exact = false;
    std::u16string entry;
    EXPECT_EQ(ws_.FindWord(ws_.GetHeadwordAt(i), &entry, &exact), i);
    EXPECT_TRUE(exact);
  }
}

TEST_F(WordBaseTest, FindWordUsesCaseStringsOnlyThroughTheCaller) {
  cfg_.m_arrDicts[0].m_strUpCase = u"ABC";
  cfg_.m_arrDicts[0].m_strLoCase = u"abc";
  Open({u"a@a", u"cab@taxi", u"z@z"});
  ExpectFinds(ws_, {{ws_.MapCase(u"Cab"), 1, true, u"taxi"}});
  cfg_.m_arrDicts[0].m_strUpCase.clear();
  cfg_.m_arrDicts[0].m_strLoCase.clear();
  bool exact = true;
  std::u16string entry;
  ws_.FindWord(ws_.MapCase(u"Cab"), &entry, &exact);
  EXPECT_FALSE(exact);
}

TEST_F(WordBaseTest, FindWordWithoutEntryFile) {
  Open({u"a@a", u"z@z"});
  std::remove(dir_.File("T.DIC").c_str());
  ExpectFinds(ws_, {{u"m", kNoPosition, false, u""}});
}

}  // namespace
}  // namespace lexara
