// Reversed dictionaries: a three-entry English-Russian dictionary read the
// other way round (entries, links, senses, phrases, ranking, labels left
// out, the source untouched), the forms grouped under their Hunspell stems,
// the command line, and make run's RusEng made from the installed Mueller.
#include "formats/reverse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli_runner.h"
#include "config/settings.h"
#include "test_util.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ReadFile;
using test::ScratchDir;

// Written as an import of Mueller writes its entries: the bold headword,
// parts in divs, sense numbers in bold, labels in italics, transcriptions
// in brackets.
const std::vector<std::u16string> kThreeEntries = {
    u"cat@<b>Cat</b> <div><b>1)</b> кошка; кот</div>"
    u"<div><b>2)</b> <i>зоол.</i> животное семейства кошачьих</div>",
    u"kitten@<b>kitten</b> котёнок, маленькая кошка",
    u"walk@<b>walk</b> <div><span style=\"color:#8b4513\">[wɔ:k]</span></div>"
    u"<div><b>1)</b> ходьба</div><div><b>2)</b> прогулка; to go for a walk пойти погулять</div>",
};

// A data folder with the dictionary "ER" of those lines.
struct Folder {
  ScratchDir dir;
  AppConfig cfg = test::OneDictConfig(u"ER");
  explicit Folder(const std::vector<std::u16string>& lines = kThreeEntries) {
    test::WriteFile(dir.File("ER.DIC"), test::Utf16Lines(lines, u"\r\n"));
    EXPECT_TRUE(WriteConfig(Env::Default(), dir.path(), cfg));
  }
  // The entry text of key in the dictionary name; "" when it has none.
  std::string Entry(const std::u16string& name, const std::u16string& key) {
    AppConfig c = cfg;
    c.m_nCurDict = -1;
    for (size_t k = 0; k < c.m_arrDicts.size(); ++k)
      if (c.m_arrDicts[k].m_strName == name) c.m_nCurDict = static_cast<int32_t>(k);
    EXPECT_GE(c.m_nCurDict, 0);
    CWordString ws(Env::Default(), dir.path(), &c);
    ws.SetReadOnly(true);
    EXPECT_TRUE(ws.OpenWordBase());
    std::u16string text;
    bool exact = false;
    ws.FindWord(key, &text, &exact);
    return exact ? Utf16ToUtf8(text) : "";
  }
  Status Reverse(const std::string& hunspell_folder, ReverseCounts* counts,
                 size_t max_links = ReverseOptions().max_links) {
    ReverseOptions options;
    options.hunspell_folder = hunspell_folder;
    options.max_links = max_links;
    test::RecordingPrompts prompts;
    return ReverseDictionary(Env::Default(), dir.path(), &cfg, u"ER", u"RE", options,
                             NullProgress(), &prompts, counts);
  }
};

