// Names and links in the data folder stay in the data folder, files of
// other encodings are refused, and failures say what the system reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/text.h"
#include "formats/import.h"
#include "test_util.h"
#include "wordbase/dict_files.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScratchDir;
using test::Utf16Bytes;
using test::WriteFile;
using Lines = std::vector<std::u16string>;
using R = CWordString::StoreResult;

// A word base over dir_, whose one dictionary is T, with a second folder, outside_, for files that
// links in dir_ point at. The tests compare the bytes and file types left on disk, not just return
// values.
class FolderTest : public ::testing::Test {
 protected:
  FolderTest() : cfg_(test::OneDictConfig(u"T")), ws_(Env::Default(), dir_.path(), &cfg_) {
    // Members are built in declaration order, so prompts_ does not exist yet while the initializer
    // list builds ws_; it is handed over here instead.
    ws_.SetPrompts(&prompts_);
  }
  // The save runs only if the entry was stored, and the position that StoreEntry reports is
  // dropped. The leading false asks for a new entry, not for a replacement of the current one.
  bool AddAndSave(const std::u16string& head, const std::u16string& text) {
    uint64_t at = 0;
    return ws_.StoreEntry(false, head, text, &at) == R::kStored && ws_.SaveChanges();
  }

  // dir_ and cfg_ must stay declared before ws_, whose constructor takes the folder's path and a
  // pointer to the configuration.
  ScratchDir dir_, outside_;
  AppConfig cfg_;
  CWordString ws_;
  test::RecordingPrompts prompts_;
};

TEST_F(FolderTest, WorkingFilesAreNeverWrittenThroughALink) {
  const std::string bytes = Utf16Bytes(u"a@a\r\nm@m\r\nz@z\r\n");
  WriteFile(dir_.File("T.DIC"), bytes);
  for (const char* name : {"TEMP.DIC", "TEMP.DAT", "TEMP1.DAT"}) {
    WriteFile(outside_.File(name), "precious");
    // The links are in place before the word base opens, so opening, adding, deleting and saving
    // all meet them.
    fs::create_symlink(outside_.File(name), dir_.File(name));
  }
  ASSERT_TRUE(ws_.OpenWordBase());
  ASSERT_TRUE(AddAndSave(u"b", u"b"));
  // After the save the order is a, b, m, z, so index 1 is the "b" just added. Deleting it must
  // bring back the bytes the test began with.
  ws_.m_nCurrent = 1;
  ASSERT_TRUE(ws_.DeleteCurrentEntry());
  ASSERT_TRUE(ws_.SaveChanges());
  for (const char* name : {"TEMP.DIC", "TEMP.DAT", "TEMP1.DAT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(outside_.File(name)), "precious");
    // This also holds when the name is gone altogether: either the link was removed or a real file
    // took its place.
    EXPECT_FALSE(fs::is_symlink(dir_.File(name)));
  }
  // Catches a linked working file being moved into the entry file's place.
  EXPECT_FALSE(fs::is_symlink(dir_.File("T.DIC")));
  EXPECT_EQ(ReadFile(dir_.File("T.DIC")), Utf16Bytes(u"a@a\r\nm@m\r\nz@z\r\n"));
}

// Every mode that writes refuses a link at the path, and says why; what the
// link leads to is neither written nor made.
TEST(FileLayer, WritingModesNeverFollowALink) {
  for (const OpenMode mode :
       {OpenMode::kReadWrite, OpenMode::kWriteExisting, OpenMode::kCreateTruncate}) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(static_cast<int>(mode) * 2 + dangling);
      ScratchDir dir, outside;
      if (!dangling) WriteFile(outside.File("victim"), "precious");
      fs::create_symlink(outside.File("victim"), dir.File("f"));
      std::unique_ptr<File> f;
      const Status st = Env::Default()->Open(dir.File("f"), mode, &f);
      EXPECT_FALSE(st.ok());
      EXPECT_EQ(st.reason(), "f is a symbolic link, which is not written through");
      if (dangling)
        EXPECT_FALSE(fs::exists(outside.File("victim")));
      else
        EXPECT_EQ(ReadFile(outside.File("victim")), "precious");
    }
  }
}

