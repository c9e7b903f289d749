// lexara-cli as a whole process, on the demo dictionary and on small
// scratch folders; its lookups are checked against the library's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "base/text.h"
#include "cli_runner.h"
#include "config/data_folder.h"
#include "test_util.h"
#include "wordbase/lookup.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using nlohmann::json;
using test::CliResult;
using test::JsonLines;
using test::RunCli;
using test::ScratchDir;

// The demo data folder, made by the same tool that `make run` uses.
class DemoCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cmd =
        test::ShellQuote(
            std::string(LEXARA_CLI_PATH).substr(0, std::string(LEXARA_CLI_PATH).rfind('/')) +
            "/lexara-make-demo") +
        " " + test::ShellQuote(std::string(LEXARA_SOURCE_DIR) + "/data/demo/demo.txt") + " " +
        test::ShellQuote(dir_.path()) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  ScratchDir dir_;
};

TEST_F(DemoCliTest, LookupMatchesTheLibrary) {
  const std::vector<std::string> words = {"cat",     "cats",      "Cat",   "walked", "running",
                                          "happily", "knives",    "flies", "don't",  "bigger",
                                          "went",    "ice cream", "  ",    "zzz",    "\xd0\xbf"};
  std::string input;
  for (const auto& w : words) input += w + "\n";
  CliResult piped = RunCli(dir_, {"lookup"}, input);
  CliResult argv = RunCli(dir_, [&] {
    std::vector<std::string> a = {"lookup"};
    a.insert(a.end(), words.begin(), words.end());
    return a;
  }());
  ASSERT_EQ(piped.status, 0) << piped.err;
  ASSERT_EQ(argv.status, 0) << argv.err;
  EXPECT_EQ(piped.out, argv.out);
  std::vector<json> lines = JsonLines(piped.out);
  ASSERT_EQ(lines.size(), words.size());

  AppConfig cfg;
  ASSERT_TRUE(ReadConfig(Env::Default(), dir_.path(), &cfg));
  CWordString ws(Env::Default(), dir_.path(), &cfg);
  ASSERT_TRUE(ws.OpenWordBase());
  for (size_t k = 0; k < words.size(); ++k) {
    SCOPED_TRACE(words[k]);
    LookupOutcome o = LookupWord(ws, Utf8ToUtf16(words[k]));
    const json& j = lines[k];
    EXPECT_EQ(j["query"], words[k]);
    EXPECT_EQ(j["match"], MatchName(o.match));
    if (o.index == kNoPosition) {
      EXPECT_TRUE(j["index"].is_null());
    } else {
      EXPECT_EQ(j["index"], o.index);
      EXPECT_EQ(j["headword"], Utf16ToUtf8(ws.GetHeadwordAt(o.index)));
    }
  }
  // What the demo is there to show.
  struct {
    size_t k;
    const char* match;
    const char* headword;
  } expected[] = {{0, "exact", "cat"},  {1, "base", "cat"},     {2, "exact", "cat"},
                  {3, "base", "walk"},  {4, "base", "run"},     {5, "base", "happy"},
                  {6, "base", "knife"}, {7, "base", "fly"},     {8, "base", "do"},
                  {9, "base", "big"},   {10, "none", "window"}, {11, "exact", "icecream"},
                  {13, "none", "z"}};
  for (const auto& e : expected) {
    EXPECT_EQ(lines[e.k]["match"], e.match) << words[e.k];
    EXPECT_EQ(lines[e.k]["headword"], e.headword) << words[e.k];
  }
  EXPECT_EQ(lines[0]["entry"],
            "<b>cat</b> <i>n.</i> \xd0\xba\xd0\xbe\xd1\x88\xd0\xba\xd0\xb0, "
            "\xd0\xba\xd0\xbe\xd1\x82");
  EXPECT_EQ(lines[10]["entry"], "");
  EXPECT_EQ(lines[12], json::parse(R"({"query":"  ","match":"empty","index":null})"));
}

TEST_F(DemoCliTest, AQueryWithoutLettersFindsNoWord) {
  AppConfig cfg;
  ASSERT_TRUE(ReadConfig(Env::Default(), dir_.path(), &cfg));
  CWordString ws(Env::Default(), dir_.path(), &cfg);
  ASSERT_TRUE(ws.OpenWordBase());
  for (const std::string q : {"123", "?!", " - "}) {
    SCOPED_TRACE(q);
    const LookupOutcome o = LookupWord(ws, Utf8ToUtf16(q));
    CliResult r = RunCli(dir_, {"lookup", q});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["match"], "none");
    EXPECT_EQ(lines[0]["index"], o.index);  // where the list moves
    EXPECT_EQ(lines[0]["entry"], "");
  }
}

