// Finding the dictd and StarDict dictionaries installed on the machine: which
// files count as a dictionary, the titles their files give, the order, the
// folders looked into, and the names they are imported under. The roots are
// scratch folders written here; one case reads the machine's own
// /usr/share/dictd when mueller7-dict is installed.
#include "formats/installed_dicts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "formats/import.h"
#include "gzip_util.h"
#include "test_util.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::Gzip;
using test::ScratchDir;
using test::WriteFile;
namespace fs = std::filesystem;

std::string DictdNumber(uint64_t v) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v % 64]);
    v /= 64;
  } while (v != 0);
  return s;
}

// A dictd pair stem.index and stem.dict (or .dict.dz, gzipped): the
// articles in order, each "headword\ntext"; an index line for each.
void WriteDictd(const std::string& stem, const std::vector<std::pair<std::string, std::string>>& a,
                bool gzip) {
  std::string data, index;
  for (const auto& [headword, text] : a) {
    const std::string article = headword + "\n" + text + "\n";
    index += headword + "\t" + DictdNumber(data.size()) + "\t" + DictdNumber(article.size()) + "\n";
    data += article;
  }
  WriteFile(stem + ".index", index);
  if (gzip)
    WriteFile(stem + ".dict.dz", Gzip(data));
  else
    WriteFile(stem + ".dict", data);
}

// A StarDict triple stem.ifo, stem.idx (or .idx.gz) and stem.dict (or
// .dict.dz) of one word.
void WriteStarDict(const std::string& stem, const std::string& ifo_head, const std::string& book,
                   bool gzip) {
  const std::string dict = "a word";
  std::string idx = "word";
  idx.push_back('\0');
  for (uint32_t v : {0u, static_cast<uint32_t>(dict.size())})
    for (int s = 24; s >= 0; s -= 8) idx.push_back(static_cast<char>(v >> s & 0xFF));
  std::string ifo = ifo_head + "\nversion=2.4.2\n";
  if (!book.empty()) ifo += "bookname=" + book + "\n";
  ifo += "wordcount=1\nidxfilesize=" + std::to_string(idx.size()) + "\nsametypesequence=m\n";
  WriteFile(stem + ".ifo", ifo);
  WriteFile(stem + (gzip ? ".idx.gz" : ".idx"), gzip ? Gzip(idx) : idx);
  WriteFile(stem + (gzip ? ".dict.dz" : ".dict"), gzip ? Gzip(dict) : dict);
}

struct Found {
  SourceFormat format;
  std::string path;
  std::string stem;
  std::string title;
  bool operator==(const Found&) const = default;
};

std::vector<Found> Find(const InstalledRoots& roots) {
  std::vector<Found> out;
  for (const InstalledDict& d : FindInstalledDicts(Env::Default(), roots))
    out.push_back({d.format, d.path, d.stem, Utf16ToUtf8(d.title)});
  return out;
}

void PrintTo(const Found& f, std::ostream* os) {
  *os << (f.format == SourceFormat::kDictd ? "dictd " : "stardict ") << f.path << " [" << f.stem
      << "] \"" << f.title << "\"";
}

// Two dictd folders and two StarDict folders, with every kind of file the
// search must take or leave.
class InstalledDictsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dictd = root_.File("dictd/"), local = root_.File("local-dictd/");
    const std::string star = root_.File("stardict/"), home = root_.File("home-stardict/");
    for (const std::string& d : {dictd, local, star + "sub/deeper/", home})
      fs::create_directories(d);

    // dictfmt's form: the headword again as the article's first line.
    WriteDictd(dictd + "mueller-test",
               {{"00-database-info", "about"},
                {"00-database-short", "     Mueller English-Test Dictionary"},
                {"cat", "кошка"}},
               false);
    // The older headword, the name alone, gzipped data.
    WriteDictd(dictd + "freedict-eng-tst",
               {{"00databaseshort", "Eng-Tst FreeDict <b>&</b>"}, {"cat", "кот"}}, true);
    // No short name: the stem is the title.
    WriteDictd(dictd + "bare", {{"dog", "собака"}}, false);
    // A title with a line break and a tab inside the first line.
    WriteDictd(dictd + "odd", {{"00-database-short", "\tTabbed\x01 title"}, {"x", "икс"}}, false);
    // An index without its data is no dictionary.
    WriteFile(dictd + "lonely.index", "cat\tA\tB\n");
    // Neither are other files, nor a folder named like an index.
    WriteFile(dictd + "notes.txt", "x");
    fs::create_directories(dictd + "folder.index");
    WriteDictd(local + "aaa-local", {{"00-database-short", "Local"}, {"y", "игрек"}}, false);

    WriteStarDict(star + "quick", "StarDict's dict ifo file", "Quick Test Dictionary", false);
    WriteStarDict(star + "sub/packed", "StarDict's dict ifo file", "Packed", true);
    WriteStarDict(star + "sub/deeper/deep", "StarDict's dict ifo file", "Too deep", false);
    WriteStarDict(star + "nobook", "StarDict's dict ifo file", "", false);
    WriteStarDict(star + "notifo", "Something else", "Not an ifo", false);
    WriteFile(star + "halfway.ifo", "StarDict's dict ifo file\nbookname=Halfway\n");
    WriteStarDict(home + "mine", "StarDict's dict ifo file", "Mine", false);

    roots_.dictd = {dictd, local, root_.File("missing/")};
    roots_.stardict = {star, home, root_.File("missing-too/")};
  }

  ScratchDir root_;
  InstalledRoots roots_;
};