TEST_F(FolderTest, APipeInAFilesPlaceHoldsNothingUp) {
  // A pipe where the working files or the offset index go is opened without
  // waiting for a writer, taken for no file, and replaced.
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a\r\nm@m\r\nz@z\r\n"));
  // An ordinary blocking open of a pipe for reading waits until someone opens it for writing, so a
  // regression here shows as a test that hangs rather than one that fails.
  for (const char* name : {"TEMP.DAT", "TEMP1.DAT", "T.DAT"})
    ASSERT_EQ(::mkfifo(dir_.File(name).c_str(), 0644), 0) << name;
  ASSERT_TRUE(ws_.OpenWordBase());
  ASSERT_TRUE(AddAndSave(u"b", u"b"));
  EXPECT_EQ(ReadFile(dir_.File("T.DIC")), Utf16Bytes(u"a@a\r\nb@b\r\nm@m\r\nz@z\r\n"));
  // Had the pipes merely been written into, they would still be pipes; a regular file shows that
  // they were replaced.
  for (const char* name : {"TEMP.DAT", "T.DAT"}) EXPECT_TRUE(fs::is_regular_file(dir_.File(name)));
}

TEST_F(FolderTest, AnImportWritesNoWorkingFileThroughALink) {
  WriteFile(outside_.File("TEMP.DIC"), "precious");
  fs::create_symlink(outside_.File("TEMP.DIC"), dir_.File("TEMP.DIC"));
  WriteFile(outside_.File("src.txt"), "cat\tfeline\ndog\tcanine\n");
  // The import receives a pointer to a configuration it may change. One of its own keeps cfg_,
  // which ws_ points to, as it was.
  AppConfig cfg = test::OneDictConfig(u"T");
  ImportCounts counts;
  const Status imported = ImportDictionary(Env::Default(), dir_.path(), &cfg, SourceFormat::kTab,
                                           outside_.File("src.txt"), u"Pets", CaseMode::kLatin,
                                           NullProgress(), &prompts_, &counts);
  ASSERT_TRUE(imported.ok()) << imported.message();
  EXPECT_EQ(counts.entries, 2u);
  EXPECT_EQ(ReadFile(outside_.File("TEMP.DIC")), "precious");
  // If the new dictionary were made by moving a linked TEMP.DIC into place, Pets.DIC would itself
  // be a link out of the folder.
  EXPECT_FALSE(fs::is_symlink(dir_.File("Pets.DIC")));
}

TEST_F(FolderTest, ALinkedEntryFileIsSavedWhereItLives) {
  const std::string real = outside_.File("Mine.DIC");
  WriteFile(real, Utf16Bytes(u"a@a\r\nz@z\r\n"));
  fs::create_symlink(real, dir_.File("T.DIC"));
  ASSERT_TRUE(ws_.OpenWordBase());
  ASSERT_TRUE(AddAndSave(u"m", u"middle"));
  // Renaming a finished file over T.DIC would turn the link into a regular file and leave Mine.DIC
  // with its old text.
  EXPECT_TRUE(fs::is_symlink(dir_.File("T.DIC")));
  EXPECT_EQ(ReadFile(real), Utf16Bytes(u"a@a\r\nm@middle\r\nz@z\r\n"));
  // Mine.DIC must be the only name there: saving through the link may not leave a working file
  // beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_.path()), fs::directory_iterator()), 1);
  // Cleaning replaces it where it lives too.
  ASSERT_TRUE(CleanDictionaryFiles(Env::Default(), dir_.path(), cfg_).ok());
  EXPECT_TRUE(fs::is_symlink(dir_.File("T.DIC")));
  // The cleaned file has bare line feeds, unlike the CR LF lines the save above wrote.
  EXPECT_EQ(ReadFile(real), test::Utf16Lines({u"a@a", u"z@z"}, u"\n"));
}

