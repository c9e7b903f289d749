// Word forms through Hunspell: real words of Russian, German, French and
// English on small dictionaries opened as the reading commands open them,
// the order against the built-in English rules, the pool, the list of
// installed dictionaries and the guess for a new dictionary.
#include "wordbase/stems.h"

#include <gtest/gtest.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/settings.h"
#include "test_util.h"
#include "wordbase/lookup.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ScratchDir;

// A dictionary "D" of the given headwords (each entry "<headword>!"), saved
// with its offset index, then opened in place as lookups open it.
class StemDict {
 public:
  explicit StemDict(std::vector<std::u16string> words) : cfg_(test::OneDictConfig(u"D")) {
    std::sort(words.begin(), words.end());
    std::vector<std::u16string> lines;
    for (const auto& w : words) lines.push_back(w + u"@" + w + u"!");
    test::WriteFile(dir_.File("D.DIC"), test::Utf16Lines(lines, u"\r\n"));
    CWordString builder(Env::Default(), dir_.path(), &cfg_);
    EXPECT_TRUE(builder.OpenWordBase());
    ws_ = std::make_unique<CWordString>(Env::Default(), dir_.path(), &cfg_);
    ws_->SetReadOnly(true);
    EXPECT_TRUE(ws_->OpenForReading());
  }
  CWordString& ws() { return *ws_; }
  // The headword an outcome shows; "" for none.
  std::string Shown(const LookupOutcome& out) {
    if (out.index == kNoPosition || out.match == LookupOutcome::Match::kNone) return "";
    return Utf16ToUtf8(ws_->GetHeadwordAt(out.index));
  }

 private:
  ScratchDir dir_;
  AppConfig cfg_;
  std::unique_ptr<CWordString> ws_;
};

StemmerPool& Pool() {
  static StemmerPool pool;
  return pool;
}

Stemmer* Need(const std::string& name) {
  Stemmer* s = Pool().Get(name);
  EXPECT_NE(s, nullptr) << name << " is not installed (scripts/install-deps.sh)";
  return s;
}

TEST(StemsTest, BaseFormsOfOtherLanguages) {
  struct Case {
    const char* hunspell;
    std::vector<std::u16string> words;
    const char* typed;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"ru_RU", {u"кот", u"кошка", u"стол"}, "кошки", "кошка"},
      {"ru_RU", {u"кот", u"кошка", u"стол"}, "  Кошек ", "кошка"},
      {"ru_RU", {u"кот", u"кошка", u"стол"}, "столы", "стол"},
      {"de_DE", {u"haus", u"maus"}, "Häuser", "haus"},
      {"de_DE", {u"haus", u"maus"}, "häuser", "haus"},  // a noun typed small
      {"fr", {u"chat", u"cheval"}, "chevaux", "cheval"},
      // The English rules make "ty" of it; Hunspell knows better.
      {"en_US", {u"tie", u"top"}, "ties", "tie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hunspell) + " " + c.typed);
    StemDict d(c.words);
    const Stemmer* stemmer = Need(c.hunspell);
    const LookupOutcome plain = LookupWord(d.ws(), U16(c.typed));
    EXPECT_EQ(plain.match, LookupOutcome::Match::kNone);  // found by the stems alone
    const LookupOutcome out = LookupWordWithStems(d.ws(), U16(c.typed), stemmer);
    EXPECT_EQ(MatchName(out.match), std::string("base"));
    EXPECT_EQ(d.Shown(out), c.shown);
    EXPECT_EQ(Utf16ToUtf8(out.rule), std::string("Hunspell ") + c.hunspell);
  }
}

TEST(StemsTest, ExactMatchesAndMissesStayAsTheyAre) {
  StemDict d({u"кот", u"кошка", u"стол"});
  const Stemmer* ru = Need("ru_RU");
  LookupOutcome out = LookupWordWithStems(d.ws(), u"кошка", ru);
  EXPECT_EQ(out.match, LookupOutcome::Match::kExact);
  EXPECT_EQ(d.Shown(out), "кошка");
  // A word Hunspell knows whose stem the dictionary lacks, one it does not
  // know, and texts without letters.
  for (const char* typed : {"собаки", "ыыыы", "", "  ", "123"}) {
    SCOPED_TRACE(typed);
    const LookupOutcome plain = LookupWord(d.ws(), U16(typed));
    LookupOutcome with = plain;
    EXPECT_FALSE(TryStems(d.ws(), ru, U16(typed), &with));
    EXPECT_EQ(with.match, plain.match);
    EXPECT_EQ(with.index, plain.index);
  }
  // Without a Hunspell dictionary nothing is tried.
  LookupOutcome none = LookupWord(d.ws(), u"кошки");
  EXPECT_FALSE(TryStems(d.ws(), nullptr, u"кошки", &none));
  EXPECT_EQ(none.match, LookupOutcome::Match::kNone);
}