TEST(Reverse, ThreeEntriesTheOtherWayRound) {
  Folder f;
  const std::string source = ReadFile(f.dir.File("ER.DIC"));
  ReverseCounts counts;
  ASSERT_TRUE(f.Reverse("", &counts).ok());
  ASSERT_EQ(f.cfg.m_arrDicts.size(), 2u);
  EXPECT_EQ(f.cfg.m_arrDicts.back().m_strName, u"RE");
  // Cyrillic capitals fold, so "Кошка" finds "кошка".
  EXPECT_NE(f.cfg.m_arrDicts.back().m_strUpCase.find(u'К'), std::u16string::npos);
  EXPECT_EQ(counts.source_entries, 3u);
  EXPECT_EQ(counts.entries, 11u);  // the Russian words, "зоол." not among them
  EXPECT_EQ(ReadFile(f.dir.File("ER.DIC")), source);  // only read
  // Its links lead to the source: "Lexara.json" names it.
  EXPECT_EQ(ReadSettings(Env::Default(), f.dir.path()).source,
            (std::map<std::u16string, std::u16string>{{u"RE", u"ER"}}));

  struct Case {
    std::u16string key;
    std::string entry;
  };
  const Case cases[] = {
      // Where it stands first ranks first; the link is the headword as written.
      {u"кошка",
       "<b>кошка</b> <div><a href=\"#Cat\">Cat</a> <i>1)</i> <b>кошка</b></div>"
       "<div><a href=\"#kitten\">kitten</a> котёнок, маленькая <b>кошка</b></div>"},
      {u"кот", "<b>кот</b> <div><a href=\"#Cat\">Cat</a> <i>1)</i> <b>кот</b></div>"},
      // The phrase of its own sense, the label left out.
      {u"животное",
       "<b>животное</b> <div><a href=\"#Cat\">Cat</a> <i>2)</i> <b>животное</b> семейства "
       "кошачьих</div>"},
      // The phrase runs to the clause's end, English words and all.
      {u"погулять",
       "<b>погулять</b> <div><a href=\"#walk\">walk</a> <i>2)</i> to go for a walk пойти "
       "<b>погулять</b></div>"},
      {u"ходьба", "<b>ходьба</b> <div><a href=\"#walk\">walk</a> <i>1)</i> <b>ходьба</b></div>"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.Entry(u"RE", c.key), c.entry) << Utf16ToUtf8(c.key);
  // Labels, English words and transcriptions make no entries.
  for (const std::u16string key : {u"зоол", u"walk", u"go", u"wɔk"})
    EXPECT_EQ(f.Entry(u"RE", key), "") << Utf16ToUtf8(key);
}

TEST(Reverse, RankedByPlaceThenByTheSizeOfThePhrase) {
  Folder f({
      u"alpha@<b>alpha</b> слово",                   // first, alone
      u"beta@<b>beta</b> слово, речь",               // first, in a phrase of two
      u"delta@<b>delta</b> речь; слово",             // second
      u"gamma@<b>gamma</b> слово; и ещё раз слово",  // the first place counts, once
      u"omega@<b>omega</b> <b>1)</b> речь <b>2)</b> слово",
  });
  ReverseCounts counts;
  ASSERT_TRUE(f.Reverse("", &counts).ok());
  const std::string e = f.Entry(u"RE", u"слово");
  std::vector<size_t> at;
  for (const char* head : {"#alpha", "#gamma", "#beta", "#delta", "#omega"}) {
    at.push_back(e.find(head));
    ASSERT_NE(at.back(), std::string::npos) << head << " in " << e;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << e;
  EXPECT_EQ(e.find("#gamma", at[1] + 1), std::string::npos) << e;
}

TEST(Reverse, TheLinksBeyondTheMostAreCounted) {
  Folder f;
  ReverseCounts counts;
  ASSERT_TRUE(f.Reverse("", &counts, 1).ok());
  EXPECT_EQ(f.Entry(u"RE", u"кошка"),
            "<b>кошка</b> <div><a href=\"#Cat\">Cat</a> <i>1)</i> <b>кошка</b></div>"
            "<div>+ 1 more</div>");
  EXPECT_EQ(counts.links, 11u);  // one for each word
}

TEST(Reverse, RefusalsLeaveNothingBehind) {
  Folder f;
  ReverseCounts counts;
  test::RecordingPrompts prompts;
  // A taken name, as an import refuses it.
  EXPECT_TRUE(ReverseDictionary(Env::Default(), f.dir.path(), &f.cfg, u"ER", u"ER", {},
                                NullProgress(), &prompts, &counts)
                  .IsInvalidArgument());
  EXPECT_TRUE(ReverseDictionary(Env::Default(), f.dir.path(), &f.cfg, u"XX", u"RE", {},
                                NullProgress(), &prompts, &counts)
                  .IsNotFound());
  // Entries of one script only: nothing to reverse.
  Folder latin({u"cat@<b>cat</b> a small animal", u"dog@<b>dog</b> a larger one"});
  const Status st = ReverseDictionary(Env::Default(), latin.dir.path(), &latin.cfg, u"ER", u"RE",
                                      {}, NullProgress(), &prompts, &counts);
  EXPECT_TRUE(st.IsCorruption()) << st.message();
  for (Folder* g : {&f, &latin}) {
    EXPECT_EQ(g->cfg.m_arrDicts.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(g->dir.File("RE.DIC")));
    EXPECT_FALSE(std::filesystem::exists(g->dir.File("TEMP.DIC")));
  }
}

TEST(Reverse, FormsGoUnderTheirHunspellStem) {
  if (!std::filesystem::exists(std::string(kHunspellFolder) + "ru_RU.dic"))
    GTEST_SKIP() << "hunspell-ru is not installed (scripts/install-deps.sh installs it)";
  const std::vector<std::u16string> lines = {
      u"cat@<b>cat</b> кошка",
      u"whisker@<b>whisker</b> усы кошки",
      u"whiskered@<b>whiskered</b> с усами (о кошке)",
  };
  Folder stems(lines), forms(lines);
  ReverseCounts counts;
  ASSERT_TRUE(stems.Reverse(kHunspellFolder, &counts).ok());
  EXPECT_EQ(counts.stemmer, "ru_RU");
  const std::string e = stems.Entry(u"RE", u"кошка");
  for (const char* link : {"#cat\"", "#whisker\"", "#whiskered\""})
    EXPECT_NE(e.find(link), std::string::npos) << link << " in " << e;
  EXPECT_NE(e.find("усы <b>кошки</b>"), std::string::npos) << e;  // the form as it stands
  EXPECT_EQ(stems.Entry(u"RE", u"кошки"), "");
  // "усы" and "усами" under one stem.
  const std::string whiskers = stems.Entry(u"RE", u"ус");
  EXPECT_NE(whiskers.find("#whiskered\""), std::string::npos) << whiskers;
  EXPECT_NE(whiskers.find("#whisker\""), std::string::npos) << whiskers;
  EXPECT_EQ(stems.Entry(u"RE", u"усами"), "");
  // Without the stemmer, each form is a headword of its own.
  ASSERT_TRUE(forms.Reverse("", &counts).ok());
  EXPECT_EQ(counts.stemmer, "");
  EXPECT_NE(forms.Entry(u"RE", u"кошки"), "");
  EXPECT_EQ(forms.Entry(u"RE", u"кошка").find("#whisker"), std::string::npos);
}

TEST(Reverse, TheOfferedName) {
  AppConfig cfg = test::OneDictConfig(u"EngRus");
  cfg.m_arrDicts.push_back(cfg.m_arrDicts[0]);
  cfg.m_arrDicts.back().m_strName = u"RusEng";
  ScratchDir dir;
  EXPECT_EQ(ReversedName(Env::Default(), dir.path(), cfg, u"EngRus"), u"RusEng2");
  EXPECT_EQ(ReversedName(Env::Default(), dir.path(), cfg, u"DeEn"), u"EnDe");
  EXPECT_EQ(ReversedName(Env::Default(), dir.path(), cfg, u"Mueller"), u"MuellerRev");
  test::WriteFile(dir.File("MuellerRev.DIC"), "");
  EXPECT_EQ(ReversedName(Env::Default(), dir.path(), cfg, u"Mueller"), u"MuellerRev2");
}

// --- the command line ------------------------------------------------------------

TEST(ReverseCli, ReversesAndRefuses) {
  Folder f;
  auto r = test::RunCli(f.dir, {"reverse", "ER", "RE", "--hunspell", ""});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 entries read"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("11 entries written"), std::string::npos) << r.out;
  r = test::RunCli(f.dir, {"--dict", "RE", "lookup", "Кошка"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["match"], "exact");
  EXPECT_EQ(lines[0]["entry"],
            "<b>кошка</b> <div><a href=\"#Cat\">Cat</a> <i>1)</i> <b>кошка</b></div>"
            "<div><a href=\"#kitten\">kitten</a> котёнок, маленькая <b>кошка</b></div>");
  EXPECT_EQ(test::RunCli(f.dir, {"reverse", "ER", "RE"}).status, 1);  // taken
  EXPECT_EQ(test::RunCli(f.dir, {"reverse", "XX", "RX"}).status, 2);  // no such dictionary
  EXPECT_EQ(test::RunCli(f.dir, {"reverse", "ER"}).status, 2);        // usage
}

// make run's RusEng: Mueller reversed by prepare-run-data.sh, ходьба found.
TEST(ReverseCli, MakeRunPreparesRusEngFromMueller) {
  if (!std::filesystem::exists("/usr/share/dictd/mueller7.index"))
    GTEST_SKIP() << "mueller7-dict is not installed";
  ScratchDir data;
  const std::string build = std::filesystem::path(LEXARA_CLI_PATH).parent_path().string();
  const std::string cmd =
      "bash " + test::ShellQuote(std::string(LEXARA_SOURCE_DIR) + "/scripts/prepare-run-data.sh") +
      " " + test::ShellQuote(build) + " " + test::ShellQuote(data.path()) + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto r = test::RunCli(data, {"--dict", "RusEng", "lookup", "ходьба", "кошка"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = test::JsonLines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(line["match"], "exact") << line.dump();
  const std::string walk = lines[0]["entry"], cat = lines[1]["entry"];
  EXPECT_NE(walk.find("<a href=\"#walk\">walk</a>"), std::string::npos) << walk;
  EXPECT_NE(cat.find("<a href=\"#cat\">cat</a>"), std::string::npos) << cat;
}

}  // namespace
}  // namespace lexara