TEST_F(FolderTest, RecordNamesThatLeaveTheFolderTouchNothing) {
  fs::create_directory(outside_.File("v"));
  const std::string victim = outside_.File("v/V.DIC");
  WriteFile(victim, Utf16Bytes(u"a@a\r\nz@z\r\n"));
  // The data folder beside the victim's folder, so that "../v/V" reaches it.
  const std::string data = outside_.File("data/");
  fs::create_directory(data);
  for (const char16_t* name : {u"../v/V", u"v/V", u"..", u"a\u0001b", u"temp"}) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    AppConfig cfg = test::OneDictConfig(u"Good");
    cfg.m_arrDicts.push_back(CDictInfo(name, u""));
    cfg.m_nCurDict = 1;
    test::RecordingPrompts prompts;
    CWordString ws(Env::Default(), data, &cfg, NullProgress(), &prompts);
    EXPECT_FALSE(ws.OpenWordBase());
    std::u16string refused = u"\"";
    refused += name;
    refused += u"\"\nIncorrect name!";
    EXPECT_EQ(prompts.messages, Lines{refused});
    EXPECT_FALSE(CleanDictionaryFiles(Env::Default(), data, cfg).ok());
    EXPECT_FALSE(DeleteDictionary(Env::Default(), data, &cfg).ok());
    EXPECT_EQ(cfg.m_arrDicts.size(), 2u);  // the record stays
    EXPECT_EQ(ReadFile(victim), Utf16Bytes(u"a@a\r\nz@z\r\n"));
    EXPECT_FALSE(fs::exists(outside_.File("v/V.DAT")));
  }
}

TEST_F(FolderTest, ByteOrderMarkIsSkippedAndOtherEncodingsRefused) {
  // A byte-order mark: the first entry is found, the file is left as it is.
  const std::string marked = "\xff\xfe" + Utf16Bytes(u"a@first\r\nb@second\r\n");
  WriteFile(dir_.File("T.DIC"), marked);
  // The first pass finds no T.DAT and the second finds the one left by the first; both must give
  // the same answers.
  for (int open = 0; open < 2; ++open) {
    ASSERT_TRUE(ws_.OpenWordBase());
    EXPECT_EQ(ws_.GetWordCount(), 2u);
    // Offsets count the mark: the first line starts at byte 2, its 9 characters take 18 bytes and
    // end at 20, and the second line's 10 characters take 20 and end at 40. The last offset is the
    // end of the file.
    EXPECT_EQ(test::ReadOffsets(dir_.File("T.DAT")), (std::vector<uint64_t>{2, 20, 40}));
    std::u16string text;
    bool exact = false;
    ws_.FindWord(u"a", &text, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(text, u"first");
    EXPECT_EQ(ReadFile(dir_.File("T.DIC")), marked);
  }
  ASSERT_TRUE(AddAndSave(u"c", u"third"));
  // A save rewrites the file without the mark.
  EXPECT_EQ(ReadFile(dir_.File("T.DIC")), Utf16Bytes(u"a@first\r\nb@second\r\nc@third\r\n"));

  // Line feeds as single bytes: UTF-8 or 8-bit text. Nothing is written.
  for (const std::string& bytes : {std::string("a@a\nb@b\n"), std::string("\xd0\xba@x\r\n")}) {
    // Both texts have an even number of bytes, 8 and 6, so length alone does not tell them from
    // UTF-16. The old index is removed first, so that a T.DAT found below could only come from
    // this open.
    fs::remove(dir_.File("T.DAT"));
    WriteFile(dir_.File("T.DIC"), bytes);
    prompts_.messages.clear();
    EXPECT_FALSE(ws_.OpenWordBase());
    EXPECT_EQ(prompts_.messages, Lines{u"T.DIC is not a Lexara word base (UTF-16LE lines)"});
    EXPECT_EQ(ReadFile(dir_.File("T.DIC")), bytes);
    EXPECT_FALSE(fs::exists(dir_.File("T.DAT")));
  }
  // A one-line dictionary without any line feed is one.
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a"));
  EXPECT_TRUE(ws_.OpenWordBase());
}

// A disk that is full from the first write on.
class FullDiskEnv : public EnvWrapper {
 public:
  FullDiskEnv() : EnvWrapper(Env::Default()) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    Status s = target()->Open(path, mode, file);
    // The flag is looked at when a file is opened: a file opened earlier goes on writing, and a
    // wrapped one goes on failing after the flag is cleared.
    if (s.ok() && full) *file = std::make_unique<FullFile>(std::move(*file));
    return s;
  }
  bool full = false;

 private:
  class FullFile : public FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    Status Write(const void*, size_t) override {
      // The bare reason is passed apart from the longer message; the prompt expected below ends
      // with the reason and lacks the "write: " prefix.
      return Status::FromSystem(Status::Code::kIOError, "write: No space left on device",
                                "No space left on device");
    }
  };
};

