// Importing through pyglossary: formats it both writes and reads (Slob,
// Lingoes LDF) made here from a small tab fixture and imported again; the
// format told by name and contents; and fake converters on PATH that hang,
// fail or report what they were given, each leaving nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/process.h"
#include "base/text.h"
#include "cli_runner.h"
#include "config/dict_info.h"
#include "formats/converter.h"
#include "test_util.h"

namespace lexara {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::WriteFile;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Runs whole imports through ImportAuto and checks both what they write and what they leave
// behind. Target makes a data folder with the default configuration; its sources are converted by
// the installed pyglossary or by a shell script that FakeConverter writes under that name, reached
// through the setup's search_path. These imports get a scratch folder as temp_root, so Listing can
// show leftovers, and SavedEntries reads back the result. Other tests call format detection, the
// format list and tab line conversion directly, and the last two run the command line.
const std::string kFixtures = std::string(LEXARA_SOURCE_DIR) + "/tests/core/fixtures/";

// The entries of an entry file (UTF-16LE key@text lines).
Entries SavedEntries(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::u16string text(bytes.size() / 2, u'\0');
  // Each unit is put together low byte first: U+043A is stored as 3A 04 and becomes 0x3A | 0x04 <<
  // 8 = 0x043A. Without the casts a byte of 0x80 or more would be negative where char is signed,
  // and its sign bits would overwrite the high byte.
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  Entries out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u"\r\n", start);
    // A last line without a line break runs to the end of the text; start then lands past the end,
    // which stops the loop.
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line(text.data() + start, end - start);
    // Only the first @ splits, so a later one stays in the text. In a line with none, npos + 1
    // wraps to 0 and the whole line comes back as both key and text.
    const size_t at = line.find(u'@');
    out.emplace_back(Utf16ToUtf8(line.substr(0, at)), Utf16ToUtf8(line.substr(at + 1)));
    start = end + 2;
  }
  return out;
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// A data folder and what an import into it did.
struct Target {
  Target() { EXPECT_TRUE(CreateDefaultConfig(Env::Default(), data.path(), &cfg)); }
  Status Import(const std::string& source, const ConverterSetup& setup,
                ProgressSink* progress = NullProgress()) {
    test::RecordingPrompts prompts;
    return ImportAuto(Env::Default(), data.path(), &cfg, source, u"Converted", CaseMode::kAuto,
                      progress, &prompts, &counts, &format, setup);
  }
  ScratchDir data;
  AppConfig cfg;
  ImportCounts counts;
  std::string format;
};

// The fixture small.txt as its entries: pyglossary's \n and the <br> as
// line breaks, its HTML kept.
const Entries kSmallEntries = {
    {"cat", "<b>cat</b> кошка<br>кот"},
    {"dog", "<b>dog</b> <b>собака</b> &amp; пёс"},
    {"tab", "<b>tab</b> a\tb"},
    {"ёж", "<b>Ёж</b> hedgehog<br>ёжик"},
};

bool HavePyglossary() { return !FindProgram("pyglossary", std::getenv("PATH")).empty(); }

TEST(ImportConverted, FormatsPyglossaryWritesComeBackAsTheFixture) {
  ASSERT_TRUE(HavePyglossary()) << "scripts/install-deps.sh installs python3-pyglossary";
  for (const char* format : {"Aard2Slob", "LingoesLDF"}) {
    SCOPED_TRACE(format);
    ScratchDir src, temp;
    const std::string made = src.File(format[0] == 'A' ? "small.slob" : "small.ldf");
    const std::string cmd = "pyglossary " + test::ShellQuote(kFixtures + "convert/small.txt") +
                            " " + test::ShellQuote(made) +
                            " --read-format=Tabfile --write-format=" + format +
                            " --no-color >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Target t;
    test::RecordingProgress progress;
    ConverterSetup setup;
    // Puts the conversion's temporary files in a folder of this test's own, so that the empty
    // listing below shows they were removed.
    setup.temp_root = temp.path();
    const Status st = t.Import(made, setup, &progress);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(t.format, "pyglossary");
    EXPECT_EQ(SavedEntries(t.data.File("Converted.DIC")), kSmallEntries);
    EXPECT_EQ(t.counts.articles, 4u);  // pyglossary's ##name lines are no articles
    EXPECT_TRUE(Listing(temp.path()).empty());
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(), "SetStatusText Converting"),
              progress.calls.end());
  }
}

