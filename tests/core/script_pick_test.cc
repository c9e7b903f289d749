// Following the input language: the table of typed texts and dictionaries
// that decides which dictionary a word goes to, and the headword sample
// that stands in for case strings that say nothing of the script.
#include "wordbase/script_pick.h"

#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "test_util.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

const std::u16string kLatinUp = kDefaultUpCase;
const std::u16string kLatinLo = kDefaultLoCase;
const std::u16string kCyrUp = u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
const std::u16string kCyrLo = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
const std::u16string kArmUp = u"ԱԲԳԴԵԶԷԸԹԺԻԼԽԾԿՀՁՂՃՄՅՆՇՈՉՊՋՌՍՎՏՐՑՒՓՔՕՖ";
const std::u16string kArmLo = u"աբգդեզէըթժիլխծկհձղճմյնշոչպջռսվտրցւփքօֆ";

ScriptProfile Latin(std::vector<int> sample = {}) { return {kLatinUp, kLatinLo, sample}; }
// What an import with --cases auto gives: the Latin pairs and the source's.
ScriptProfile Cyrillic() { return {kLatinUp + kCyrUp, kLatinLo + kCyrLo, {}}; }
ScriptProfile Armenian() { return {kLatinUp + kArmUp, kLatinLo + kArmLo, {}}; }
// The default case strings over Cyrillic headwords.
ScriptProfile CyrillicBySample() { return Latin({USCRIPT_CYRILLIC}); }
ScriptProfile French() { return {kLatinUp + u"ÉÈÀÇ", kLatinLo + u"éèàç", {}}; }

TEST(ScriptPickTest, TheTypedScriptPicksTheDictionary) {
  // EngRus, RusEng, EngArm, ArmEng.
  const std::vector<ScriptProfile> four = {Latin(), Cyrillic(), Latin(), Armenian()};
  const std::vector<ScriptProfile> sampled = {Latin(), CyrillicBySample()};
  const std::vector<ScriptProfile> two_cyrillic = {Latin(), Cyrillic(), CyrillicBySample()};
  const std::vector<ScriptProfile> french = {Latin(), French()};
  const std::vector<ScriptProfile> latin_sampled = {Latin({USCRIPT_LATIN}), French()};
  struct Case {
    const char* what;
    const std::vector<ScriptProfile>* dicts;
    const char* typed;
    int current;
    int came_from;
    int pick;
  };
  const std::vector<Case> cases = {
      {"Cyrillic into EngRus", &four, "кошка", 0, -1, 1},
      {"with a capital", &four, "  Кошка ", 0, -1, 1},
      {"Armenian into EngRus", &four, "կատու", 0, -1, 3},
      {"Armenian into RusEng", &four, "կատու", 1, -1, 3},
      {"the current dictionary's own", &four, "cat", 0, -1, -1},
      {"Cyrillic into RusEng", &four, "кошка", 1, -1, -1},
      {"Latin into RusEng: two Latin ones", &four, "cat", 1, -1, -1},
      {"Latin into RusEng, back", &four, "cat", 1, 0, 0},
      {"back to EngArm", &four, "cat", 1, 2, 2},
      {"came from one that lacks them", &four, "cat", 1, 3, -1},
      {"one letter its own", &four, "кот cat", 0, -1, -1},
      {"two scripts no one holds", &four, "котկատու", 0, -1, -1},
      {"Greek: nobody's", &four, "γάτα", 0, -1, -1},
      {"no letters", &four, "123 !?", 0, -1, -1},
      {"empty", &four, "", 0, -1, -1},
      {"a current dictionary out of range", &four, "кошка", 7, -1, -1},
      {"a negative one", &four, "кошка", -1, -1, -1},
      // A letter outside the case strings counts by the headwords' script.
      {"ё outside the case strings", &four, "ёлка", 0, -1, -1},
      {"ё with a sample", &sampled, "ёлка", 0, -1, 1},
      {"Cyrillic by the sample", &sampled, "кошка", 0, -1, 1},
      {"Latin back, one Latin holder", &sampled, "cat", 1, -1, 0},
      {"two Cyrillic dictionaries", &two_cyrillic, "кошка", 0, -1, -1},
      {"two, and one came from", &two_cyrillic, "кошка", 0, 2, 2},
      {"a letter of the French strings", &french, "é", 0, -1, 1},
      {"French strings, Latin word", &french, "café", 0, -1, -1},
      {"French letters back", &french, "cat", 1, -1, -1},  // FraRus is Latin too
      {"Latin by the sample", &latin_sampled, "é", 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PickDictionaryByScript(U16(c.typed), *c.dicts, c.current, c.came_from), c.pick);
  }
}

TEST(ScriptPickTest, OwnLettersOfAProfile) {
  EXPECT_TRUE(OwnsLetter(Latin(), U'q'));
  EXPECT_TRUE(OwnsLetter(Latin(), U'Q'));
  EXPECT_FALSE(OwnsLetter(Latin(), U'é'));
  EXPECT_TRUE(OwnsLetter(Latin({USCRIPT_LATIN}), U'é'));
  EXPECT_FALSE(OwnsLetter(Cyrillic(), U'q'));  // Latin pairs of a Cyrillic dictionary
  EXPECT_TRUE(OwnsLetter(Cyrillic(), U'Ж'));
  EXPECT_FALSE(OwnsLetter(Cyrillic(), U'ё'));
  EXPECT_TRUE(OwnsLetter(CyrillicBySample(), U'ё'));
  EXPECT_FALSE(OwnsLetter(CyrillicBySample(), U'a'));
  // A letter beyond the Basic Multilingual Plane (Gothic).
  EXPECT_TRUE(OwnsLetter(Latin({USCRIPT_GOTHIC}), U'\U00010330'));
  EXPECT_EQ(PickDictionaryByScript(u"\U00010330\U00010331", {Latin(), Latin({USCRIPT_GOTHIC})}, 0),
            1);
}

TEST(ScriptPickTest, TheSampleOfHeadwords) {
  test::ScratchDir dir;
  AppConfig cfg = test::OneDictConfig(u"D");
  // Sorted by code unit: the Latin headwords first, then 40 Cyrillic ones.
  std::vector<std::u16string> lines = {u"abc@x", u"xyz@x"};
  for (int k = 0; k < 40; ++k)
    lines.push_back(std::u16string(u"к") + static_cast<char16_t>(u'а' + k % 32) +
                    static_cast<char16_t>(u'а' + k / 32) + u"1@x");
  std::sort(lines.begin(), lines.end());
  test::WriteFile(dir.File("D.DIC"), test::Utf16Lines(lines, u"\r\n"));
  CWordString ws(Env::Default(), dir.path(), &cfg);
  ASSERT_TRUE(ws.OpenWordBase());
  EXPECT_EQ(SampleHeadwordScripts(ws, 32), (std::vector<int>{USCRIPT_CYRILLIC, USCRIPT_LATIN}));
  EXPECT_EQ(SampleHeadwordScripts(ws, 1), (std::vector<int>{USCRIPT_LATIN}));  // the first
  EXPECT_TRUE(SampleHeadwordScripts(ws, 0).empty());
  EXPECT_EQ(PickDictionaryByScript(u"кот", {Latin(), Latin(SampleHeadwordScripts(ws))}, 0), 1);
}

}  // namespace
}  // namespace lexara