TEST_F(FolderTest, FailuresSayWhatTheSystemReported) {
  FullDiskEnv env;
  CWordString ws(&env, dir_.path(), &cfg_, NullProgress(), &prompts_);
  WriteFile(dir_.File("T.DIC"), Utf16Bytes(u"a@a\r\nz@z\r\n"));
  ASSERT_TRUE(ws.OpenWordBase());
  // The disk fills up only after the open, so that the failure belongs to storing the entry and
  // not to building the offset index.
  env.full = true;
  uint64_t at = 0;
  EXPECT_EQ(ws.StoreEntry(false, u"b", u"b", &at), R::kFailed);
  EXPECT_EQ(prompts_.messages.back(),
            u"Access  is Denied!\nFile T.DIC cannot be changed\nNo space left on device");
  // A missing entry file says so, not the same words as a full disk.
  env.full = false;
  fs::remove(dir_.File("T.DIC"));
  EXPECT_EQ(ws.StoreEntry(false, u"b", u"b", &at), R::kFailed);
  EXPECT_EQ(prompts_.messages.back(),
            u"Access  is Denied!\nFile T.DIC cannot be changed\nNo such file or directory");
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // Keyed by file name, so two snapshots compare equal whatever order the folder is listed in, and
  // a file added, removed or changed makes them differ.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = ReadFile(e.path().string());
  return files;
}

