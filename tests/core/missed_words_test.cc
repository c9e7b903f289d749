// The words you missed: the order of the list, its cap, the same word twice,
// words that get an entry, the file (damaged, timed writes, a failure or a
// crash at any call) and lexara-cli misses.
#include "wordbase/missed_words.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli_runner.h"
#include "config/config_file.h"
#include "fault_env.h"
#include "test_util.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::JsonLines;

using test::Call;
using test::FaultEnv;
using test::ScratchDir;
using Words = std::vector<std::u16string>;

// A word of letters only, another for each k.
std::u16string LetterWord(size_t k) {
  std::u16string w = u"w";
  do {
    w.push_back(static_cast<char16_t>(u'a' + k % 26));
    k /= 26;
  } while (k > 0);
  return w;
}

Words WordsOf(const MissedWords& m) {
  Words out;
  for (const MissedWord& w : m.words()) out.push_back(w.word);
  return out;
}

class MissedWordsTest : public ::testing::Test {
 protected:
  MissedWordsTest() : cfg_(test::OneDictConfig(u"T")) {}
  MissedWords Make(Env* env = Env::Default()) { return MissedWords(env, dir_.path(), Dict()); }
  const CDictInfo& Dict() const { return cfg_.m_arrDicts[0]; }
  // The list as a fresh object reads it from the file.
  Words OnDisk() {
    MissedWords m = Make();
    m.Load();
    return WordsOf(m);
  }

  ScratchDir dir_;
  AppConfig cfg_;
};

TEST_F(MissedWordsTest, NewestFirstOnceEachAndCapped) {
  MissedWords m = Make();
  m.Record(u"  colour ", 100);
  m.Record(u"Theatre", 101);
  m.Record(u"12 34", 102);                                        // no letters
  m.Record(std::u16string(kMaxMissedWordLength + 1, u'x'), 103);  // a paste, not a word
  m.Record(u"COLOUR", 104);                                       // the same key: to the front
  ASSERT_EQ(m.words(), (std::vector<MissedWord>{{u"COLOUR", 104}, {u"Theatre", 101}}));
  m.Record(u"theat-re!", 105);  // letters and case strings make the key
  EXPECT_EQ(WordsOf(m), (Words{u"theat-re!", u"COLOUR"}));

  MissedWords big = Make();
  for (size_t k = 0; k < kMaxMissedWords + 5; ++k)
    big.Record(LetterWord(k), static_cast<int64_t>(k));
  ASSERT_EQ(big.words().size(), kMaxMissedWords);
  EXPECT_EQ(big.words().front().time, static_cast<int64_t>(kMaxMissedWords) + 4);
  EXPECT_EQ(big.words().back().time, 5);  // the five oldest went
  // Recording one that is in the list does not push the oldest out.
  big.Record(big.words().back().word, 9999);
  EXPECT_EQ(big.words().size(), kMaxMissedWords);
  EXPECT_EQ(big.words().front().time, 9999);
  EXPECT_EQ(big.words().back().time, 6);
}

TEST_F(MissedWordsTest, AWordLeavesWhenItGetsAnEntry) {
  test::WriteFile(dir_.File("T.DIC"),
                  test::Utf16Lines({u"a@a", u"cat@feline", u"walk@go", u"z@z"}, u"\r\n"));
  CWordString ws(Env::Default(), dir_.path(), &cfg_);
  ASSERT_TRUE(ws.OpenWordBase());
  MissedWords m = Make();
  for (const char16_t* w : {u"dog", u"Zebra", u"walked", u"cats", u"Emu", u"?!"}) m.Record(w, 1);
  ASSERT_EQ(WordsOf(m), (Words{u"Emu", u"cats", u"walked", u"Zebra", u"dog"}));
  // The listing's check: the headword, or a base form.
  m.DropFound([&](std::u16string_view w) { return HasEntryFor(ws, w); });
  EXPECT_EQ(WordsOf(m), (Words{u"Emu", u"Zebra", u"dog"}));
  // Stored under a headword: by its key.
  uint64_t stored = 0;
  ASSERT_EQ(ws.StoreEntry(false, u"EMU", u"a bird", &stored), CWordString::StoreResult::kStored);
  EXPECT_TRUE(m.EntryStored(u"EMU"));
  EXPECT_FALSE(m.EntryStored(u"emu"));
  EXPECT_EQ(WordsOf(m), (Words{u"Zebra", u"dog"}));
  EXPECT_TRUE(HasEntryFor(ws, u"emus"));
  EXPECT_FALSE(HasEntryFor(ws, u"12"));
}