TEST_F(DemoCliTest, ListCountRenderConfig) {
  CliResult count = RunCli(dir_, {"count"});
  EXPECT_EQ(count.out, "38\n");
  CliResult list = RunCli(dir_, {"list", "--from", "36", "--count", "5"});
  EXPECT_EQ(list.out, "36\tyellow\n37\tz\n");
  CliResult render = RunCli(dir_, {"render", "cats", "--font-height", "20"});
  EXPECT_EQ(render.out,
            "<FONT size=3 face=\"DejaVu Sans\"><b>cat</b> <i>n.</i> "
            "&#1082;&#1086;&#1096;&#1082;&#1072;, &#1082;&#1086;&#1090;</FONT>\n");
  CliResult miss = RunCli(dir_, {"render", "went"});
  EXPECT_EQ(miss.out, "<FONT size=0 face=\"DejaVu Sans\"></FONT>\n");
  json cfg = json::parse(RunCli(dir_, {"config"}).out);
  EXPECT_EQ(cfg["cur_dict"], 0);
  EXPECT_EQ(cfg["dicts"][0]["name"], "Demo");
  EXPECT_EQ(cfg["dicts"][0]["output_font"]["face"], "DejaVu Sans");
  EXPECT_EQ(cfg["dicts"][0]["output_font"]["height"], 20);
  EXPECT_EQ(cfg["dicts"][0]["upcase"], "QWERTYUIOPASDFGHJKLZXCVBNM");
}

