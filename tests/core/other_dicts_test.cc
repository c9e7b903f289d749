// Searching the other dictionaries of the configuration: which ones report
// a hit and of what kind, each through its own case strings; that nothing
// is written and nothing is opened again while the files stay as they are;
// that changed, stale, missing and damaged files are noticed.
#include "wordbase/other_dicts.h"

#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "fault_env.h"
#include "test_util.h"
#include "wordbase/paths.h"
#include "wordbase/script_pick.h"

namespace lexara {
namespace {

using test::ScratchDir;

const std::u16string kCyrUp = u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
const std::u16string kCyrLo = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";

// Writes NAME.DIC from headwords (sorted, entries "<headword>!") and, when
// indexed, its offset index through one open.
void WriteDict(const ScratchDir& dir, const std::u16string& name, std::vector<std::u16string> words,
               bool indexed = true) {
  std::sort(words.begin(), words.end());
  std::vector<std::u16string> lines;
  for (const auto& w : words) lines.push_back(w + u"@" + w + u"!");
  test::WriteFile(EntryFilePathIn(dir.path(), name), test::Utf16Lines(lines, u"\r\n"));
  if (!indexed) return;
  AppConfig cfg = test::OneDictConfig(name);
  CWordString ws(Env::Default(), dir.path(), &cfg);
  ASSERT_TRUE(ws.OpenWordBase());
}

std::map<std::string, std::string> Snapshot(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files[e.path().filename().string()] = test::ReadFile(e.path().string());
  return files;
}

class OtherDictsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* name : {u"Cur", u"Eng", u"Rus", u"Stale", u"NoIndex", u"Missing", u"One"})
      cfg_.m_arrDicts.emplace_back(name);
    cfg_.m_arrDicts[2].m_strUpCase += kCyrUp;
    cfg_.m_arrDicts[2].m_strLoCase += kCyrLo;
    WriteDict(dir_, u"Cur", {u"cat", u"cow", u"dog"});
    WriteDict(dir_, u"Eng", {u"cat", u"hope", u"zebra"});
    WriteDict(dir_, u"Rus", {u"cat", u"кот", u"кошка"});
    WriteDict(dir_, u"Stale", {u"cat", u"dog"});
    WriteDict(dir_, u"NoIndex", {u"cat", u"dog"}, false);
    WriteDict(dir_, u"One", {u"cat"});
    // Lines appended behind the offset index, a second later.
    const std::string stale = EntryFilePathIn(dir_.path(), u"Stale");
    test::WriteFile(stale, test::ReadFile(stale) + test::Utf16Lines({u"eel@eel!"}, u"\r\n"));
    int64_t t = 0;
    ASSERT_TRUE(Env::Default()->ModTime(IndexFilePathIn(dir_.path(), u"Stale"), &t).ok());
    ASSERT_TRUE(Env::Default()->SetModTime(stale, t + 2).ok());
    cfg_.m_nCurDict = 0;
  }

  // "Eng:exact:cat" for each hit.
  std::vector<std::string> Hits(OtherDicts& others, const char* typed) {
    std::vector<std::string> out;
    for (const OtherHit& h : others.Search(U16(typed))) {
      CWordString* ws = others.WordBase(h.dict);
      EXPECT_NE(ws, nullptr);
      EXPECT_EQ(cfg_.m_arrDicts[static_cast<size_t>(h.dict)].m_strName, h.name);
      out.push_back(Utf16ToUtf8(h.name) + ":" + MatchName(h.match) + ":" +
                    (ws ? Utf16ToUtf8(ws->GetHeadwordAt(h.index)) : ""));
    }
    return out;
  }

  ScratchDir dir_;
  AppConfig cfg_;
};

using Strings = std::vector<std::string>;

TEST_F(OtherDictsTest, EveryOtherDictionaryWithAMatch) {
  OtherDicts others(Env::Default(), dir_.path());
  others.SetDictionaries(cfg_, 0);
  // The current dictionary is not searched; the others each through their
  // own case strings and word forms.
  EXPECT_EQ(Hits(others, "cat"), (Strings{"Eng:exact:cat", "Rus:exact:cat"}));
  EXPECT_EQ(Hits(others, " Cats "), (Strings{"Eng:base:cat", "Rus:base:cat"}));
  EXPECT_EQ(Hits(others, "hoping"), (Strings{"Eng:base:hope"}));
  EXPECT_EQ(Hits(others, "КОШКА"), (Strings{"Rus:exact:кошка"}));
  EXPECT_EQ(Hits(others, "cow"), Strings{});
  // No letters: no key, no hit (the search itself calls that exact).
  EXPECT_EQ(Hits(others, "123"), Strings{});
  EXPECT_EQ(Hits(others, ""), Strings{});
  // Every record but Cur: the current one can be any.
  others.SetDictionaries(cfg_, 1);
  EXPECT_EQ(Hits(others, "cow"), (Strings{"Cur:exact:cow"}));
  EXPECT_EQ(Hits(others, "cat"), (Strings{"Cur:exact:cat", "Rus:exact:cat"}));
  others.SetDictionaries(cfg_, -1);
  EXPECT_EQ(Hits(others, "cat"), (Strings{"Cur:exact:cat", "Eng:exact:cat", "Rus:exact:cat"}));
}

