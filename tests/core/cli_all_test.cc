// lexara-cli lookup --all and the Hunspell stems of lookup, as whole
// processes on small scratch folders: which dictionaries report a hit, that
// the reading writes nothing, and what "Lexara.json" changes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli_runner.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "test_util.h"
#include "wordbase/paths.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using nlohmann::json;
using test::CliResult;
using test::JsonLines;
using test::RunCli;
using test::ScratchDir;

std::map<std::string, std::string> Snapshot(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files[e.path().filename().string()] = test::ReadFile(e.path().string());
  return files;
}

// Cur (current), Eng, Rus (Cyrillic case strings) and Stale (lines appended
// behind its offset index), written and indexed; no lock file, no working
// index.
class CliAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppConfig cfg;
    for (const char16_t* name : {u"Cur", u"Eng", u"Rus", u"Stale"})
      cfg.m_arrDicts.emplace_back(name);
    cfg.m_arrDicts[2].m_strUpCase += u"КОША";
    cfg.m_arrDicts[2].m_strLoCase += u"коша";
    ASSERT_TRUE(WriteConfig(Env::Default(), dir_.path(), cfg));
    Write(cfg, 0, {u"cat", u"cow", u"dog"});
    Write(cfg, 1, {u"cat", u"hope", u"zebra"});
    Write(cfg, 2, {u"cat", u"кот", u"кошка"});
    Write(cfg, 3, {u"cat", u"dog"});
    const std::string stale = EntryFilePathIn(dir_.path(), u"Stale");
    test::WriteFile(stale, test::ReadFile(stale) + test::Utf16Lines({u"eel@eel!"}, u"\r\n"));
    int64_t t = 0;
    ASSERT_TRUE(Env::Default()->ModTime(IndexFilePathIn(dir_.path(), u"Stale"), &t).ok());
    ASSERT_TRUE(Env::Default()->SetModTime(stale, t + 2).ok());
    std::filesystem::remove(dir_.File(kWorkingIndexName));
  }

  void Write(AppConfig cfg, int k, std::vector<std::u16string> words) {
    std::sort(words.begin(), words.end());
    std::vector<std::u16string> lines;
    for (const auto& w : words) lines.push_back(w + u"@" + w + u"!");
    const std::u16string& name = cfg.m_arrDicts[static_cast<size_t>(k)].m_strName;
    test::WriteFile(EntryFilePathIn(dir_.path(), name), test::Utf16Lines(lines, u"\r\n"));
    cfg.m_nCurDict = k;
    CWordString ws(Env::Default(), dir_.path(), &cfg);
    ASSERT_TRUE(ws.OpenWordBase());
  }

  // "dict:match:headword" of every line.
  static std::vector<std::string> Hits(const CliResult& r) {
    std::vector<std::string> out;
    for (const json& j : JsonLines(r.out))
      out.push_back(j.value("dict", "?") + ":" + j.value("match", "?") + ":" +
                    j.value("headword", ""));
    return out;
  }

  ScratchDir dir_;
};

using Strings = std::vector<std::string>;

TEST_F(CliAllTest, EachDictionaryWithAHit) {
  const auto before = Snapshot(dir_);
  const CliResult r =
      RunCli(dir_, {"lookup", "--all", "cat", "cats", "hoping", "КОШКА", "eel", "yak", "123"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Hits(r), (Strings{"Cur:exact:cat", "Eng:exact:cat", "Rus:exact:cat",  // cat
                              "Cur:base:cat", "Eng:base:cat", "Rus:base:cat",     // cats
                              "Eng:base:hope",                                    // hoping
                              "Rus:exact:кошка",                                  // КОШКА
                              "Cur:none:dog",                                     // eel
                              "Cur:none:dog",                                     // yak
                              "Cur:none:dog"}));                                  // 123
  // Each line is the lookup object that dictionary gives alone.
  for (const json& j : JsonLines(r.out)) {
    if (j["dict"] == "Cur") continue;
    const CliResult alone =
        RunCli(dir_, {"--dict", j["dict"].get<std::string>(), "lookup", j["query"]});
    json expected = json::parse(alone.out);
    expected["dict"] = j["dict"];
    EXPECT_EQ(j, expected);
  }
  // Stale is named once, whatever the number of words, and nothing in the
  // folder is written: no lock file, working index or rebuilt offset index.
  const std::string warning = "dictionary Stale not searched: its offset index Stale.DAT is older";
  EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning), r.err.rfind(warning));
  EXPECT_EQ(Snapshot(dir_), before);
}