TEST_F(MissedWordsTest, WritesAtMostEveryFewSecondsAndReadsBack) {
  FaultEnv env;
  MissedWords m = Make(&env);
  EXPECT_TRUE(m.Load().IsNotFound());
  EXPECT_TRUE(m.Flush(1000).ok());  // nothing to write
  EXPECT_FALSE(env.Exists(m.path()));
  m.Record(u"alpha", 1000);
  ASSERT_TRUE(m.Flush(1000).ok());  // the first write is due at once
  EXPECT_EQ(OnDisk(), (Words{u"alpha"}));
  m.Record(u"beta", 1001);
  const int writes = env.count(Call::kWrite);
  ASSERT_TRUE(m.Flush(1000 + kMissedFlushSeconds - 1).ok());
  EXPECT_EQ(env.count(Call::kWrite), writes);
  EXPECT_EQ(OnDisk(), (Words{u"alpha"}));
  ASSERT_TRUE(m.Flush(1000 + kMissedFlushSeconds).ok());
  EXPECT_EQ(OnDisk(), (Words{u"beta", u"alpha"}));
  // A clock set back does not hold the next write off.
  m.Record(u"gamma", 1002);
  ASSERT_TRUE(m.Flush(10).ok());
  EXPECT_EQ(OnDisk(), (Words{u"gamma", u"beta", u"alpha"}));
  EXPECT_FALSE(m.dirty());
  // The times come back too.
  MissedWords back = Make();
  ASSERT_TRUE(back.Load().ok());
  EXPECT_EQ(back.words(), m.words());
  EXPECT_FALSE(env.Exists(m.path() + ".part"));
}

TEST_F(MissedWordsTest, ADamagedFileIsAnEmptyListReplacedAtTheNextWrite) {
  MissedWords m = Make();
  const struct {
    const char* text;
    bool corrupt;
    Words words;
  } cases[] = {
      {"not json", true, {}},
      {"[1, 2]", true, {}},
      {R"({"words": {"word": "x"}})", true, {}},
      {R"({"words": [{"word": "ok", "time": 5}, {"word": 3, "time": 1}, {"word": "notime"},
                     "x", {"word": "OK", "time": 4}, {"word": "??", "time": 3},
                     {"word": "next", "time": 2}], "later": true})",
       false,
       {u"ok", u"next"}},  // the wrong ones, the second "ok" and one without letters skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::WriteFile(m.path(), c.text);
    const Status st = m.Load();
    EXPECT_EQ(st.IsCorruption(), c.corrupt) << st.ToString();
    EXPECT_EQ(WordsOf(m), c.words);
  }
  std::string many = R"({"words": [)";
  for (size_t k = 0; k < kMaxMissedWords + 50; ++k) {
    if (k) many += ",";
    many += R"({"word": ")";
    many += Utf16ToUtf8(LetterWord(k));
    many += R"(", "time": 1})";
  }
  test::WriteFile(m.path(), many + "]}");
  ASSERT_TRUE(m.Load().ok());
  ASSERT_EQ(m.words().size(), kMaxMissedWords);
  EXPECT_EQ(m.words().back().word, LetterWord(kMaxMissedWords - 1));

  test::WriteFile(m.path(), "garbage");
  ASSERT_TRUE(m.Load().IsCorruption());
  m.Clear();
  ASSERT_TRUE(m.FlushNow().ok());
  EXPECT_TRUE(Make().Load().ok());
  EXPECT_TRUE(OnDisk().empty());
}