TEST_F(OtherDictsTest, DictionariesThatCannotBeReadInPlaceAreSkippedWithTheReason) {
  OtherDicts others(Env::Default(), dir_.path());
  others.SetDictionaries(cfg_, 0);
  // Each of them holds "dog" (Stale, NoIndex) or "cat" (One).
  EXPECT_EQ(Hits(others, "dog"), Strings{});
  std::map<std::u16string, std::string> reasons;
  for (const SkippedDict& s : others.skipped()) {
    EXPECT_EQ(cfg_.m_arrDicts[static_cast<size_t>(s.dict)].m_strName, s.name);
    reasons[s.name] = s.reason;
  }
  ASSERT_EQ(reasons.size(), 4u);
  EXPECT_NE(reasons[u"Stale"].find("older than its entry file"), std::string::npos);
  EXPECT_NE(reasons[u"NoIndex"].find("no offset index NoIndex.DAT"), std::string::npos);
  EXPECT_NE(reasons[u"Missing"].find("no entry file Missing.DIC"), std::string::npos);
  EXPECT_NE(reasons[u"One"].find("fewer than two entries"), std::string::npos);
  EXPECT_EQ(others.WordBase(3), nullptr);
  EXPECT_TRUE(others.HeadwordScripts(3).empty());
}

TEST_F(OtherDictsTest, SearchesWriteNothingAndOpenFilesOncePerRun) {
  const auto before = Snapshot(dir_);
  test::FaultEnv env;
  OtherDicts others(&env, dir_.path());
  others.SetDictionaries(cfg_, 0);
  EXPECT_EQ(Hits(others, "cats"), (Strings{"Eng:base:cat", "Rus:base:cat"}));
  EXPECT_GT(env.count(test::Call::kOpen), 0);
  EXPECT_EQ(env.count(test::Call::kWrite), 0);
  EXPECT_EQ(env.count(test::Call::kRename), 0);
  EXPECT_EQ(env.count(test::Call::kRemove), 0);
  EXPECT_EQ(env.count(test::Call::kSetLength), 0);
  EXPECT_EQ(Snapshot(dir_), before);  // no working index, no rebuilt offset index
  // Later searches read through the files opened by the first, also after
  // the same records are set again; the skipped ones are not retried.
  env.ResetCounts();
  others.SetDictionaries(cfg_, 0);
  EXPECT_EQ(Hits(others, "hope"), (Strings{"Eng:exact:hope"}));
  EXPECT_EQ(Hits(others, "кот"), (Strings{"Rus:exact:кот"}));
  EXPECT_EQ(env.count(test::Call::kOpen), 0);
  EXPECT_EQ(env.count(test::Call::kWrite), 0);
  EXPECT_EQ(others.skipped().size(), 4u);
}

TEST_F(OtherDictsTest, ChangedFilesAreOpenedAgain) {
  OtherDicts others(Env::Default(), dir_.path());
  others.SetDictionaries(cfg_, 0);
  EXPECT_EQ(Hits(others, "eel"), Strings{});
  EXPECT_EQ(Hits(others, "yak"), Strings{});
  // Eng written anew with another word; Stale's offset index rebuilt.
  WriteDict(dir_, u"Eng", {u"cat", u"yak", u"zebra"});
  AppConfig stale = test::OneDictConfig(u"Stale");
  CWordString ws(Env::Default(), dir_.path(), &stale);
  ASSERT_TRUE(ws.OpenWordBase());
  ASSERT_TRUE(ws.RebuildIndexes());
  EXPECT_EQ(Hits(others, "yak"), (Strings{"Eng:exact:yak"}));
  EXPECT_EQ(Hits(others, "eel"), (Strings{"Stale:exact:eel"}));
  EXPECT_EQ(Hits(others, "hope"), Strings{});
  // An offset index removed under an open dictionary.
  std::filesystem::remove(IndexFilePathIn(dir_.path(), u"Eng"));
  EXPECT_EQ(Hits(others, "yak"), Strings{});
  ASSERT_FALSE(others.skipped().empty());
  EXPECT_EQ(others.skipped()[0].name, u"Eng");
  // A record whose case strings changed is opened with the new ones.
  cfg_.m_arrDicts[1].m_strUpCase = u"";
  cfg_.m_arrDicts[1].m_strLoCase = u"";
  cfg_.m_arrDicts[2].m_strUpCase = u"";
  cfg_.m_arrDicts[2].m_strLoCase = u"";
  others.SetDictionaries(cfg_, 0);
  EXPECT_EQ(Hits(others, "КОТ"), Strings{});
  EXPECT_EQ(Hits(others, "кот"), (Strings{"Rus:exact:кот"}));
}