// Hunspell stems "caring" to "car" and "hoping" to "hop"; the English rules
// find "care" and "hope", and for an English dictionary they win. A French
// dictionary's "fines" is "fin" (Hunspell) rather than "fine" (the rules).
TEST(StemsTest, EnglishKeepsItsBuiltInRulesFirst) {
  StemDict en({u"car", u"care", u"hop", u"hope"});
  const Stemmer* us = Need("en_US");
  for (auto [typed, rules, hunspell] :
       {std::tuple{"caring", "care", "car"}, std::tuple{"hoping", "hope", "hop"}}) {
    SCOPED_TRACE(typed);
    uint64_t index = 0;
    ASSERT_TRUE(FindStemForm(en.ws(), *us, U16(typed), &index));
    EXPECT_EQ(Utf16ToUtf8(en.ws().GetHeadwordAt(index)), hunspell);
    const LookupOutcome out = LookupWordWithStems(en.ws(), U16(typed), us);
    EXPECT_EQ(out.match, LookupOutcome::Match::kBase);
    EXPECT_EQ(en.Shown(out), rules);
    EXPECT_EQ(out.rule, u"-ing → -e");  // the built-in rule, not Hunspell
  }
  StemDict fr({u"fin", u"fine"});
  EXPECT_EQ(fr.Shown(LookupWord(fr.ws(), u"fines")), "fine");
  EXPECT_EQ(fr.Shown(LookupWordWithStems(fr.ws(), u"fines", Need("en_US"))), "fine");
  const LookupOutcome french = LookupWordWithStems(fr.ws(), u"fines", Need("fr"));
  EXPECT_EQ(french.match, LookupOutcome::Match::kBase);
  EXPECT_EQ(fr.Shown(french), "fin");
}

TEST(StemsTest, ThePoolLoadsEachDictionaryOnce) {
  StemmerPool pool;
  EXPECT_EQ(pool.Get(""), nullptr);
  EXPECT_EQ(pool.Get("none"), nullptr);
  EXPECT_EQ(pool.Get("xx_XX"), nullptr);
  EXPECT_EQ(pool.Get("../hunspell/ru_RU"), nullptr);  // names a file elsewhere
  Stemmer* ru = pool.Get("ru_RU");
  ASSERT_NE(ru, nullptr);
  EXPECT_EQ(pool.Get("ru_RU"), ru);
  EXPECT_FALSE(ru->english());
  ASSERT_NE(pool.Get("en_US"), nullptr);
  EXPECT_TRUE(pool.Get("en_US")->english());
}

TEST(StemsTest, TheInstalledDictionariesAreThoseWithBothFiles) {
  ScratchDir dir;
  for (const char* f : {"a.aff", "a.dic", "b.aff", "c.dic", ".h.aff", ".h.dic", "none.aff",
                        "none.dic", "z_ZZ.aff", "z_ZZ.dic"})
    test::WriteFile(dir.File(f), "SET UTF-8\n");
  std::filesystem::create_directory(dir.File("d.aff"));
  test::WriteFile(dir.File("d.dic"), "");
  std::filesystem::create_symlink(dir.File("a.aff"), dir.File("a_BE.aff"));
  std::filesystem::create_symlink(dir.File("a.dic"), dir.File("a_BE.dic"));
  std::filesystem::create_symlink(dir.File("gone.aff"), dir.File("e.aff"));
  test::WriteFile(dir.File("e.dic"), "");
  EXPECT_EQ(ListHunspellDictionaries(dir.path()), (std::vector<std::string>{"a", "a_BE", "z_ZZ"}));
  EXPECT_TRUE(ListHunspellDictionaries(dir.File("missing/")).empty());
  const auto installed = ListHunspellDictionaries();
  for (const char* name : {"de_DE", "en_US", "fr", "ru_RU"})
    EXPECT_NE(std::find(installed.begin(), installed.end(), name), installed.end()) << name;
}