// A failure, a crash, or a power failure after a crash, at any call of a
// write: the file holds the old list or the new one, whole.
TEST_F(MissedWordsTest, AFailureAtAnyCallLeavesTheOldListOrTheNew) {
  const Words old_list = {u"old"};
  const Words new_list = {u"new", u"old"};
  test::CallCounts counts{};
  {
    FaultEnv env;
    MissedWords m = Make(&env);
    m.Record(u"old", 1);
    ASSERT_TRUE(m.FlushNow().ok());
    m.Record(u"new", 2);
    env.ResetCounts();
    ASSERT_TRUE(m.FlushNow().ok());
    counts = env.counts();
  }
  int scenarios = 0;
  for (Call kind : test::kAllCalls) {
    for (int k = 1; k <= counts[static_cast<int>(kind)]; ++k) {
      for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(std::string(test::CallName(kind)) + " " + std::to_string(k) + " mode " +
                     std::to_string(mode));
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        FaultEnv env;
        MissedWords m = Make(&env);
        m.Record(u"old", 1);
        ASSERT_TRUE(m.FlushNow().ok());
        m.Record(u"new", 2);
        env.ResetCounts();
        env.set_tear(FaultEnv::Tear::kHalf);
        if (mode == 0)
          env.FailCall(kind, k);
        else
          env.CrashAt(kind, k);
        bool crashed = false;
        Status st;
        try {
          st = m.FlushNow();
        } catch (const test::SimulatedCrash&) {
          crashed = true;
        }
        if (mode == 2) env.DropUnsyncedData();
        const Words disk = OnDisk();
        EXPECT_TRUE(disk == old_list || disk == new_list) << disk.size();
        if (!crashed && !st.ok()) {
          // Failed: the old list stays, the part is gone, and the next
          // write goes through.
          EXPECT_EQ(disk, old_list);
          EXPECT_FALSE(env.Exists(m.path() + ".part"));
          EXPECT_TRUE(m.dirty());
          env.ClearFaults();
          ASSERT_TRUE(m.Flush(100).ok());
          EXPECT_EQ(OnDisk(), new_list);
        }
        ++scenarios;
      }
    }
  }
  EXPECT_GE(scenarios, 15);
}

// --- lexara-cli misses -------------------------------------------------------

int Cli(const ScratchDir& dir, const std::vector<std::string>& args, std::string* out) {
  const test::CliResult r = test::RunCli(dir, args);
  *out = r.out;
  return r.status;
}

std::vector<std::pair<std::string, std::string>> Snapshot(const ScratchDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files.emplace_back(e.path().filename(), test::ReadFile(e.path()));
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(MissedWordsTest, CliListsNewestFirstWithoutWordsFoundAndClears) {
  cfg_.m_arrDicts.push_back(CDictInfo(u"U"));
  ASSERT_TRUE(WriteConfig(Env::Default(), dir_.path(), cfg_));
  test::WriteFile(dir_.File("T.DIC"), test::Utf16Lines({u"a@a", u"cat@feline", u"z@z"}, u"\r\n"));
  {
    CWordString ws(Env::Default(), dir_.path(), &cfg_);
    ASSERT_TRUE(ws.OpenWordBase());
  }
  MissedWords t = Make();
  t.Record(u"dog", 10);
  t.Record(u"cats", 20);  // has an entry by now, through its base form
  t.Record(u"Ökonom", 30);
  ASSERT_TRUE(t.FlushNow().ok());
  MissedWords u(Env::Default(), dir_.path(), cfg_.m_arrDicts[1]);
  u.Record(u"other", 40);
  ASSERT_TRUE(u.FlushNow().ok());

  const auto before = Snapshot(dir_);
  std::string out;
  ASSERT_EQ(Cli(dir_, {"misses"}, &out), 0);
  EXPECT_EQ(JsonLines(out), JsonLines("{\"word\":\"Ökonom\",\"time\":30}\n"
                                      "{\"word\":\"dog\",\"time\":10}\n"));
  ASSERT_EQ(Cli(dir_, {"misses", "--dict", "U"}, &out), 0);
  EXPECT_EQ(JsonLines(out), JsonLines("{\"word\":\"other\",\"time\":40}\n"));
  ASSERT_EQ(Cli(dir_, {"--dict", "U", "misses"}, &out), 0);
  EXPECT_EQ(JsonLines(out).size(), 1u);
  EXPECT_EQ(Cli(dir_, {"misses", "--dict", "nope"}, &out), 2);
  EXPECT_EQ(Snapshot(dir_), before);  // listing writes nothing

  ASSERT_EQ(Cli(dir_, {"misses", "--clear"}, &out), 0);
  ASSERT_EQ(Cli(dir_, {"misses"}, &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(OnDisk().empty());
  ASSERT_EQ(Cli(dir_, {"misses", "--dict", "U"}, &out), 0);
  EXPECT_EQ(JsonLines(out).size(), 1u);  // another dictionary's list stays
}

}  // namespace
}  // namespace lexara