TEST_F(InstalledDictsTest, WhatCountsAndTheTitlesTheFilesGive) {
  const std::string d = root_.File("dictd/"), s = root_.File("stardict/");
  const std::vector<Found> expected = {
      {SourceFormat::kDictd, d + "bare.index", "bare", "bare"},
      {SourceFormat::kDictd, d + "freedict-eng-tst.index", "freedict-eng-tst",
       "Eng-Tst FreeDict <b>&</b>"},
      {SourceFormat::kDictd, d + "mueller-test.index", "mueller-test",
       "Mueller English-Test Dictionary"},
      {SourceFormat::kDictd, d + "odd.index", "odd", "Tabbed  title"},
      {SourceFormat::kDictd, root_.File("local-dictd/aaa-local.index"), "aaa-local", "Local"},
      {SourceFormat::kStarDict, s + "nobook.ifo", "nobook", "nobook"},
      {SourceFormat::kStarDict, s + "quick.ifo", "quick", "Quick Test Dictionary"},
      {SourceFormat::kStarDict, s + "sub/packed.ifo", "packed", "Packed"},
      {SourceFormat::kStarDict, root_.File("home-stardict/mine.ifo"), "mine", "Mine"},
  };
  EXPECT_EQ(Find(roots_), expected);
}

TEST_F(InstalledDictsTest, AFolderReachedTwiceListsItsDictionariesOnce) {
  fs::create_directory_symlink(root_.File("dictd"), root_.File("dictd-link"));
  fs::create_symlink(root_.File("stardict/quick.ifo"), root_.File("home-stardict/quick.ifo"));
  InstalledRoots twice = roots_;
  twice.dictd.insert(twice.dictd.begin() + 1, root_.File("dictd-link/"));
  EXPECT_EQ(Find(twice), Find(roots_));
}

TEST_F(InstalledDictsTest, NoRootsOrOnlyMissingOnesFindNothing) {
  EXPECT_TRUE(Find({}).empty());
  EXPECT_TRUE(Find({{root_.File("nowhere")}, {root_.File("nowhere/either")}}).empty());
}

// What is found imports as found: the path and the format are the import's.
TEST_F(InstalledDictsTest, AFoundDictionaryImports) {
  ScratchDir data;
  AppConfig cfg = test::OneDictConfig(u"Current");
  for (const InstalledDict& d : FindInstalledDicts(Env::Default(), roots_)) {
    SCOPED_TRACE(d.path);
    const std::u16string name = ImportNameFor(Env::Default(), data.path(), cfg, d);
    ImportCounts counts;
    test::RecordingPrompts prompts;
    const Status s = ImportDictionary(Env::Default(), data.path(), &cfg, d.format, d.path, name,
                                      CaseMode::kAuto, NullProgress(), &prompts, &counts);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(cfg.m_arrDicts.back().m_strName, name);
    EXPECT_TRUE(prompts.messages.empty());
  }
  EXPECT_EQ(cfg.m_arrDicts.size(), 10u);
}

TEST(ImportNameFor, TheStemMadeAValidNameThatIsNotTaken) {
  ScratchDir data;
  WriteFile(data.File("taken.DIC"), "");
  WriteFile(data.File("indexed.DAT"), "");
  WriteFile(data.File("indexed-2.DIC"), "");
  AppConfig cfg = test::OneDictConfig(u"mueller7");
  cfg.m_arrDicts.push_back(CDictInfo(u"Dictionary", u""));
  struct Case {
    const char* stem;
    const char16_t* name;
  } cases[] = {
      {"fresh", u"fresh"},
      {"mueller7", u"mueller7-2"},  // a record
      {"Mueller7", u"Mueller7"},    // names are told apart by case, as records are
      {"taken", u"taken-2"},        // an entry file of the folder
      {"indexed", u"indexed-3"},    // an offset index, then an entry file
      {"eng rus.v2;x,y", u"eng-rus-v2-x-y"},
      {"back\\slash", u"back-slash"},
      {"tab\there", u"tab-here"},
      {"...", u"---"},
      {"TEMP", u"Dictionary-2"},  // the working files' names, and "Dictionary" is a record
      {"temp1", u"Dictionary-2"},
      {"", u"Dictionary-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    InstalledDict d;
    d.stem = c.stem;
    EXPECT_EQ(Utf16ToUtf8(ImportNameFor(Env::Default(), data.path(), cfg, d)), Utf16ToUtf8(c.name));
  }
}

TEST(InstalledDictsOnThisMachine, MuellerIsFoundByItsTitle) {
  if (!fs::exists("/usr/share/dictd/mueller7.index")) GTEST_SKIP() << "mueller7-dict is missing";
  bool found = false;
  for (const InstalledDict& d : FindInstalledDicts(Env::Default(), DefaultInstalledRoots())) {
    if (d.path != "/usr/share/dictd/mueller7.index") continue;
    found = true;
    EXPECT_EQ(d.format, SourceFormat::kDictd);
    EXPECT_EQ(d.stem, "mueller7");
    EXPECT_EQ(Utf16ToUtf8(d.title), "Mueller English-Russian Dictionary");
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace lexara