TEST(StemsTest, TheGuessForANewDictionary) {
  const std::vector<std::string> installed = {"de_AT", "de_DE", "en_GB", "en_US",
                                              "fr",    "fr_BE", "ru_RU"};
  struct Case {
    std::vector<int> scripts;
    const char* declared;
    std::vector<std::string> installed;
    const char* guess;
  };
  const std::vector<Case> cases = {
      {{USCRIPT_CYRILLIC}, "", installed, "ru_RU"},
      {{USCRIPT_CYRILLIC, USCRIPT_LATIN}, "rus", installed, "ru_RU"},
      {{USCRIPT_LATIN}, "", installed, "en_US"},
      {{USCRIPT_LATIN}, "de", installed, "de_DE"},
      {{USCRIPT_LATIN}, "German", installed, "de_DE"},
      {{USCRIPT_LATIN}, "fr-FR", installed, "fr"},
      {{USCRIPT_LATIN}, "fre", {"fr_BE", "fr_CA"}, "fr_BE"},
      {{USCRIPT_LATIN}, "en_GB", {"en_GB"}, "en_GB"},
      {{}, "ru", installed, "ru_RU"},
      // The declared language is the translations' when the headwords are
      // in another script.
      {{USCRIPT_CYRILLIC}, "en", installed, "ru_RU"},
      {{USCRIPT_LATIN}, "ru", installed, "en_US"},
      {{USCRIPT_ARMENIAN}, "", installed, "none"},
      {{USCRIPT_ARMENIAN}, "", {"hy_AM"}, "hy_AM"},
      {{USCRIPT_HAN}, "", installed, "none"},
      {{USCRIPT_LATIN}, "klingon", installed, "en_US"},
      {{USCRIPT_CYRILLIC}, "", {}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.declared) + " " + std::to_string(c.scripts.size()));
    EXPECT_EQ(GuessHunspellDictionary(c.scripts, c.declared, c.installed), c.guess);
  }
  // From the headwords of a word base, among the dictionaries installed.
  StemDict rus({u"кот", u"кошка", u"стол", u"cat"});
  EXPECT_EQ(GuessHunspellForWordBase(rus.ws(), ""), "ru_RU");
  EXPECT_EQ(GuessHunspellForWordBase(rus.ws(), "en"), "ru_RU");
  StemDict deu({u"haus", u"maus", u"straße"});
  EXPECT_EQ(GuessHunspellForWordBase(deu.ws(), "deu"), "de_DE");
  test::ScratchDir empty;
  EXPECT_EQ(GuessHunspellForWordBase(deu.ws(), "deu", empty.path()), "none");
}

// What an import stores: the guess for the new dictionary, once; a value
// already there (the user's choice) is kept, and a dictionary that cannot
// be read leaves the settings as they are.
TEST(StemsTest, TheGuessIsRememberedOnce) {
  ScratchDir dir;
  AppConfig cfg;
  for (const char16_t* name : {u"EngRus", u"RusEng", u"Han", u"Gone"})
    cfg.m_arrDicts.emplace_back(name);
  auto write = [&](const std::u16string& name, std::vector<std::u16string> lines) {
    std::sort(lines.begin(), lines.end());
    test::WriteFile(dir.File(Utf16ToUtf8(name) + ".DIC"), test::Utf16Lines(lines, u"\r\n"));
    AppConfig one = test::OneDictConfig(name);
    CWordString ws(Env::Default(), dir.path(), &one);
    ASSERT_TRUE(ws.OpenWordBase());
  };
  write(u"RusEng", {u"кот@cat", u"кошка@cat", u"стол@table"});
  write(u"EngRus", {u"cat@кот", u"table@стол"});
  write(u"Han", {u"猫@cat", u"狗@dog"});
  Env* env = Env::Default();
  EXPECT_EQ(RememberHunspellGuess(env, dir.path(), cfg, u"RusEng"), "ru_RU");
  EXPECT_EQ(RememberHunspellGuess(env, dir.path(), cfg, u"Han"), "none");
  EXPECT_EQ(RememberHunspellGuess(env, dir.path(), cfg, u"Gone"), "");
  EXPECT_EQ(RememberHunspellGuess(env, dir.path(), cfg, u"Nowhere"), "");
  Settings s = ReadSettings(env, dir.path());
  EXPECT_EQ(s.hunspell,
            (std::map<std::u16string, std::string>{{u"RusEng", "ru_RU"}, {u"Han", "none"}}));
  s.hunspell[u"EngRus"] = "none";  // chosen by the user
  s.hunspell[u"RusEng"] = "uk_UA";
  ASSERT_TRUE(WriteSettings(env, dir.path(), s).ok());
  EXPECT_EQ(RememberHunspellGuess(env, dir.path(), cfg, u"EngRus"), "none");
  EXPECT_EQ(RememberHunspellGuess(env, dir.path(), cfg, u"RusEng"), "uk_UA");
  EXPECT_EQ(ReadSettings(env, dir.path()), s);
}

}  // namespace
}  // namespace lexara