TEST(ImportConverted, ListsWhatPyglossaryReads) {
  ASSERT_TRUE(HavePyglossary());
  std::vector<ImportFormat> formats;
  const Status st = ListConverterFormats({}, &formats);
  ASSERT_TRUE(st.ok()) << st.message();
  std::set<std::string> names;
  for (const ImportFormat& f : formats) names.insert(f.name);
  for (const char* name : {"Aard2Slob", "LingoesLDF", "Xdxf", "Tabfile"})
    EXPECT_EQ(names.count(name), 1u) << name;
  EXPECT_EQ(names.count("Epub2"), 0u);  // written, not read
}

TEST(ImportConverted, FormatToldByNameAndContents) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  };
  // An empty format means that none of the program's own readers is chosen. The cases with no
  // bytes show the name alone being enough, a.dic shows the contents deciding, and in c.txt a
  // single line without a tab is enough to refuse "tab".
  const std::vector<Case> cases = {
      {"a.index", "", "dictd"},
      {"a.IFO", "", "stardict"},
      {"a.xdxf.dz", "", "xdxf"},
      {"a.xml", "<?xml version=\"1.0\"?>\n<xdxf format=\"logical\">", "xdxf"},
      {"a.dic", "StarDict's dict ifo file\nversion=2.4.2\n", "stardict"},
      {"a.txt", "cat\tкошка\ndog\tсобака\n", "tab"},
      {"b.txt", "##name\tx\ncat\tкошка\n", ""},  // pyglossary's own tab text: converted
      {"c.txt", "cat\tкошка\njust words\n", ""},
      {"a.slob", "!-1SLOB\x1f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File(c.name), c.bytes);
    EXPECT_EQ(DetectImportFormat(Env::Default(), dir.File(c.name)), c.format);
  }
}

TEST(ImportConverted, PyglossaryTabLinesAsOurs) {
  struct Case {
    std::string line;
    bool any;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"##name\tx", false, ""},
      {"\tno headword", false, ""},
      {"no tab", false, ""},
      // Alternates a line each; an escaped bar is a bar of the headword.
      {"a|b\\|c\tline\\none\r", true, "a\tline<br>one\nb|c\tline<br>one\n"},
      // Unknown tags dropped with their text kept; a bare & escaped.
      {"w\t<b>x</b><br/><script>alert(1)</script> & <a href=\"http://x\">y</a>", true,
       "w\t<b>x</b><br>alert(1) &amp; y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out;
    EXPECT_EQ(ConvertedTabLine(c.line, &out), c.any);
    EXPECT_EQ(out, c.out);
  }
}

// A fake pyglossary: a shell script in a folder of its own.
std::string FakeConverter(const ScratchDir& dir, const std::string& body) {
  const std::string path = dir.File("pyglossary");
  WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  // The fake's folder comes first so that it is found before an installed pyglossary; the system
  // folders stay because the scripts call programs such as sleep, setsid and sort.
  return dir.path() + ":/usr/bin:/bin";
}

