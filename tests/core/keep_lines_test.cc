// Opening, searching, editing and saving never lose a line a user wrote:
// files of other programs in any order, damaged indexes, the working files'
// names, and the kept copy of the working index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "test_util.h"
#include "wordbase/dict_files.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::Utf16Bytes;
using test::WriteFile;
using Lines = std::vector<std::u16string>;

// The lines of entry file bytes up to the first empty one, each as a save
// writes it: without its trailing CRs (one kept when that is all it holds).
std::multiset<std::u16string> SavedForms(const std::string& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  std::multiset<std::u16string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find(u'\n', start);
    if (lf == std::u16string::npos) lf = text.size();
    std::u16string line = text.substr(start, lf - start);
    if (line.empty()) break;
    const bool only_cr = line.find_first_not_of(u'\r') == std::u16string::npos;
    while (!line.empty() && line.back() == u'\r') line.pop_back();
    out.insert(only_cr ? u"\r" : line);
    start = lf + 1;
  }
  return out;
}

class KeepLinesTest : public ::testing::Test {
 protected:
  KeepLinesTest() : cfg_(test::OneDictConfig(u"T")), ws_(Env::Default(), dir_.path(), &cfg_) {
    ws_.SetPrompts(&prompts_);
  }
  std::string Dic() { return ReadFile(dir_.File("T.DIC")); }
  Lines Indexed() {
    Lines out;
    for (uint64_t i = 0; i < ws_.GetWordCount(); ++i) out.push_back(TrimEnd(ws_.ReadEntryLine(i)));
    return out;
  }
  bool Finds(const std::u16string& word) {
    std::u16string text;
    bool exact = false;
    ws_.FindWord(word, &text, &exact);
    return exact;
  }
  void MakeIndexNewer() {
    ASSERT_TRUE(Env::Default()->SetModTime(dir_.File("T.DIC"), 1000000).ok());
    ASSERT_TRUE(Env::Default()->SetModTime(dir_.File("T.DAT"), 1003600).ok());
  }

  ScratchDir dir_;
  AppConfig cfg_;
  CWordString ws_;
  test::RecordingPrompts prompts_;
};

TEST_F(KeepLinesTest, OpeningNeverChangesAFileOfAnotherProgram) {
  const struct {
    const char* name;
    std::string bytes;
    Lines indexed;       // in the working index's order
    uint64_t unordered;  // first line out of headword order
  } cases[] = {
      {"lines without separator",
       Utf16Bytes(u"a@a\r\nplain line\r\nother plain\r\nz@z\r\n"),
       {u"plain line", u"other plain", u"a@a", u"z@z"},
       1},
      {"a note and a capital",
       Utf16Bytes(u"apple@1\r\nnote\r\nbanana@2\r\ncherry@3\r\nApple@4\r\n"),
       {u"note", u"Apple@4", u"apple@1", u"banana@2", u"cherry@3"},
       1},
      {"no final line feed",
       Utf16Bytes(u"a@1\r\nb@2\r\nc@3\r\nd@4"),
       {u"a@1", u"b@2", u"c@3", u"d@4"},
       kNoPosition},
      {"a line of only CR", Utf16Bytes(u"a@a\n\r\nz@z\n"), {u"", u"a@a", u"z@z"}, 1},
      {"equal headwords",
       Utf16Bytes(u"a@1\r\ncat@2\r\ncat@3\r\nz@4\r\n"),
       {u"a@1", u"cat@2", u"cat@3", u"z@4"},
       kNoPosition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_.File("T.DIC"), c.bytes);
    std::filesystem::remove(dir_.File("T.DAT"));
    // The first open builds the offset index, the second one uses it.
    for (int open = 0; open < 2; ++open) {
      ASSERT_TRUE(ws_.OpenWordBase());
      EXPECT_EQ(Dic(), c.bytes);
      EXPECT_FALSE(ws_.m_bModified);
      EXPECT_EQ(ws_.GetWordCount(), c.indexed.size());
      EXPECT_EQ(Indexed(), c.indexed);
      EXPECT_EQ(ws_.first_unordered_line(), c.unordered);
    }
    for (const auto& line : c.indexed) {
      const std::u16string key = ws_.MapCase(KeepLetters(GetHeadword(line)));
      if (!key.empty()) {
        EXPECT_TRUE(Finds(key)) << Utf16ToUtf8(key);
      }
    }
    EXPECT_EQ(Dic(), c.bytes);
  }
}