TEST_F(FolderTest, ReadOnlyOpensWriteNothing) {
  // The explicit length of 24 keeps the zero bytes, at the first of which the string would
  // otherwise end. The last two cases share one index; in "unsaved lines" the entry file has a
  // further line, b@new, that the index does not cover, yet "b" must be listed in its sorted
  // place.
  const struct {
    const char* name;
    std::string dic, dat;  // dat empty: none
    Lines headwords;
  } cases[] = {
      {"no offset index", Utf16Bytes(u"a@a\r\nb@b\r\nz@z\r\n"), "", {u"a", u"b", u"z"}},
      {"out of order", Utf16Bytes(u"z@z\r\na@a\r\n"), "", {u"a", u"z"}},
      {"unsaved lines",
       Utf16Bytes(u"a@a\r\nz@z\r\nb@new\r\n"),
       std::string("\0\0\0\0\0\0\0\0\x0a\0\0\0\0\0\0\0\x14\0\0\0\0\0\0\0", 24),
       {u"a", u"b", u"z"}},
      {"an index that matches",
       Utf16Bytes(u"a@a\r\nz@z\r\n"),
       std::string("\0\0\0\0\0\0\0\0\x0a\0\0\0\0\0\0\0\x14\0\0\0\0\0\0\0", 24),
       {u"a", u"z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir.File("T.DIC"), c.dic);
    if (!c.dat.empty()) WriteFile(dir.File("T.DAT"), c.dat);
    const auto before = Snapshot(dir.path());
    CWordString ws(Env::Default(), dir.path(), &cfg_, NullProgress(), &prompts_);
    // Must come before the open, since a normal open may already write T.DAT.
    ws.SetReadOnly(true);
    ASSERT_TRUE(ws.OpenWordBase());
    std::vector<std::u16string> words;
    ws.ReadHeadwords(&words, 0, ws.GetWordCount());
    EXPECT_EQ(words, c.headwords);
    std::u16string text;
    bool exact = false;
    // The last headword is looked up because it depends on the whole order being right, including
    // lines that were sorted in memory only.
    ws.FindWord(c.headwords.back(), &text, &exact);
    EXPECT_TRUE(exact);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// lexara-cli in a data folder it cannot write: the commands that read run
// without the lock and write nothing; the others still say why they stop.
TEST(ReadOnlyFolder, ReadingCommandsRunWithoutTheLock) {
  ScratchDir dir, bin;
  WriteFile(dir.File("EngRus.DIC"), Utf16Bytes(u"a@a\r\ncat@feline\r\nz@z\r\n"));
  // A copy of the program where any user may run it (the build folder may
  // lie in a home folder that others cannot enter).
  const fs::perms open_folder = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
  const std::string cli = bin.File("lexara-cli");
  fs::copy_file(LEXARA_CLI_PATH, cli);
  fs::permissions(bin.path(), open_folder);
  fs::permissions(cli, open_folder);
  const std::string make_cfg = "'" + cli + "' --data-dir '" + dir.path() + "' config >/dev/null";
  // Run while the folder can still be written, so that the configuration exists before the
  // commands under test. The files it may have left are then removed, or the reading commands
  // would not have to do without them.
  ASSERT_EQ(std::system(make_cfg.c_str()), 0);
  fs::remove(dir.File("EngRus.DAT"));
  fs::remove(dir.File("TEMP.DAT"));
  fs::remove(dir.File("LEXARA.lock"));
  // Root may write anywhere: the commands then run as nobody.
  std::string as_other;
  if (::geteuid() == 0) {
    as_other = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    fs::permissions(dir.path(), open_folder);
  } else {
    // The owner takes away its own right to write, which is enough for any user but root.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto before = Snapshot(dir.path());
  auto run = [&](const std::string& args) {
    // The output goes beside the data folder, where it can be written and does not show up in the
    // snapshots. The shell opens it as the test's own user, because setpriv applies only to the
    // command.
    const std::string out = dir.path() + "../ro-out.txt";
    const std::string cmd =
        as_other + "'" + cli + "' --data-dir '" + dir.path() + "' " + args + " >'" + out + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::string text = ReadFile(out);
    fs::remove(out);
    // std::system returns a wait status, not an exit code; -1 marks a shell that did not exit
    // normally.
    return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text);
  };
  auto [rc, out] = run("count");
  EXPECT_EQ(rc, 0) << out;
  // The lines a@a and z@z count as entries too.
  EXPECT_EQ(out, "3\n");
  std::tie(rc, out) = run("lookup cats");
  EXPECT_EQ(rc, 0) << out;
  // "cats" is no headword; the lookup has to arrive at "cat" by itself.
  EXPECT_NE(out.find("\"feline\""), std::string::npos) << out;
  EXPECT_EQ(Snapshot(dir.path()), before);
  // A command that writes cannot take the lock here, and says so.
  std::tie(rc, out) = run("add dog canine");
  EXPECT_EQ(rc, 2);
  EXPECT_EQ(out, "lexara-cli: the data folder " + dir.path() + " cannot be written\n");
  EXPECT_EQ(Snapshot(dir.path()), before);
  // Without the right to write, the owner could not delete the folder's files afterwards.
  fs::permissions(dir.path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace lexara