TEST_F(DemoCliTest, ReindexRebuildsWhateverTheFileTimes) {
  // An index that claims one entry, newer than the entry file, and whose end
  // record matches its length: its records are not the file's lines, so it
  // is not used even before the reindex.
  uint64_t records[2] = {0, test::ReadFile(dir_.File("Demo.DIC")).size()};
  test::WriteFile(dir_.File("Demo.DAT"), std::string(reinterpret_cast<char*>(records), 16));
  EXPECT_EQ(RunCli(dir_, {"count"}).out, "38\n");
  test::WriteFile(dir_.File("Demo.DAT"), std::string(reinterpret_cast<char*>(records), 16));
  CliResult r = RunCli(dir_, {"reindex"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunCli(dir_, {"count"}).out, "38\n");
}

TEST(Cli, ErrorsAndTheInstanceLock) {
  ScratchDir dir;
  // A fresh folder reads as the default configuration, which a command that
  // only reads keeps in memory; its dictionaries have no files.
  CliResult r = RunCli(dir, {"count"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("EngRus"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("EngRus.DIC"), std::string::npos) << r.err;
  EXPECT_FALSE(Env::Default()->Exists(dir.File("Lexara.cfg")));
  AppConfig defaults;
  ASSERT_TRUE(CreateDefaultConfig(Env::Default(), dir.path(), &defaults));

  r = RunCli(dir, {"--dict", "Nope", "count"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "no dictionary Nope\n");

  r = RunCli(dir, {"frobnicate"});
  EXPECT_EQ(r.status, 2);
  r = RunCli(dir, {"lookup", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("lookup [WORD...]"), std::string::npos);

  // --dict picks a record without changing the file.
  test::WriteFile(dir.File("ArmEng.DIC"), test::Utf16Lines({u"a@a", u"z@z"}, u"\r\n"));
  r = RunCli(dir, {"--dict", "ArmEng", "count"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\n");
  const std::string cfg_before = test::ReadFile(dir.File("Lexara.cfg"));

  InstanceLock lock;
  ASSERT_TRUE(lock.Acquire(dir.path()));
  std::remove(dir.File("TEMP.DAT").c_str());
  r = RunCli(dir, {"--dict", "ArmEng", "count"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Lexara already running!!!\n");
  EXPECT_FALSE(Env::Default()->Exists(dir.File("TEMP.DAT")));  // nothing touched
  lock.Release();
  EXPECT_EQ(RunCli(dir, {"--dict", "ArmEng", "count"}).status, 0);
  EXPECT_EQ(test::ReadFile(dir.File("Lexara.cfg")), cfg_before);
}

}  // namespace
}  // namespace lexara

namespace lexara {
namespace {

TEST(CliEditing, CommandsChangeAndSaveTheDictionary) {
  ScratchDir dir;
  ASSERT_EQ(RunCli(dir, {"config"}).status, 0);  // the defaults
  CliResult r = RunCli(dir, {"new", "  Fr  "});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(dir.File("Fr.DIC")).size(), 20u);
  json cfg = json::parse(RunCli(dir, {"config"}).out);
  EXPECT_EQ(cfg["dicts"].size(), 5u);
  EXPECT_EQ(cfg["dicts"][4]["name"], "Fr");
  EXPECT_EQ(cfg["cur_dict"], 4);  // the defaults' current one has no files
  r = RunCli(dir, {"new", "Fr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Dictionary already exists!\n");
  EXPECT_EQ(RunCli(dir, {"new", "Eng Rus"}).err, "Incorrect name!\n");

  auto fr = [&](std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--dict", "Fr"});
    return RunCli(dir, args, input);
  };
  EXPECT_EQ(fr({"delete", "0"}).status, 1);  // two entries are kept
  r = fr({"add", "Big Cat", "<b>gros</b> chat"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  r = fr({"add", "BIG-CAT", "again"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\"bigcat\"\nThis word already exist!\n");
  EXPECT_EQ(fr({"add", "123", "x"}).status, 1);
  r = fr({"edit", "1", "chat", "cat"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(fr({"list"}).out, "0\ta\n1\tchat\n2\tz\n");
  EXPECT_EQ(fr({"edit", "7", "x", "y"}).status, 2);
  // Renaming onto another entry's headword is refused; nothing changes.
  const std::string before = test::ReadFile(dir.File("Fr.DIC"));
  r = fr({"edit", "1", "Z", "zed"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\"z\"\nThis word already exist!\n");
  EXPECT_EQ(test::ReadFile(dir.File("Fr.DIC")), before);
  EXPECT_EQ(RunCli(dir, {"new", "temp"}).err, "Incorrect name!\n");

  // Updates in UTF-8 and in UTF-16 with a byte-order mark.
  test::WriteFile(dir.File("up8.txt"), "chat@skipped\nchien@dog\n\nzebre@\xc3\xa9quid\xc3\xa9\n");
  r = fr({"update", dir.File("up8.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 -\t Total\n2 -\t new words\n");
  test::WriteFile(dir.File("up16.txt"), "\xff\xfe" + test::Utf16Bytes(u"loup@wolf\r\nchat@no"));
  EXPECT_EQ(fr({"update", dir.File("up16.txt")}).out, "2 -\t Total\n1 -\t new words\n");
  EXPECT_EQ(fr({"list"}).out, "0\ta\n1\tchat\n2\tchien\n3\tloup\n4\tz\n5\tzebre\n");
  // Saved: the entry file is compact and in order.
  EXPECT_EQ(test::ReadFile(dir.File("Fr.DIC")),
            test::Utf16Lines({u"a@a", u"chat@cat", u"chien@dog", u"loup@wolf", u"z@z",
                              u"zebre@\u00e9quid\u00e9"},
                             u"\r\n"));
  ASSERT_EQ(fr({"delete", "3"}).status, 0);
  EXPECT_EQ(fr({"count"}).out, "5\n");

  ASSERT_EQ(fr({"clean"}).status, 0);
  EXPECT_EQ(test::ReadFile(dir.File("Fr.DIC")), test::Utf16Lines({u"a@a", u"z@z"}, u"\n"));
  EXPECT_EQ(fr({"count"}).out, "2\n");
  // A failure says which file and why.
  std::remove(dir.File("Fr.DAT").c_str());
  r = fr({"clean"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lexara-cli: the dictionary could not be cleaned\n" + dir.File("Fr.DAT") +
                       ": No such file or directory\n");

  // The journal of the dropped dictionary is kept aside, not lost.
  const std::string journal = test::ReadFile(dir.File("Fr.JOURNAL"));
  ASSERT_FALSE(journal.empty());
  ASSERT_EQ(fr({"drop"}).status, 0);
  EXPECT_FALSE(Env::Default()->Exists(dir.File("Fr.DIC")));
  EXPECT_FALSE(Env::Default()->Exists(dir.File("Fr.JOURNAL")));
  EXPECT_EQ(test::ReadFile(dir.File("Fr.JOURNAL.deleted")), journal);
  cfg = json::parse(RunCli(dir, {"config"}).out);
  EXPECT_EQ(cfg["dicts"].size(), 4u);
}

// A file of another program: read as it is, never rewritten, and named in
// a warning when its lines are not in headword order.
TEST(CliEditing, ReadingNeverRewritesAFile) {
  ScratchDir dir;
  ASSERT_EQ(RunCli(dir, {"config"}).status, 0);
  const std::string bytes = test::Utf16Bytes(u"a@a\r\nplain line\r\nother plain\r\nz@z\r\n");
  test::WriteFile(dir.File("EngRus.DIC"), bytes);
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"count"}, {"list"}, {"lookup", "z"}, {"count"}}) {
    CliResult r = RunCli(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "lexara-cli: warning: EngRus.DIC is not in headword order from line 2\n");
    if (args[0] == "count") {
      EXPECT_EQ(r.out, "4\n");
    }
    EXPECT_EQ(test::ReadFile(dir.File("EngRus.DIC")), bytes);
  }
  // A save writes every line, in order.
  ASSERT_EQ(RunCli(dir, {"add", "m", "middle"}).status, 0);
  EXPECT_EQ(
      test::ReadFile(dir.File("EngRus.DIC")),
      test::Utf16Lines({u"plain line", u"other plain", u"a@a", u"m@middle", u"z@z"}, u"\r\n"));
  EXPECT_EQ(RunCli(dir, {"count"}).err, "");
}

}  // namespace
}  // namespace lexara

namespace lexara {
namespace {

// `batch`: the lines of standard input as add, edit and delete commands,
// saved once at the end.
class CliBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunCli(dir_, {"config"}).status, 0);
    ASSERT_EQ(RunCli(dir_, {"new", "Fr"}).status, 0);
    ASSERT_EQ(Fr({"reindex"}).status, 0);  // its offset index, which `clean` needs
  }
  CliResult Fr(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--dict", "Fr"});
    return RunCli(dir_, args, input);
  }
  std::string Dic() const { return test::ReadFile(dir_.File("Fr.DIC")); }
  ScratchDir dir_;
};

TEST_F(CliBatchTest, RunsTheLinesInOrderAndSavesThem) {
  // CR LF ends, empty lines, a byte-order mark, UTF-8 text and a TAB-free
  // entry with the characters the single commands take.
  CliResult r = Fr({"batch"},
                   "\xEF\xBB\xBF"
                   "add\tBig Cat\t<b>gros</b> chat\r\n"
                   "\r\n"
                   "add\tdog\tchien @ niche\n"
                   "\n"
                   "add\t\xc3\xa9t\xc3\xa9\t\xc3\xa9t\xc3\xa9 = summer\n"
                   "edit\t1\tchat\tcat\n"
                   "delete\t2\n"
                   "add\tant\tfourmi\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // One line per line run: the index of the stored entry as the lines
  // before have left the dictionary; a delete prints an empty line.
  EXPECT_EQ(r.out, "1\n2\n4\n1\n\n1\n");
  EXPECT_EQ(Dic(), test::Utf16Lines({u"a@a", u"ant@fourmi", u"chat@cat", u"z@z",
                                     u"\u00e9t\u00e9@\u00e9t\u00e9 = summer"},
                                    u"\r\n"));
  // Saved, with its indexes: the dictionary opens in place.
  EXPECT_EQ(Fr({"list"}).out, "0\ta\n1\tant\n2\tchat\n3\tz\n4\t\u00e9t\u00e9\n");
  EXPECT_EQ(test::ReadOffsets(dir_.File("Fr.DAT")).size(), 6u);

  // Nothing to run: nothing is written, and nothing printed.
  const std::string before = Dic();
  r = Fr({"batch"}, "\n\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Dic(), before);
  // Arguments are not lines.
  r = Fr({"batch", "add"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lexara-cli: batch takes no arguments; its lines come on standard input\n");
}

// A line that is refused or wrong is reported with its number, changes
// nothing, and the lines after it still run and are saved.
TEST_F(CliBatchTest, BadLinesAreReportedAndSkipped) {
  struct Case {
    const char* line;  // line 2 of the batch, the dictionary holding 'a' and 'z'
    int status;
    const char* err;
  } cases[] = {
      {"frob\tx", 2, "lexara-cli: line 2: unknown command frob\n"},
      {"ADD\tx\ty", 2, "lexara-cli: line 2: unknown command ADD\n"},
      {"add\tx", 2, "lexara-cli: line 2: add takes HEADWORD ENTRY\n"},
      {"add\tx\ty\t", 2, "lexara-cli: line 2: add takes HEADWORD ENTRY\n"},
      {"add", 2, "lexara-cli: line 2: add takes HEADWORD ENTRY\n"},
      {"edit\t0\tx", 2, "lexara-cli: line 2: edit takes INDEX HEADWORD ENTRY\n"},
      {"delete", 2, "lexara-cli: line 2: delete takes INDEX\n"},
      {"delete\t0\t1", 2, "lexara-cli: line 2: delete takes INDEX\n"},
      {"edit\t2\tx\ty", 2, "lexara-cli: line 2: no entry 2\n"},
      {"edit\t-1\tx\ty", 2, "lexara-cli: line 2: no entry -1\n"},
      {"edit\tone\tx\ty", 2, "lexara-cli: line 2: no entry one\n"},
      {"edit\t\tx\ty", 2, "lexara-cli: line 2: no entry \n"},
      {"add\tZ\tzed", 1,
       "lexara-cli: line 2: \"z\"\nlexara-cli: line 2: This word already exist!\n"},
      {"edit\t0\tz\tzed", 1,
       "lexara-cli: line 2: \"z\"\nlexara-cli: line 2: This word already exist!\n"},
      {"add\t12 3\tx", 1, "lexara-cli: line 2: the headword has no letters\n"},
      {"add\t\tx", 1, "lexara-cli: line 2: the headword has no letters\n"},
      {"delete\t0", 1, "lexara-cli: line 2: a dictionary of two entries or fewer keeps them\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Fr({"clean"}).status, 0);
    CliResult r = Fr({"batch"}, std::string("\n") + c.line + "\nadd\tcat\tchat\n");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "\n1\n");
    EXPECT_EQ(Dic(), test::Utf16Lines({u"a@a", u"cat@chat", u"z@z"}, u"\r\n"));
  }
  // The worst line gives the status, whatever their order.
  for (const char* input : {"add\tz\tx\nedit\t9\tx\ty\n", "edit\t9\tx\ty\nadd\tz\tx\n"}) {
    ASSERT_EQ(Fr({"clean"}).status, 0);
    EXPECT_EQ(Fr({"batch"}, input).status, 2) << input;
  }
}

// A batch does what the same commands one by one do: the same output, the
// same messages (behind the line numbers) and the same files.
TEST_F(CliBatchTest, SameAsTheSingleCommands) {
  ScratchDir single;
  ASSERT_EQ(RunCli(single, {"config"}).status, 0);
  ASSERT_EQ(RunCli(single, {"new", "Fr"}).status, 0);
  // Short headwords of few letters, so that adds and renames meet taken
  // keys; indexes now and then past the end.
  uint64_t seed = 12345;
  auto next = [&](uint64_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % n;
  };
  auto word = [&] {
    std::string w;
    for (uint64_t k = 0, n = 1 + next(3); k < n; ++k) w += "abcE"[next(4)];
    return w;
  };
  std::string input, out, err;
  int worst = 0, refused = 0;
  uint64_t entries = 2;
  for (int k = 0; k < 40; ++k) {
    const std::string index = std::to_string(next(entries + 1));
    std::vector<std::string> args;
    switch (next(4)) {
      case 0:
      case 1:
        args = {"add", word(), "text " + std::to_string(k)};
        break;
      case 2:
        args = {"edit", index, word(), "edited " + std::to_string(k)};
        break;
      default:
        args = {"delete", index};
    }
    input += args[0];
    for (size_t f = 1; f < args.size(); ++f) input += "\t" + args[f];
    input += "\n";
    args.insert(args.begin(), {"--dict", "Fr"});
    CliResult r = RunCli(single, args);
    if (r.status == 0) entries += args[2] == "add" ? 1 : args[2] == "delete" ? -1 : 0;
    worst = std::max(worst, r.status);
    refused += r.status != 0;
    out += r.out.empty() ? "\n" : r.out;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("lexara-cli: ", 0) == 0) line.erase(0, 12);
      err += "lexara-cli: line " + std::to_string(k + 1) + ": " + line + "\n";
    }
  }
  ASSERT_GT(refused, 3);  // the sequence meets refusals and errors
  ASSERT_LT(refused, 30);
  CliResult r = Fr({"batch"}, input);
  EXPECT_EQ(r.status, worst);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(Dic(), test::ReadFile(single.File("Fr.DIC")));
  EXPECT_EQ(test::ReadFile(dir_.File("Fr.DAT")), test::ReadFile(single.File("Fr.DAT")));
}

TEST_F(CliBatchTest, AFailedSaveExitsWithItsMessage) {
  // A folder in the place of the file the save writes: the lines and their
  // edit log are kept for the next open, and the answer says so.
  ASSERT_TRUE(std::filesystem::create_directory(dir_.File("TEMP.DIC")));
  CliResult r = Fr({"batch"}, "add\tcat\tchat\nadd\tz\tagain\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "1\n\n");
  EXPECT_EQ(r.err,
            "lexara-cli: line 2: \"z\"\nlexara-cli: line 2: This word already exist!\n"
            "Access  is Denied!\nFile Fr.DIC cannot be changed\nIs a directory\n"
            "lexara-cli: the lines were applied; the dictionary could not be compacted: "
            "the change is kept\n");
  EXPECT_EQ(Fr({"list"}).out, "0\ta\n1\tcat\n2\tz\n");
}

// An editing command whose save fails answers as the next command finds the
// dictionary: kept (status 3) and there, or not made (status 2) and not
// there.
TEST_F(CliBatchTest, AFailedSaveAnswersWhatTheNextCommandFinds) {
  ASSERT_EQ(Fr({"add", "cat", "chat"}).status, 0);
  ASSERT_EQ(Fr({"add", "dog", "chien"}).status, 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir_.File("TEMP.DIC")));
  test::WriteFile(dir_.File("up.txt"), "emu@bird\n");
  const char* kept = "0\ta\n1\tabcz\n2\tcat\n3\tz\n";
  CliResult r = Fr({"edit", "2", "abcz", "new text"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(r.err.ends_with(
      "lexara-cli: edited; the dictionary could not be compacted: the change is kept\n"))
      << r.err;
  EXPECT_EQ(Fr({"list"}).out, kept);
  // The next open recovers the kept change but cannot save it either; a
  // change on top of it has no edit log of its own to be kept by, and is
  // taken back, while the kept one stays.
  const std::vector<std::string> commands[] = {
      {"add", "yak", "ox"}, {"update", dir_.File("up.txt")}, {"delete", "1"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    r = Fr(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(
        r.err.ends_with("lexara-cli: the dictionary could not be saved; nothing was "
                        "changed\n"))
        << r.err;
    EXPECT_EQ(Fr({"list"}).out, kept);
  }
  // Once the save can write again, the kept change is saved with the next.
  std::filesystem::remove(dir_.File("TEMP.DIC"));
  ASSERT_EQ(Fr({"add", "yak", "ox"}).status, 0);
  EXPECT_EQ(Dic(),
            test::Utf16Lines({u"a@a", u"abcz@new text", u"cat@chat", u"yak@ox", u"z@z"}, u"\r\n"));
}

TEST(CliEditing, NewRefusesANameTooLongWithItsMessageAndNoRecord) {
  ScratchDir dir;
  // A writing command makes the missing file; reading ones leave it missing.
  ASSERT_EQ(RunCli(dir, {"use", "EngRus"}).status, 0);
  const std::string cfg = test::ReadFile(dir.File(kConfigFileName));
  ASSERT_FALSE(cfg.empty());
  const CliResult r = RunCli(dir, {"new", std::string(300, 'x')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Incorrect name!\nThe name is too long for a file name (at most 239 bytes).\n");
  EXPECT_EQ(test::ReadFile(dir.File(kConfigFileName)), cfg);
  EXPECT_EQ(json::parse(RunCli(dir, {"config"}).out)["dicts"].size(), 4u);
}

// A dictionary of fewer than two entries (one line, a line then an empty
// one, lines of nothing but CR) matches a word only by its own key: any
// other word is no match, and can be added.
TEST(CliEditing, FewerThanTwoEntriesMatchOnlyTheirOwnKey) {
  const struct {
    const char* name;
    std::string dic;
    const char* own;  // the lone headword, or null when there is none
  } cases[] = {
      {"one line", test::Utf16Bytes(u"apple@only\r\n"), "apple"},
      {"second line empty", test::Utf16Bytes(u"apple@only\n\nzzq@x\r\n"), "apple"},
      {"one CR line", test::Utf16Bytes(u"\r\n"), nullptr},
      {"only CR lines", test::Utf16Bytes(u"\r\n\r\n\r\n"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ASSERT_EQ(RunCli(dir, {"new", "Hand"}).status, 0);
    test::WriteFile(dir.File("Hand.DIC"), c.dic);
    auto hand = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--dict", "Hand"});
      return RunCli(dir, args);
    };
    CliResult r = hand({"lookup", "zzq"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["match"], "none");
    if (c.own) {
      r = hand({"lookup", c.own});
      EXPECT_EQ(json::parse(r.out)["match"], "exact");
      EXPECT_EQ(json::parse(r.out)["entry"], "only");
    }
    r = hand({"add", "zzq", "x"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = hand({"lookup", "zzq"});
    EXPECT_EQ(json::parse(r.out)["match"], "exact");
    EXPECT_EQ(json::parse(r.out)["entry"], "x");
    if (c.own) {
      EXPECT_EQ(json::parse(hand({"lookup", c.own}).out)["entry"], "only");
    }
  }
}

// lexara-cli with no file of it growing past `bytes`, as on a full disk; its
// standard error goes through a pipe, which the limit does not reach.
CliResult RunCliWithFileLimit(const ScratchDir& folder, uint64_t bytes,
                              const std::vector<std::string>& args) {
  ScratchDir io;
  std::string cli = "prlimit --fsize=" + std::to_string(bytes) + " " +
                    test::ShellQuote(LEXARA_CLI_PATH) + " --data-dir " +
                    test::ShellQuote(folder.path());
  for (const auto& a : args) cli.append(" ").append(test::ShellQuote(a));
  std::string cmd = "(trap '' XFSZ; ";
  cmd.append(cli)
      .append(" 2>&1 >/dev/null </dev/null; echo $? >")
      .append(test::ShellQuote(io.File("status")))
      .append(") | cat >")
      .append(test::ShellQuote(io.File("stderr")));
  if (std::system(cmd.c_str()) != 0) return {-1, "", ""};
  return {std::atoi(test::ReadFile(io.File("status")).c_str()), "",
          test::ReadFile(io.File("stderr"))};
}

// On a full disk a change that cannot be stored fails with its message and
// status 2, and nothing of it is there afterwards.
TEST(CliEditing, AFullDiskFailsTheChangeAndLeavesNothingOfIt) {
  ScratchDir dir;
  ASSERT_EQ(RunCli(dir, {"new", "Fr"}).status, 0);
  // An entry file just short of the limit: no appended line fits.
  std::vector<std::u16string> lines = {u"a@a"};
  for (char16_t c = u'a'; lines.size() < 145; ++c)
    for (char16_t d = u'a'; d <= u'z' && lines.size() < 145; ++d)
      lines.push_back(std::u16string(u"w") + c + d + u"@x");
  lines.push_back(u"z@z");
  test::WriteFile(dir.File("Fr.DIC"), test::Utf16Lines(lines, u"\r\n"));
  ASSERT_EQ(RunCli(dir, {"--dict", "Fr", "reindex"}).status, 0);
  const uint64_t dic_size = test::ReadFile(dir.File("Fr.DIC")).size();
  ASSERT_LT(dic_size, 2048u);
  ASSERT_GT(dic_size + 20, 2048u);
  test::WriteFile(dir.File("up.txt"), "emu@bird\n");
  const std::string dic = test::ReadFile(dir.File("Fr.DIC"));
  const std::string cfg = test::ReadFile(dir.File(kConfigFileName));
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--dict", "Fr", "update", dir.File("up.txt")},
       "Access  is Denied!\nFile Fr.DIC cannot be changed\nFile too large\n"
       "lexara-cli: nothing was added\n"},
      {{"--dict", "Fr", "add", "emu", "bird"},
       "Access  is Denied!\nFile Fr.DIC cannot be changed\nFile too large\n"},
      {{"--dict", "Fr", "edit", "3", "emu", "bird"},
       "Access  is Denied!\nFile Fr.DIC cannot be changed\nFile too large\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const CliResult r = RunCliWithFileLimit(dir, 2048, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(json::parse(RunCli(dir, {"--dict", "Fr", "lookup", "emu"}).out)["match"], "none");
    EXPECT_EQ(test::ReadFile(dir.File("Fr.DIC")), dic);
  }
  // A new dictionary whose entry file cannot be written: no file, no record.
  const CliResult r = RunCliWithFileLimit(dir, 0, {"new", "De"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Access  is Denied!\nFile De.DIC cannot be created\nFile too large\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("De.DIC")));
  EXPECT_EQ(test::ReadFile(dir.File(kConfigFileName)), cfg);
}

TEST(CliEditing, NewMakesItselfCurrentWhereTheCurrentHasNoFiles) {
  ScratchDir dir;
  // The defaults of a fresh folder name dictionaries without files.
  ASSERT_EQ(RunCli(dir, {"new", "Fr"}).status, 0);
  CliResult r = RunCli(dir, {"count"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\n");
  // A current dictionary with its files stays current.
  ASSERT_EQ(RunCli(dir, {"add", "maison", "house"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"new", "De"}).status, 0);
  EXPECT_EQ(RunCli(dir, {"count"}).out, "3\n");
  EXPECT_EQ(RunCli(dir, {"--dict", "De", "count"}).out, "2\n");
}

TEST(CliEditing, UseMakesADictionaryCurrent) {
  ScratchDir dir;
  ASSERT_EQ(RunCli(dir, {"new", "Fr"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"add", "maison", "house"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"new", "De"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"count"}).out, "3\n");  // Fr

  CliResult r = RunCli(dir, {"use", "De"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunCli(dir, {"count"}).out, "2\n");
  // Again: nothing to change, and "Lexara.cfg" keeps its bytes.
  const std::string cfg = test::ReadFile(dir.File(kConfigFileName));
  EXPECT_EQ(RunCli(dir, {"use", "De"}).status, 0);
  EXPECT_EQ(test::ReadFile(dir.File(kConfigFileName)), cfg);
  // An unknown name (names are matched as written) changes nothing.
  for (const char* name : {"Es", "de", ""}) {
    r = RunCli(dir, {"use", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, std::string("lexara-cli: no dictionary ") + name + "\n") << name;
    EXPECT_EQ(test::ReadFile(dir.File(kConfigFileName)), cfg) << name;
  }
  EXPECT_EQ(RunCli(dir, {"use"}).status, 2);
}

TEST(CliReading, ACommandThatOnlyReadsLeavesTheFolderAsItWas) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  ASSERT_EQ(RunCli(dir, {"new", "Fr"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"--dict", "Fr", "add", "maison", "house"}).status, 0);
  fs::remove(dir.File("LEXARA.lock"));
  fs::remove(dir.File("TEMP.DAT"));
  const auto snapshot = [&] {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("std", 0) == 0) continue;  // this test's own stdin, stdout, stderr
      files[name] = {test::ReadFile(e.path().string()), fs::last_write_time(e.path())};
    }
    return files;
  };
  // In place, and (lines appended after the index by another program) in
  // memory: the answers include the new line, and nothing is written.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) {
      test::WriteFile(dir.File("Fr.DIC"),
                      test::ReadFile(dir.File("Fr.DIC")) + test::Utf16Bytes(u"zoo@zoo\r\n"));
      fs::last_write_time(dir.File("Fr.DIC"),
                          fs::last_write_time(dir.File("Fr.DAT")) + std::chrono::seconds(2));
    }
    const auto before = snapshot();
    CliResult r = RunCli(dir, {"--dict", "Fr", "lookup", "maison", "zoo"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["entry"], "house");
    EXPECT_EQ(lines[1]["match"], round == 1 ? "exact" : "none");
    EXPECT_EQ(RunCli(dir, {"--dict", "Fr", "count"}).out, round == 1 ? "4\n" : "3\n");
    EXPECT_EQ(RunCli(dir, {"--dict", "Fr", "list"}).status, 0);
    EXPECT_EQ(RunCli(dir, {"--dict", "Fr", "render", "maison"}).status, 0);
    EXPECT_EQ(snapshot(), before);
  }
}

}  // namespace
}  // namespace lexara