TEST_F(KeepLinesTest, SaveKeepsEveryLineNoEditTouched) {
  const std::string bytes = Utf16Bytes(
      u"zebra@z\r\nnote without separator\r\ncat@1\r\ncat@2\r\n@empty head\r\n\r\n"
      u"apple@a");
  WriteFile(dir_.File("T.DIC"), bytes);
  ASSERT_TRUE(ws_.OpenWordBase());
  uint64_t at = 0;
  ASSERT_EQ(ws_.StoreEntry(false, u"dog", u"canine", &at), CWordString::StoreResult::kStored);
  // Editing one of two equal headwords keeps it: the headword is its own.
  std::u16string text;
  bool exact = false;
  ws_.m_nCurrent = ws_.FindWord(u"cat", &text, &exact);
  ASSERT_TRUE(exact);
  const std::u16string edited = TrimEnd(ws_.ReadEntryLine(ws_.m_nCurrent));
  ASSERT_EQ(ws_.StoreEntry(true, u"cat", u"3", &at), CWordString::StoreResult::kStored);
  ASSERT_TRUE(ws_.SaveChanges());
  std::multiset<std::u16string> want = SavedForms(bytes);
  want.erase(want.find(edited));
  want.insert(u"dog@canine");
  want.insert(u"cat@3");
  EXPECT_EQ(SavedForms(Dic()), want);
  // In headword order now; equal headwords in the order they had.
  Lines saved = Indexed();
  EXPECT_TRUE(std::is_sorted(saved.begin(), saved.end(), [](const auto& a, const auto& b) {
    return HeadwordOf(a) < HeadwordOf(b);
  }));
  EXPECT_EQ(ws_.first_unordered_line(), kNoPosition);
}