// Signal 0 is not delivered; it only asks whether the pid exists. A zombie still has its pid, so
// this stays true until the process is reaped.
bool Alive(pid_t pid) { return kill(pid, 0) == 0; }
// Alive and not a zombie that no one has reaped yet.
bool Running(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The state letter follows the program name in parentheses, which may itself hold a closing one,
  // so the last is searched for. In "12 (sh) S 1" it is at index 6 and the state at 8.
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

TEST(ImportConverted, AHangingConverterIsKilledAtTheLimitAndLeavesNothing) {
  ScratchDir fake, src, temp;
  // The script records its own pid and its child's here, outside the temporary and data folders
  // whose listings are checked.
  const std::string pids = src.File("pids");
  // It writes part of its output, starts a child and waits for it.
  const std::string search =
      FakeConverter(fake, "printf 'cat\\tx\\n' > \"$2\"\nsleep 600 &\necho $$ $! > " +
                              test::ShellQuote(pids) + "\nwait\n");
  WriteFile(src.File("d.slob"), "slob");
  Target t;
  const std::set<std::string> before = Listing(t.data.path());
  ConverterSetup setup;
  setup.search_path = search;
  setup.temp_root = temp.path();
  setup.time_limit = std::chrono::milliseconds(1500);
  const auto start = std::chrono::steady_clock::now();
  const Status st = t.Import(src.File("d.slob"), setup);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.message(), src.File("d.slob") + ": pyglossary ran longer than 1 s and was stopped");
  // Far under the child's 600 s of sleep, so passing shows that the converter was not waited out,
  // with room for a slow machine.
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_TRUE(Listing(temp.path()).empty());
  EXPECT_EQ(Listing(t.data.path()), before);
  EXPECT_EQ(t.cfg.m_arrDicts.size(), 4u);
  std::istringstream in(ReadFile(pids));
  pid_t shell = 0, child = 0;
  in >> shell >> child;
  // Guards the checks below: a pid left at 0 would make kill ask about the test's own process
  // group, which exists. The child is read second, so a positive value means both were read.
  ASSERT_GT(child, 0);
  // A killed process can linger as a zombie until it is reaped, and Alive counts that, so up to
  // 100 rounds of 20 ms, about 2 s in all, are allowed.
  for (int k = 0; k < 100 && (Alive(shell) || Alive(child)); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(Alive(shell));
  EXPECT_FALSE(Alive(child));  // the whole group
}

// A converter that has ended with its output written is done, even while
// a process it left outside its group (a session of its own) holds its
// output pipes open: the import goes on without waiting for that one.
TEST(ImportConverted, AConverterThatEndedIsDoneWhateverHoldsItsPipes) {
  ScratchDir fake, src, temp;
  const std::string pid_file = src.File("pid");
  // The setsid child writes its pid and then becomes sleep through exec, which keeps the pid, so
  // the file names the process holding the pipes. The loop keeps the script from ending before
  // that pid is written.
  const std::string search = FakeConverter(
      fake, "printf 'cat\\tx\\n' > \"$2\"\nsetsid sh -c 'echo $$ > " + test::ShellQuote(pid_file) +
                "; exec sleep 30' &\nwhile [ ! -s " + test::ShellQuote(pid_file) +
                " ]; do :; done\necho 'done' >&2\nexit 0\n");
  WriteFile(src.File("d.slob"), "slob");
  Target t;
  ConverterSetup setup;
  setup.search_path = search;
  setup.temp_root = temp.path();
  // Longer than the 30 s sleep: an import that waited for the pipes could still succeed once the
  // sleep ended, but Running would then find the process gone.
  setup.time_limit = std::chrono::seconds(60);
  const Status st = t.Import(src.File("d.slob"), setup);
  pid_t held = 0;
  std::istringstream(ReadFile(pid_file)) >> held;
  // Must hold before the kill below, since a pid of 0 there would send SIGKILL to the test's own
  // process group.
  ASSERT_GT(held, 0);
  // Still there when the import is done: it was not waited for.
  EXPECT_TRUE(Running(held));
  // Comes before the status is asserted, because a failed ASSERT returns at once and would leave
  // the sleep running.
  kill(held, SIGKILL);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(t.cfg.m_arrDicts.size(), 5u);
  EXPECT_TRUE(Listing(temp.path()).empty());
}

TEST(ImportConverted, AFailingConverterSaysWhyAndLeavesNothing) {
  ScratchDir fake, src, temp;
  // The script has written output before it exits with 3, so the exit status must fail the import
  // whatever was written. Of its two error lines only the last belongs in the message, not the
  // progress line.
  const std::string search =
      FakeConverter(fake,
                    "echo 'Converting |%50.0 ETA: 0:00:01' >&2\nprintf 'cat\\tx\\n' > \"$2\"\n"
                    "echo '[CRITICAL] Reading file failed.' >&2\nexit 3\n");
  WriteFile(src.File("d.slob"), "slob");
  Target t;
  ConverterSetup setup;
  setup.search_path = search;
  setup.temp_root = temp.path();
  const Status st = t.Import(src.File("d.slob"), setup);
  EXPECT_EQ(
      st.message(),
      src.File("d.slob") + ": pyglossary failed (exit status 3): [CRITICAL] Reading file failed.");
  EXPECT_TRUE(Listing(temp.path()).empty());
  EXPECT_EQ(t.cfg.m_arrDicts.size(), 4u);
}

TEST(ImportConverted, TheConverterGetsAnAbsolutePathAndATrimmedEnvironment) {
  ScratchDir fake, src, temp;
  const std::string report = src.File("report");
  const std::string search = FakeConverter(
      fake, "for a in \"$@\"; do echo \"arg=$a\"; done > " + test::ShellQuote(report) +
                "\nenv | sort >> " + test::ShellQuote(report) +
                "\necho 'Converting |%100.0' >&2\nprintf 'word\\ttext\\n' > \"$2\"\n");
  // Passed on as it stands, a name with a leading dash would look like an option; an absolute path
  // begins with a slash instead.
  WriteFile(src.File("-dash.slob"), "slob");
  setenv("LEXARA_NOT_FOR_CONVERTERS", "secret", 1);
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(src.path());
  Target t;
  ConverterSetup setup;
  setup.search_path = search;
  setup.temp_root = temp.path();
  test::RecordingProgress progress;
  const Status st = t.Import("-dash.slob", setup, &progress);
  // The working folder and the variable belong to the whole process, so both are put back before
  // the first ASSERT can leave the test.
  std::filesystem::current_path(cwd);
  unsetenv("LEXARA_NOT_FOR_CONVERTERS");
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(SavedEntries(t.data.File("Converted.DIC")), (Entries{{"word", "<b>word</b> text"}}));
  EXPECT_GE(progress.steps, 100);  // its 100% and the import's own phases
  const std::string said = ReadFile(report);
  EXPECT_NE(said.find("arg=" + src.File("-dash.slob") + "\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("LEXARA_NOT_FOR_CONVERTERS"), std::string::npos);
  EXPECT_NE(said.find("PATH=" + search + "\n"), std::string::npos);
  EXPECT_NE(said.find("LC_ALL=C.UTF-8\n"), std::string::npos);
  EXPECT_TRUE(Listing(temp.path()).empty());
}

TEST(ImportConverted, MissingPyglossaryNamesThePackage) {
  ScratchDir empty, src, temp;
  WriteFile(src.File("d.slob"), "slob");
  Target t;
  ConverterSetup setup;
  // Searching an empty folder gives the same result whether or not the machine has pyglossary
  // installed.
  setup.search_path = empty.path();
  setup.temp_root = temp.path();
  const Status st = t.Import(src.File("d.slob"), setup);
  EXPECT_TRUE(st.IsNotFound());
  EXPECT_EQ(st.message(),
            "pyglossary is not installed: install the package python3-pyglossary to import this "
            "format");
  EXPECT_TRUE(Listing(temp.path()).empty());
  std::vector<ImportFormat> formats;
  EXPECT_TRUE(ListConverterFormats(setup, &formats).IsNotFound());

  // The command line says the same, with PATH naming no pyglossary.
  const std::string cmd = "PATH=" + empty.path() + " " + test::ShellQuote(LEXARA_CLI_PATH) +
                          " --data-dir " + test::ShellQuote(t.data.path()) + " import auto " +
                          test::ShellQuote(src.File("d.slob")) + " Slob 2>" +
                          test::ShellQuote(src.File("err"));
  const int rc = std::system(cmd.c_str());
  EXPECT_NE(WEXITSTATUS(rc), 0);
  EXPECT_EQ(ReadFile(src.File("err")),
            "lexara-cli: pyglossary is not installed: install the package python3-pyglossary to "
            "import this format\n");
}

TEST(ImportConverted, CliImportsXdxfAndListsFormats) {
  ScratchDir data, out;
  const std::string cli =
      test::ShellQuote(LEXARA_CLI_PATH) + " --data-dir " + test::ShellQuote(data.path());
  ASSERT_EQ(std::system((cli + " import auto " + test::ShellQuote(kFixtures + "xdxf/logical.xdxf") +
                         " Logical >" + test::ShellQuote(out.File("import")))
                            .c_str()),
            0);
  EXPECT_EQ(ReadFile(out.File("import")),
            "read as xdxf\n3 source articles, 3 entries written, 0 merges, 0 skipped without "
            "letters\n");
  ASSERT_EQ(
      std::system((cli + " import --formats >" + test::ShellQuote(out.File("formats"))).c_str()),
      0);
  const std::string formats = ReadFile(out.File("formats"));
  EXPECT_NE(formats.find("xdxf\tnative\t"), std::string::npos) << formats;
  // The native xdxf line is expected everywhere, while pyglossary's own formats can be listed only
  // where it is installed.
  if (HavePyglossary()) {
    EXPECT_NE(formats.find("\nAard2Slob\tpyglossary\t"), std::string::npos);
  }
}

}  // namespace
}  // namespace lexara