TEST_F(CliAllTest, TheOptionBelongsToLookup) {
  const CliResult r = RunCli(dir_, {"list", "--all"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown option --all for list"), std::string::npos) << r.err;
  const CliResult help = RunCli(dir_, {"lookup", "--help"});
  EXPECT_NE(help.out.find("lookup [WORD...] [--all]"), std::string::npos) << help.out;
}

TEST_F(CliAllTest, HunspellStemsFromLexaraJson) {
  // No settings: no stems.
  EXPECT_EQ(Hits(RunCli(dir_, {"--dict", "Rus", "lookup", "кошки"})), Strings{"?:none:кошка"});
  // A damaged file is the same, and stays as it is.
  test::WriteFile(dir_.File(kSettingsFileName), "{\"dictionaries\": ");
  EXPECT_EQ(Hits(RunCli(dir_, {"--dict", "Rus", "lookup", "кошки"})), Strings{"?:none:кошка"});
  EXPECT_EQ(test::ReadFile(dir_.File(kSettingsFileName)), "{\"dictionaries\": ");

  Settings s;
  s.hunspell[u"Rus"] = "ru_RU";
  ASSERT_TRUE(WriteSettings(Env::Default(), dir_.path(), s).ok());
  const auto before = Snapshot(dir_);
  const CliResult r =
      RunCli(dir_, {"--dict", "Rus", "lookup", "кошки", "Кошек", "кошка", "собака"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Hits(r), (Strings{"?:base:кошка", "?:base:кошка", "?:exact:кошка", "?:none:кошка"}));
  EXPECT_EQ(JsonLines(r.out)[0]["rule"], "Hunspell ru_RU");
  EXPECT_EQ(JsonLines(r.out)[0]["entry"], "кошка!");
  // The other dictionaries' settings apply to them under --all.
  EXPECT_EQ(Hits(RunCli(dir_, {"lookup", "--all", "кошки"})), Strings{"Rus:base:кошка"});
  // Eng has none: the same word stays unfound there.
  EXPECT_EQ(Hits(RunCli(dir_, {"--dict", "Eng", "lookup", "кошки"})), Strings{"?:none:zebra"});
  EXPECT_EQ(Snapshot(dir_), before);
}

// An import stores the Hunspell dictionary of its headwords' script, and
// lookups use it from then on.
TEST_F(CliAllTest, AnImportGuessesTheHunspellDictionary) {
  ScratchDir src;
  test::WriteFile(src.File("r.tab"), "кошка\tcat\nстол\ttable\n");
  test::WriteFile(src.File("h.tab"), "\xe7\x8c\xab\tcat\n\xe7\x8b\x97\tdog\n");
  ASSERT_EQ(RunCli(dir_, {"import", "tab", src.File("r.tab"), "Imported"}).status, 0);
  ASSERT_EQ(RunCli(dir_, {"import", "tab", src.File("h.tab"), "Han"}).status, 0);
  const Settings s = ReadSettings(Env::Default(), dir_.path());
  EXPECT_EQ(s.hunspell,
            (std::map<std::u16string, std::string>{{u"Imported", "ru_RU"}, {u"Han", "none"}}));
  const CliResult r = RunCli(dir_, {"--dict", "Imported", "lookup", "столы"});
  EXPECT_EQ(Hits(r), Strings{"?:base:стол"});
}

}  // namespace
}  // namespace lexara