TEST_F(KeepLinesTest, ADamagedOffsetIndexNeverDrivesASave) {
  Lines lines;
  for (char c = 'a'; c <= 'z'; ++c) lines.push_back(std::u16string(3, char16_t(c)) + u"@text");
  const std::string dic = test::Utf16Lines(lines, u"\r\n");
  const struct {
    const char* name;
    std::function<void(std::vector<uint64_t>*)> damage;
  } cases[] = {
      {"records swapped", [](auto* r) { std::swap((*r)[10], (*r)[20]); }},
      {"a record past the end", [](auto* r) { (*r)[5] = 1u << 20; }},
      {"a record duplicated", [](auto* r) { (*r)[7] = (*r)[6]; }},
      {"a record zeroed", [](auto* r) { (*r)[12] = 0; }},
      {"a record inside a line", [](auto* r) { (*r)[3] += 2; }},
      {"an odd record", [](auto* r) { (*r)[4] += 1; }},
      {"a record dropped", [](auto* r) { r->erase(r->begin() + 8); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_.File("T.DIC"), dic);
    std::filesystem::remove(dir_.File("T.DAT"));
    ASSERT_TRUE(ws_.OpenWordBase());
    std::vector<uint64_t> records = test::ReadOffsets(dir_.File("T.DAT"));
    c.damage(&records);
    WriteFile(dir_.File("T.DAT"),
              std::string(reinterpret_cast<const char*>(records.data()), records.size() * 8));
    MakeIndexNewer();
    ASSERT_TRUE(ws_.OpenWordBase());
    uint64_t at = 0;
    ASSERT_EQ(ws_.StoreEntry(false, u"zzzz", u"new", &at), CWordString::StoreResult::kStored);
    ASSERT_TRUE(ws_.SaveChanges());
    std::multiset<std::u16string> want = SavedForms(dic);
    want.insert(u"zzzz@new");
    EXPECT_EQ(SavedForms(Dic()), want);
  }
}

TEST_F(KeepLinesTest, ASaveCopiesSavedLinesOnlyFromTheFileItOpened) {
  // Saved lines are copied by their old offsets without being read, which
  // is only right for the file the open checked. Replaced behind the
  // program's back by one whose lines lie elsewhere, the file is read line
  // by line again, and its mismatch stops the save.
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a\r\nbb@b\r\nccc@c\r\nz@z\r\n"));
  ASSERT_TRUE(ws_.OpenWordBase());
  uint64_t at = 0;
  ASSERT_EQ(ws_.StoreEntry(false, u"d", u"d", &at), CWordString::StoreResult::kStored);
  const std::string appended = Dic();
  const std::string other = Utf16Bytes(u"aaa@1\r\nb@2\r\ncc@3\r\nz@4\r\n") +
                            appended.substr(Utf16Bytes(u"a@a\r\nbb@b\r\nccc@c\r\nz@z\r\n").size());
  ASSERT_EQ(other.size(), appended.size());
  std::filesystem::remove(dir_.File("T.DIC"));
  WriteFile(dir_.File("T.DIC"), other);
  prompts_.messages.clear();
  EXPECT_FALSE(ws_.SaveChanges());
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_NE(prompts_.messages[0].find(u"does not match"), std::u16string::npos);
  EXPECT_EQ(Dic(), other);
  // The file it opened: the saved lines are copied, the new one placed.
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a\r\nbb@b\r\nccc@c\r\nz@z\r\n"));
  ASSERT_TRUE(ws_.OpenWordBase());
  ASSERT_EQ(ws_.StoreEntry(false, u"d", u"d", &at), CWordString::StoreResult::kStored);
  ASSERT_TRUE(ws_.SaveChanges());
  EXPECT_EQ(Dic(), Utf16Bytes(u"a@a\r\nbb@b\r\nccc@c\r\nd@d\r\nz@z\r\n"));
  // And once more from the file the save wrote.
  ASSERT_EQ(ws_.StoreEntry(false, u"bc", u"x", &at), CWordString::StoreResult::kStored);
  ASSERT_TRUE(ws_.SaveChanges());
  EXPECT_EQ(Dic(), Utf16Bytes(u"a@a\r\nbb@b\r\nbc@x\r\nccc@c\r\nd@d\r\nz@z\r\n"));
  EXPECT_EQ(test::ReadOffsets(dir_.File("T.DAT")),
            (std::vector<uint64_t>{0, 10, 22, 34, 48, 58, 68}));
}

TEST_F(KeepLinesTest, ASaveFromOffsetsThatAreNoLinesChangesNothing) {
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a\r\nb@b\r\nc@c\r\n"));
  ASSERT_TRUE(ws_.OpenWordBase());
  const std::string dic = Dic(), dat = ReadFile(dir_.File("T.DAT"));
  for (uint64_t bad : {uint64_t{2}, uint64_t{5}, uint64_t{30}, uint64_t{1000}}) {
    SCOPED_TRACE(bad);
    const std::vector<uint64_t> offsets = {0, bad, 20};
    ASSERT_TRUE(ws_.StoreWorkingIndex(offsets));
    ws_.m_bModified = true;
    prompts_.messages.clear();
    EXPECT_FALSE(ws_.SaveChanges());
    EXPECT_TRUE(ws_.m_bModified);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_NE(prompts_.messages[0].find(u"T.DIC"), std::u16string::npos);
    EXPECT_EQ(Dic(), dic);
    EXPECT_EQ(ReadFile(dir_.File("T.DAT")), dat);
    EXPECT_FALSE(std::filesystem::exists(ws_.SaveFilePath()));
  }
}

TEST_F(KeepLinesTest, TheWorkingFilesAreNoDictionary) {
  for (const char16_t* name : {u"TEMP", u"TEMP1", u"temp", u"Temp1"}) {
    EXPECT_FALSE(IsValidDictionaryName(name));
    AppConfig cfg = test::OneDictConfig(u"T");
    prompts_.messages.clear();
    EXPECT_FALSE(CreateDictionary(Env::Default(), dir_.path(), &cfg, name, &prompts_).ok());
    EXPECT_EQ(prompts_.messages, Lines{u"Incorrect name!"});
    EXPECT_EQ(cfg.m_arrDicts.size(), 1u);
  }
  EXPECT_TRUE(IsValidDictionaryName(u"TEMP2"));
  // A record of the configuration that names them opens nothing and
  // touches nothing.
  WriteFile(dir_.File("TEMP.DIC"), Utf16Bytes(u"a@a\r\n"));
  WriteFile(dir_.File("TEMP.DAT"), std::string(8, '\0'));
  cfg_.m_arrDicts[0].m_strName = u"TEMP";
  prompts_.messages.clear();
  EXPECT_FALSE(ws_.OpenWordBase());
  EXPECT_EQ(prompts_.messages, Lines{u"\"TEMP\"\nIncorrect name!"});
  EXPECT_EQ(ReadFile(dir_.File("TEMP.DIC")), Utf16Bytes(u"a@a\r\n"));
  EXPECT_EQ(ReadFile(dir_.File("TEMP.DAT")), std::string(8, '\0'));
}

// File times in whole seconds, as FAT and many network shares keep them.
class WholeSecondEnv : public EnvWrapper {
 public:
  WholeSecondEnv() : EnvWrapper(Env::Default()) {}
  Status Stamp(const std::string& path, FileStamp* stamp) override {
    Status s = target()->Stamp(path, stamp);
    stamp->mtime_ns -= stamp->mtime_ns % 1000000000;
    return s;
  }
};

TEST(KeptWorkingIndex, IsNeverOlderThanTheFile) {
  ScratchDir dir;
  WholeSecondEnv env;
  AppConfig cfg = test::OneDictConfig(u"A");
  cfg.m_arrDicts.push_back(CDictInfo(u"B", u""));
  CWordString ws(&env, dir.path(), &cfg);
  // Two dictionaries of the same size with lines of other lengths.
  WriteFile(dir.File("A.DIC"), Utf16Bytes(u"a@1\r\nbb@22\r\nccc@333\r\n"));
  WriteFile(dir.File("B.DIC"), Utf16Bytes(u"xxx@1\r\nyy@22\r\nz@333\r\n"));
  auto heads = [&] {
    std::vector<std::u16string> words;
    ws.ReadHeadwords(&words, 0, ws.GetWordCount());
    return words;
  };
  for (int round = 0; round < 3; ++round) {
    cfg.m_nCurDict = 0;
    ASSERT_TRUE(ws.OpenWordBase());
    EXPECT_EQ(heads(), (Lines{u"a", u"bb", u"ccc"}));
    cfg.m_nCurDict = 1;
    ASSERT_TRUE(ws.OpenWordBase());
    EXPECT_EQ(heads(), (Lines{u"xxx", u"yy", u"z"}));
  }
  // An edit and a save within the same second.
  uint64_t at = 0;
  ASSERT_EQ(ws.StoreEntry(false, u"d", u"4", &at), CWordString::StoreResult::kStored);
  ASSERT_TRUE(ws.SaveChanges());
  std::u16string text;
  bool exact = false;
  ws.FindWord(u"d", &text, &exact);
  EXPECT_TRUE(exact);
  EXPECT_EQ(text, u"4");
  // Another word base object of the process (an import) writes the working
  // index file for its own dictionary: the first one keeps its own.
  ASSERT_EQ(ws.GetWordCount(), 4u);
  AppConfig other_cfg = cfg;
  other_cfg.m_nCurDict = 0;
  CWordString other(&env, dir.path(), &other_cfg);
  ASSERT_TRUE(other.OpenWordBase());
  EXPECT_EQ(other.GetWordCount(), 3u);
  EXPECT_EQ(ws.GetWordCount(), 4u);
  EXPECT_EQ(heads(), (Lines{u"d", u"xxx", u"yy", u"z"}));
}

TEST_F(KeepLinesTest, OnlyLinesThisProgramAppendedAreRecovered) {
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a\r\ncat@old\r\nz@z\r\n"));
  ASSERT_TRUE(ws_.OpenWordBase());
  const std::string dat = ReadFile(dir_.File("T.DAT"));
  // Lines appended behind the saved length, as an edit leaves them when the
  // program is killed: the newest text of a headword wins, and the
  // recovered dictionary is saved.
  const std::string appended = Utf16Bytes(u"cat@new\r\nbee@b\r\n");
  WriteFile(dir_.File("T.DIC"), Dic() + appended);
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_FALSE(ws_.m_bModified);
  EXPECT_EQ(Indexed(), (Lines{u"a@a", u"bee@b", u"cat@new", u"z@z"}));
  // The same lines behind a file whose saved part is not what the index
  // names are lines of another program: all kept, the file untouched.
  const std::string other = Utf16Bytes(u"a@a\r\ncat@OLDER\r\nz@z\r\nxx@1\r\n") + appended;
  WriteFile(dir_.File("T.DIC"), other);
  WriteFile(dir_.File("T.DAT"), dat);
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_FALSE(ws_.m_bModified);
  EXPECT_EQ(Dic(), other);
  EXPECT_EQ(Indexed(), (Lines{u"a@a", u"bee@b", u"cat@OLDER", u"cat@new", u"xx@1", u"z@z"}));
  // An offset index written after the entry file is no record of appends:
  // one of only the record 0 (an empty saved file) before a file with twin
  // headwords loses none of them.
  const std::string twins = Utf16Bytes(u"cat@1\r\ncat@2\r\nmoon@a\r\nmoon@b\r\n");
  WriteFile(dir_.File("T.DIC"), twins);
  WriteFile(dir_.File("T.DAT"), std::string(8, '\0'));
  MakeIndexNewer();
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_FALSE(ws_.m_bModified);
  EXPECT_EQ(Dic(), twins);
  EXPECT_EQ(Indexed(), (Lines{u"cat@1", u"cat@2", u"moon@a", u"moon@b"}));
  // A last line cut short stays, beside the line it would have replaced.
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a\r\ncat@old\r\nz@z\r\n"));
  std::filesystem::remove(dir_.File("T.DAT"));
  ASSERT_TRUE(ws_.OpenWordBase());
  WriteFile(dir_.File("T.DIC"), Dic() + Utf16Bytes(u"cat@ne"));
  ASSERT_TRUE(ws_.OpenWordBase());
  EXPECT_EQ(Indexed(), (Lines{u"a@a", u"cat@old", u"cat@ne", u"z@z"}));
}

// Random files of other programs are opened, searched, edited and saved:
// every line that no edit replaced or deleted is still there with its text.
TEST(KeepLinesRandom, NoSaveDropsALine) {
  std::mt19937 rng(20261218);
  const Lines heads = {u"", u"a", u"ab", u"cat", u"cat", u"dog", u"z", u"zz", u"\u043a\u043e\u0442",
                       u"b"};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    ScratchDir dir;
    AppConfig cfg = test::OneDictConfig(u"T");
    test::RecordingPrompts prompts;
    CWordString ws(Env::Default(), dir.path(), &cfg, NullProgress(), &prompts);
    std::u16string text;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      const std::u16string& h = heads[rng() % heads.size()];
      switch (rng() % 5) {
        case 0:
          text += h + u"\r";
          break;  // no separator
        case 1:
          text += u"\r";
          break;  // only CR
        default:
          text += h + u"@t" + std::u16string(1, u'0' + char16_t(i)) + u"\r";
      }
      if (i + 1 < n || rng() % 2) text += u"\n";  // maybe no final line feed
    }
    const std::string bytes = Utf16Bytes(text);
    WriteFile(dir.File("T.DIC"), bytes);
    ASSERT_TRUE(ws.OpenWordBase());
    ASSERT_EQ(ReadFile(dir.File("T.DIC")), bytes);
    std::multiset<std::u16string> want = SavedForms(bytes);
    for (uint64_t i = 0; i < ws.GetWordCount(); ++i) {
      const std::u16string head = GetHeadword(TrimEnd(ws.ReadEntryLine(i)));
      if (KeepLetters(head).empty()) continue;
      std::u16string found;
      bool exact = false;
      ws.FindWord(ws.MapCase(head), &found, &exact);
      EXPECT_TRUE(exact) << Utf16ToUtf8(head);
    }
    for (int edit = 0; edit < 4; ++edit) {
      const uint64_t count = ws.GetWordCount();
      uint64_t at = 0;
      const std::u16string word = u"q" + std::u16string(1, u'a' + char16_t(round % 26)) +
                                  std::u16string(1, u'a' + char16_t(edit));
      if (count == 0 || rng() % 3 == 0) {
        if (ws.StoreEntry(false, word, u"added", &at) == CWordString::StoreResult::kStored)
          want.insert(word + u"@added");
        continue;
      }
      ws.m_nCurrent = rng() % count;
      std::u16string line = ws.ReadEntryLine(ws.m_nCurrent);
      const bool only_cr = line.find_first_not_of(u'\r') == std::u16string::npos;
      line = only_cr ? u"\r" : TrimEnd(line);
      if (rng() % 2) {
        ASSERT_TRUE(ws.DeleteCurrentEntry());
        want.erase(want.find(line));
      } else {
        const std::u16string head = rng() % 2 ? GetHeadword(line) : word;
        const std::u16string key = ws.MapCase(KeepLetters(head));
        if (ws.StoreEntry(true, head, u"edited", &at) == CWordString::StoreResult::kStored) {
          want.erase(want.find(line));
          want.insert(key + u"@edited");
        }
      }
    }
    ASSERT_TRUE(ws.SaveChanges());
    EXPECT_EQ(SavedForms(ReadFile(dir.File("T.DIC"))), want);
  }
}

}  // namespace
}  // namespace lexara