TEST_F(OtherDictsTest, AnOffsetIndexThatDoesNotMatchIsLeftAlone) {
  // Records that point into the middle of lines, with the first and the end
  // record right, so that the open in place takes it; the search finds out.
  const std::string dat = IndexFilePathIn(dir_.path(), u"Eng");
  std::vector<uint64_t> records = test::ReadOffsets(dat);
  ASSERT_EQ(records.size(), 4u);
  records[1] += 2;
  records[2] += 2;
  std::string bytes;
  for (uint64_t r : records) bytes.append(reinterpret_cast<const char*>(&r), 8);
  int64_t t = 0;
  ASSERT_TRUE(Env::Default()->ModTime(dat, &t).ok());
  test::WriteFile(dat, bytes);
  ASSERT_TRUE(Env::Default()->SetModTime(dat, t + 5).ok());
  OtherDicts others(Env::Default(), dir_.path());
  others.SetDictionaries(cfg_, 0);
  EXPECT_EQ(Hits(others, "hope"), (Strings{}));
  bool told = false;
  for (const SkippedDict& s : others.skipped())
    told |= s.name == u"Eng" && s.reason.find("does not match") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(others.WordBase(1), nullptr);
  EXPECT_EQ(Hits(others, "cat"), (Strings{"Rus:exact:cat"}));
}

TEST_F(OtherDictsTest, HunspellStemsOfADictionaryThatHasThemSet) {
  OtherDicts others(Env::Default(), dir_.path());
  others.SetDictionaries(cfg_, 0);
  EXPECT_EQ(Hits(others, "кошки"), Strings{});
  Settings settings;
  settings.hunspell[u"Rus"] = "ru_RU";
  settings.hunspell[u"Eng"] = "none";
  StemmerPool pool;
  others.SetStemming(&settings, &pool);
  EXPECT_EQ(Hits(others, "кошки"), (Strings{"Rus:base:кошка"}));
  EXPECT_EQ(Hits(others, "Кошек"), (Strings{"Rus:base:кошка"}));
  others.SetStemming(nullptr, nullptr);
  EXPECT_EQ(Hits(others, "кошки"), Strings{});
}

// With the default case strings everywhere, only the headwords tell Rus
// from the others: Cyrillic typed into Cur goes to Rus, Latin typed there
// comes back to Cur.
TEST_F(OtherDictsTest, TheScriptsOfTheHeadwordsPickTheDictionary) {
  cfg_.m_arrDicts[2] = CDictInfo(u"Rus");
  cfg_.m_arrDicts.resize(3);
  OtherDicts others(Env::Default(), dir_.path());
  others.SetDictionaries(cfg_, 0);
  const std::vector<ScriptProfile> from_cur = others.ScriptProfiles(cfg_, {USCRIPT_LATIN});
  ASSERT_EQ(from_cur.size(), 3u);
  EXPECT_EQ(from_cur[1].headword_scripts, std::vector<int>{USCRIPT_LATIN});
  EXPECT_EQ(from_cur[2].headword_scripts, (std::vector<int>{USCRIPT_CYRILLIC, USCRIPT_LATIN}));
  EXPECT_EQ(PickDictionaryByScript(u"кот", from_cur, 0), 2);
  EXPECT_EQ(PickDictionaryByScript(u"cat", from_cur, 0), -1);
  // Without the samples nothing tells them apart.
  std::vector<ScriptProfile> bare;
  for (const CDictInfo& d : cfg_.m_arrDicts) bare.push_back(ProfileOf(d));
  EXPECT_EQ(PickDictionaryByScript(u"кот", bare, 0), -1);
  // From Rus: Cur and Eng are both Latin; the one the switch came from wins.
  AppConfig rus_current = cfg_;
  rus_current.m_nCurDict = 2;
  CWordString rus(Env::Default(), dir_.path(), &rus_current);
  rus.SetReadOnly(true);
  ASSERT_TRUE(rus.OpenForReading());
  others.SetDictionaries(cfg_, 2);
  const std::vector<ScriptProfile> from_rus =
      others.ScriptProfiles(cfg_, SampleHeadwordScripts(rus));
  EXPECT_EQ(from_rus[2].headword_scripts, from_cur[2].headword_scripts);
  EXPECT_EQ(PickDictionaryByScript(u"cat", from_rus, 2), -1);
  EXPECT_EQ(PickDictionaryByScript(u"cat", from_rus, 2, 0), 0);
}

}  // namespace
}  // namespace lexara
