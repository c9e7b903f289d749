/*
 * Exercises creating, cleaning and deleting dictionaries against real files in a scratch folder,
 * and checks the bytes on disk and the config records together after each call. Cleaning and
 * deleting take no name: they act on the record that m_nCurDict points at, so a test sets that
 * index, directly or through a helper, before the call. Creating appends a record and leaves the
 * index alone. Env wrappers make single file operations fail, which shows the order of the steps
 * and what a failure leaves behind. The later tests follow the side files through delete,
 * re-creation and cleaning.
 */
#include "wordbase/dict_files.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text.h"
#include "fault_env.h"
#include "test_util.h"
#include "wordbase/journal.h"
#include "wordbase/missed_words.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ReadFile;
using test::ScratchDir;
using test::Utf16Lines;
using test::WriteFile;

// The entry file of a new dictionary: "a@a" CR LF "z@z" CR LF, UTF-16LE.
const std::string kNewEntryBytes("a\0@\0a\0\r\0\n\0z\0@\0z\0\r\0\n\0", 20);
// The entry file of a cleaned dictionary: "a@a" LF "z@z" LF, UTF-16LE.
const std::string kCleanedEntryBytes("a\0@\0a\0\n\0z\0@\0z\0\n\0", 16);

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::u16string> Names(const AppConfig& cfg) {
  std::vector<std::u16string> names;
  for (const auto& d : cfg.m_arrDicts) names.push_back(d.m_strName);
  return names;
}

// Gives each record an info text made from its name, so "A" gets "info A". The current index is
// stored unchecked; one test relies on being able to set it past the end.
AppConfig ConfigOf(const std::vector<std::u16string>& names, int32_t current) {
  AppConfig cfg;
  for (const auto& n : names) cfg.m_arrDicts.emplace_back(n, u"info " + n);
  cfg.m_nCurDict = current;
  return cfg;
}

// Each test gets a fresh folder and a config of two records, RusEng being current. Neither record
// has files at first, so a test writes the ones it needs.
class DictFilesTest : public ::testing::Test {
 protected:
  std::string Dic(const std::u16string& name) const {
    return dir_.File(Utf16ToUtf8(name) + ".DIC");
  }
  std::string Dat(const std::u16string& name) const {
    return dir_.File(Utf16ToUtf8(name) + ".DAT");
  }
  // Reduces the outcome to success or failure; the reason for a refusal is read from
  // prompts_.messages, which a test clears before each attempt it wants to look at alone.
  bool Create(std::u16string_view typed) {
    return CreateDictionary(Env::Default(), dir_.path(), &cfg_, typed, &prompts_).ok();
  }
  // Opens record `index` as the word base and returns its headwords.
  std::vector<std::u16string> OpenAndListHeadwords(int32_t index) {
    // The index stays changed after the call, so a later clean or delete acts on this record.
    cfg_.m_nCurDict = index;
    CWordString ws(Env::Default(), dir_.path(), &cfg_);
    std::vector<std::u16string> words;
    // No expected list holds this marker, so a failed open shows up as a mismatch in the caller's
    // comparison.
    if (!ws.OpenWordBase()) return {u"<open failed>"};
    ws.ReadHeadwords(&words, 0, ws.GetWordCount());
    return words;
  }

  ScratchDir dir_;
  AppConfig cfg_ = ConfigOf({u"EngRus", u"RusEng"}, 1);
  test::RecordingPrompts prompts_;
};

// --- creating -------------------------------------------------------------------

TEST_F(DictFilesTest, CreateTrimsAppendsAndWritesSentinelLines) {
  ASSERT_TRUE(Create(u"  Fr  "));
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(Names(cfg_), (std::vector<std::u16string>{u"EngRus", u"RusEng", u"Fr"}));
  // The new record sits at index 2, but RusEng at index 1 stays current: creating does not switch
  // dictionaries.
  EXPECT_EQ(cfg_.m_nCurDict, 1);
  EXPECT_EQ(ReadFile(Dic(u"Fr")), kNewEntryBytes);
  // Creating writes no offset index; opening the word base is what makes one, as the cleaning test
  // below confirms.
  EXPECT_FALSE(FileExists(Dat(u"Fr")));

  const CDictInfo& d = cfg_.m_arrDicts.back();
  EXPECT_EQ(d.m_strInfo, u"");
  // The two case strings pair up by position, Q with q and W with w, so a change to one needs the
  // same change at the same place in the other.
  EXPECT_EQ(d.m_strUpCase, u"QWERTYUIOPASDFGHJKLZXCVBNM");
  EXPECT_EQ(d.m_strLoCase, u"qwertyuiopasdfghjklzxcvbnm");
  // Height 15 and weight 400 little-endian, face "Aria_T(" at byte 28, zeros
  // everywhere else.
  std::array<uint8_t, FontRecord::kSize> font{};
  font[0] = 15;
  // The low byte comes first: 0x90 is 144 and 0x01 counts 256, which together make 400.
  font[16] = 0x90;
  font[17] = 0x01;
  const char face[] = "Aria_T(";
  // Each character takes two bytes, low byte first: 'A' lands at 28, 'r' at 30 and the final '('
  // at 40. The high bytes keep the zeros from the initialisation.
  for (size_t i = 0; face[i]; ++i) font[28 + 2 * i] = static_cast<uint8_t>(face[i]);
  EXPECT_EQ(d.m_lfInput.ToBytes(), font);
  EXPECT_EQ(d.m_lfOutput.ToBytes(), font);
}

// Some names fail only after trimming: three spaces become empty, and " .DIC " still has its dot.
// The last name is built with an explicit length because a plain literal would end at the embedded
// NUL and leave just "a".
TEST_F(DictFilesTest, RefusesIncorrectNames) {
  const std::u16string refused[] = {
      u"",    u"   ", u"Eng Rus", u"Eng.Rus",  u"Eng,Rus",  u"Eng;Rus", u"../x",
      u"a/b", u"..",  u"a\\b",    u"a\u0001b", u"Eng\tRus", u" .DIC ",  std::u16string(u"a\0b", 3),
  };
  const AppConfig before = cfg_;
  for (const auto& name : refused) {
    prompts_.messages.clear();
    EXPECT_FALSE(Create(name)) << Utf16ToUtf8(name);
    EXPECT_EQ(prompts_.messages, std::vector<std::u16string>{u"Incorrect name!"})
        << Utf16ToUtf8(name);
    EXPECT_EQ(cfg_, before) << Utf16ToUtf8(name);
  }
  // The refusals come before any file is made, so the folder is still empty after the whole list.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(DictFilesTest, AcceptsLettersOfAnyScriptAndDigits) {
  struct Case {
    std::u16string name;
    std::string file;  // UTF-8 bytes of the entry file's name
  };
  // The expected file names are spelled out as UTF-8 bytes instead of going through Dic(), so the
  // check does not depend on Utf16ToUtf8. For instance, U+0420 must appear as d0 a0.
  const Case cases[] = {
      {u"EngRus2", "EngRus2.DIC"},
      {u"\u0420\u0443\u0441", "\xd0\xa0\xd1\x83\xd1\x81.DIC"},  // Cyrillic
      {u"\u0540\u0561\u0575", "\xd5\x80\xd5\xa1\xd5\xb5.DIC"},  // Armenian
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Create(c.name)) << c.file;
    EXPECT_EQ(cfg_.m_arrDicts.back().m_strName, c.name) << c.file;
    EXPECT_EQ(ReadFile(dir_.File(c.file)), kNewEntryBytes) << c.file;
  }
  EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(DictFilesTest, RefusesNameOfRecordOrOfExistingEntryFile) {
  const std::string old_bytes = Utf16Lines({u"cat@feline", u"dog@canine"}, u"\r\n");
  WriteFile(Dic(u"Old"), old_bytes);
  const AppConfig before = cfg_;
  // The two names are taken for different reasons: RusEng has a record but no file, Old has a file
  // but no record. The spaces around Old show that trimming comes before the check for an existing
  // file.
  for (const std::u16string name : {u"RusEng", u" Old "}) {
    prompts_.messages.clear();
    EXPECT_FALSE(Create(name)) << Utf16ToUtf8(name);
    EXPECT_EQ(prompts_.messages, std::vector<std::u16string>{u"Dictionary already exists!"})
        << Utf16ToUtf8(name);
    EXPECT_EQ(cfg_, before) << Utf16ToUtf8(name);
  }
  EXPECT_EQ(ReadFile(Dic(u"Old")), old_bytes);
  EXPECT_FALSE(FileExists(Dic(u"RusEng")));
}

TEST_F(DictFilesTest, NewDictionaryOpensWithTwoEntries) {
  ASSERT_TRUE(Create(u"Fr"));
  // Index 2 is the new record, after the two the fixture starts with.
  EXPECT_EQ(OpenAndListHeadwords(2), (std::vector<std::u16string>{u"a", u"z"}));
}

// An Env whose entry files cannot be created.
class NoCreateEnv : public EnvWrapper {
 public:
  NoCreateEnv() : EnvWrapper(Env::Default()) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    // Both modes that can make a file fail here; the other modes go through to the real file
    // system, so existing files can still be opened.
    if (mode == OpenMode::kCreateTruncate || mode == OpenMode::kCreateFresh)
      return Status::IOError(path);
    return EnvWrapper::Open(path, mode, file);
  }
};

// An entry file that cannot be made, or only in part (a full disk), leaves
// no record and no file behind, and says why.
TEST_F(DictFilesTest, UnwritableEntryFileLeavesNoRecordAndSaysWhy) {
  // The three environments fail at different stages: opening the file, writing it and syncing it.
  // In the last case the bytes may already be in the file, yet it must still be removed and the
  // record withheld.
  NoCreateEnv no_create;
  test::FaultEnv full_disk, failing_sync;
  full_disk.FailFrom(test::Call::kWrite, 1);
  failing_sync.FailFrom(test::Call::kSync, 1);
  const size_t records = cfg_.m_arrDicts.size();
  // The list type is spelled out because the pointers have different types, from which the loop
  // could not deduce a common one.
  for (Env* env : std::initializer_list<Env*>{&no_create, &full_disk, &failing_sync}) {
    prompts_.messages.clear();
    const Status created = CreateDictionary(env, dir_.path(), &cfg_, u"Fr", &prompts_);
    EXPECT_TRUE(created.IsIOError()) << created.ToString();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    // Only the start is compared, since the text after it may differ with the cause of the
    // failure.
    EXPECT_TRUE(
        prompts_.messages[0].starts_with(u"Access  is Denied!\nFile Fr.DIC cannot be created"))
        << Utf16ToUtf8(prompts_.messages[0]);
    EXPECT_EQ(cfg_.m_arrDicts.size(), records);
    EXPECT_EQ(cfg_.m_nCurDict, 1);
    EXPECT_FALSE(FileExists(Dic(u"Fr")));
  }
  // The name is free: the next try makes it.
  EXPECT_TRUE(CreateDictionary(Env::Default(), dir_.path(), &cfg_, u"Fr", &prompts_).ok());
  EXPECT_EQ(cfg_.m_arrDicts.back().m_strName, u"Fr");
}

// A name whose files would not fit a file name is refused before anything is
// made; the longest one that fits is taken.
TEST_F(DictFilesTest, ANameTooLongForItsFilesIsRefused) {
  const size_t records = cfg_.m_arrDicts.size();
  // An 'x' is one byte in UTF-8, so here the number of characters equals the number of bytes.
  const std::u16string longest(kMaxDictionaryNameBytes, u'x');
  // Two bytes of UTF-8 each: one letter more than fits.
  const std::u16string wide((kMaxDictionaryNameBytes + 1) / 2, u'\u00e9');
  for (const std::u16string& name : {longest + u"x", std::u16string(300, u'x'), wide}) {
    prompts_.messages.clear();
    EXPECT_TRUE(
        CreateDictionary(Env::Default(), dir_.path(), &cfg_, name, &prompts_).IsInvalidArgument());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(prompts_.messages[0].starts_with(u"Incorrect name!\nThe name is too long"));
    EXPECT_EQ(cfg_.m_arrDicts.size(), records);
  }
  ASSERT_TRUE(CreateDictionary(Env::Default(), dir_.path(), &cfg_, longest, &prompts_).ok());
  EXPECT_TRUE(FileExists(Dic(longest)));
  // Its longest side files can be made too.
  for (const char* ext : {".JOURNAL.deleted", ".FAVOURITES.part", ".FAVOURITES.bad"}) {
    // These endings are longer than ".DIC": ".JOURNAL.deleted" alone takes 16 bytes. The name
    // limit has to leave room for them, so a longer ending for a side file means lowering the
    // limit.
    const std::string side = dir_.path() + "/" + Utf16ToUtf8(longest) + ext;
    WriteFile(side, "x");
    EXPECT_TRUE(FileExists(side)) << ext;
  }
}

// --- cleaning -------------------------------------------------------------------

TEST_F(DictFilesTest, CleanLeavesSentinelLinesAndDropsOffsetIndex) {
  WriteFile(Dic(u"RusEng"), Utf16Lines({u"b@b", u"c@c", u"d@d"}, u"\r\n"));
  // Opening is needed for its side effect: it writes the offset index. Without that file the
  // cleaning would report a failure, as the next test shows.
  ASSERT_EQ(OpenAndListHeadwords(1), (std::vector<std::u16string>{u"b", u"c", u"d"}));
  ASSERT_TRUE(FileExists(Dat(u"RusEng")));

  ASSERT_TRUE(CleanDictionaryFiles(Env::Default(), dir_.path(), cfg_).ok());
  // Cleaned files end their lines with LF alone, new ones with CR LF, hence 16 bytes here against
  // 20 after creating.
  EXPECT_EQ(ReadFile(Dic(u"RusEng")), kCleanedEntryBytes);
  EXPECT_FALSE(FileExists(Dat(u"RusEng")));
  EXPECT_EQ(OpenAndListHeadwords(1), (std::vector<std::u16string>{u"a", u"z"}));
}

TEST_F(DictFilesTest, CleanWithoutOffsetIndexFailsAfterRewriting) {
  // The word base is not opened in this test, so there is no offset index for the cleaning to
  // remove.
  WriteFile(Dic(u"RusEng"), Utf16Lines({u"b@b"}, u"\r\n"));
  const CleanResult cleaned = CleanDictionaryFiles(Env::Default(), dir_.path(), cfg_);
  EXPECT_FALSE(cleaned.ok());
  // The entry file is rewritten before the index is removed, so a failure in the second step does
  // not bring the old entries back.
  EXPECT_EQ(ReadFile(Dic(u"RusEng")), kCleanedEntryBytes);
  // The window says "File RusEng.DAT was not found" from this, not from the disk.
  EXPECT_EQ(cleaned.failed_step, CleanResult::Step::kOffsetIndex);
  EXPECT_TRUE(cleaned.status.IsNotFound()) << cleaned.status.ToString();
  EXPECT_NE(cleaned.status.message().find("RusEng.DAT"), std::string::npos);
}

// An offset index that is there but cannot be removed is told apart from a
// missing one ("cannot be deleted" rather than "was not found").
class NoRemoveEnv : public EnvWrapper {
 public:
  NoRemoveEnv() : EnvWrapper(Env::Default()) {}
  Status Remove(const std::string& path) override {
    return Status::FromSystem(Status::Code::kIOError, path, "Permission denied");
  }
};

TEST_F(DictFilesTest, CleanTellsAnIndexThatCannotBeRemovedFromAMissingOne) {
  NoRemoveEnv env;
  WriteFile(Dic(u"RusEng"), Utf16Lines({u"b@b"}, u"\r\n"));
  // The index only has to exist here; the test looks at whether it is still there, not at its
  // bytes.
  WriteFile(Dat(u"RusEng"), std::string(8, '\0'));
  const CleanResult cleaned = CleanDictionaryFiles(&env, dir_.path(), cfg_);
  EXPECT_EQ(ReadFile(Dic(u"RusEng")), kCleanedEntryBytes);
  EXPECT_TRUE(FileExists(Dat(u"RusEng")));
  EXPECT_EQ(cleaned.failed_step, CleanResult::Step::kOffsetIndex);
  EXPECT_TRUE(cleaned.status.IsIOError()) << cleaned.status.ToString();
  EXPECT_EQ(cleaned.status.reason(), "Permission denied");
}

TEST_F(DictFilesTest, CleanFailsWhenEntryFileCannotBeCreated) {
  NoCreateEnv env;
  // The index is put there to show that a failure in the first step stops the cleaning: it must
  // survive when the entry file could not be rewritten.
  WriteFile(Dat(u"RusEng"), std::string(8, '\0'));
  const CleanResult cleaned = CleanDictionaryFiles(&env, dir_.path(), cfg_);
  EXPECT_FALSE(cleaned.ok());
  EXPECT_TRUE(FileExists(Dat(u"RusEng")));
  EXPECT_EQ(cleaned.failed_step, CleanResult::Step::kEntryFile);
}

TEST_F(DictFilesTest, CleanOutsideTheRecordsThrows) {
  // With two records the valid indexes are 0 and 1, so 2 is the first one outside. This is
  // reported by an exception, not through the result's status.
  cfg_.m_nCurDict = 2;
  EXPECT_THROW(CleanDictionaryFiles(Env::Default(), dir_.path(), cfg_), std::invalid_argument);
}

// --- deleting -------------------------------------------------------------------

struct DeleteCase {
  // An index into A, B, C. It must point at the record named in `deleted`, because
  // DeleteDictionary is given no name.
  int32_t current;
  std::u16string deleted;
  std::vector<std::u16string> left;
  // An index into `left`, not into the original three. Deleting C at index 2 leaves two records,
  // so the index drops to 1; deleting A leaves it at 0, which is now B.
  int32_t new_current;
};

TEST_F(DictFilesTest, DeleteRemovesFilesAndRecordAndKeepsCurrentOnARecord) {
  const DeleteCase cases[] = {
      {1, u"B", {u"A", u"C"}, 1},  // the next one moves into place
      {2, u"C", {u"A", u"B"}, 1},  // the last one: the one before it
      {0, u"A", {u"B", u"C"}, 0},
  };
  for (const auto& c : cases) {
    const std::string what = Utf16ToUtf8(c.deleted);
    cfg_ = ConfigOf({u"A", u"B", u"C"}, c.current);
    for (const std::u16string n : {u"A", u"B", u"C"}) {
      WriteFile(Dic(n), kNewEntryBytes);
      WriteFile(Dat(n), std::string(24, '\0'));
    }
    ASSERT_TRUE(DeleteDictionary(Env::Default(), dir_.path(), &cfg_).ok()) << what;
    EXPECT_EQ(Names(cfg_), c.left) << what;
    EXPECT_EQ(cfg_.m_nCurDict, c.new_current) << what;
    EXPECT_FALSE(FileExists(Dic(c.deleted))) << what;
    EXPECT_FALSE(FileExists(Dat(c.deleted))) << what;
    for (const auto& n : c.left) {
      EXPECT_TRUE(FileExists(Dic(n)) && FileExists(Dat(n))) << what << " " << Utf16ToUtf8(n);
    }
  }
}

// The config must keep at least one record, so the call is refused before it touches either file.
TEST_F(DictFilesTest, DeleteKeepsTheLastDictionary) {
  cfg_ = ConfigOf({u"A"}, 0);
  WriteFile(Dic(u"A"), kNewEntryBytes);
  WriteFile(Dat(u"A"), std::string(24, '\0'));
  const AppConfig before = cfg_;
  EXPECT_FALSE(DeleteDictionary(Env::Default(), dir_.path(), &cfg_).ok());
  EXPECT_EQ(cfg_, before);
  EXPECT_TRUE(FileExists(Dic(u"A")));
  EXPECT_TRUE(FileExists(Dat(u"A")));
}

// Without an entry file the delete still succeeds and drops the record, but it does not go on to
// the files beside it: the offset index stays on disk.
TEST_F(DictFilesTest, DeleteWithoutEntryFileKeepsOffsetIndexButDropsRecord) {
  cfg_ = ConfigOf({u"A", u"B"}, 0);
  WriteFile(Dat(u"A"), std::string(8, '\0'));
  EXPECT_TRUE(DeleteDictionary(Env::Default(), dir_.path(), &cfg_).ok());
  EXPECT_EQ(Names(cfg_), std::vector<std::u16string>{u"B"});
  EXPECT_EQ(cfg_.m_nCurDict, 0);
  EXPECT_TRUE(FileExists(Dat(u"A")));
}

// --- the files a dictionary keeps beside its entry file ---------------------------

const char* const kSideExtensions[] = {".SUG",        ".EDITS",          ".MISSED",
                                       ".FAVOURITES", ".FAVOURITES.bad", ".JOURNAL"};

TEST_F(DictFilesTest, DeleteRemovesTheSideFilesOfThatDictionaryOnly) {
  cfg_ = ConfigOf({u"A", u"B"}, 0);
  for (const std::u16string n : {u"A", u"B"}) {
    WriteFile(Dic(n), kNewEntryBytes);
    // No offset index is written for either name, and the delete is still expected to succeed
    // without one.
    for (const char* ext : kSideExtensions) WriteFile(dir_.File(Utf16ToUtf8(n) + ext), "x");
  }
  ASSERT_TRUE(DeleteDictionary(Env::Default(), dir_.path(), &cfg_).ok());
  for (const char* ext : kSideExtensions) {
    EXPECT_FALSE(FileExists(dir_.File(std::string("A") + ext))) << ext;
    EXPECT_TRUE(FileExists(dir_.File(std::string("B") + ext))) << ext;
  }
}

// A delete confirmed by mistake loses no journal for good: it is moved aside,
// over the one an earlier delete of that name left; a new dictionary of the
// name starts without a journal and leaves the one aside alone.
TEST_F(DictFilesTest, DeleteMovesTheJournalAsideOverAnOlderOne) {
  cfg_ = ConfigOf({u"A", u"B"}, 0);
  WriteFile(Dic(u"A"), kNewEntryBytes);
  WriteFile(dir_.File("A.JOURNAL"), "latest");
  WriteFile(dir_.File("A.JOURNAL.deleted"), "older");
  WriteFile(dir_.File("B.JOURNAL"), "b");
  ASSERT_TRUE(DeleteDictionary(Env::Default(), dir_.path(), &cfg_).ok());
  EXPECT_FALSE(FileExists(dir_.File("A.JOURNAL")));
  EXPECT_EQ(ReadFile(dir_.File("A.JOURNAL.deleted")), "latest");
  EXPECT_EQ(ReadFile(dir_.File("B.JOURNAL")), "b");
  EXPECT_FALSE(FileExists(dir_.File("B.JOURNAL.deleted")));

  // B is the only record left, at index 0. The name A can be used again because both its record
  // and its entry file are gone; either one would make Create refuse it.
  cfg_.m_nCurDict = 0;
  ASSERT_TRUE(Create(u"A"));
  EXPECT_FALSE(FileExists(dir_.File("A.JOURNAL")));
  EXPECT_EQ(ReadFile(dir_.File("A.JOURNAL.deleted")), "latest");
}

// A dictionary used, deleted and created again under its name: none of the
// old one's journal, missed words or edit log reaches the new one, whether
// the delete removed them or (its entry file gone already) left them.
TEST_F(DictFilesTest, NewDictionaryOfADeletedOnesNameStartsWithoutItsLists) {
  for (const bool entry_file_gone_first : {false, true}) {
    SCOPED_TRACE(entry_file_gone_first ? "entry file removed by hand" : "deleted in full");
    // EngRus is there so that Fr is not the last dictionary, which DeleteDictionary would refuse
    // to delete.
    cfg_ = ConfigOf({u"EngRus"}, 0);
    WriteFile(Dic(u"EngRus"), kNewEntryBytes);
    ASSERT_TRUE(Create(u"Fr"));
    cfg_.m_nCurDict = 1;
    {
      // The inner block ends the word base and the missed-word list before their files are removed
      // or deleted below.
      CWordString ws(Env::Default(), dir_.path(), &cfg_);
      ASSERT_TRUE(ws.OpenWordBase());
      uint64_t at = 0;
      ASSERT_EQ(ws.StoreEntry(false, u"chat", u"cat", &at), CWordString::StoreResult::kStored);
      ASSERT_TRUE(ws.SaveChanges());
      // The entries are now a, chat, z, so index 1 is "chat", the one the next call replaces.
      ws.m_nCurrent = 1;
      ASSERT_EQ(ws.StoreEntry(true, u"chat", u"a cat", &at), CWordString::StoreResult::kStored);
      ASSERT_TRUE(ws.SaveChanges());  // the replaced "chat@cat" goes to the journal
      // This addition is deliberately left unsaved, so that an edit log is on disk when the
      // dictionary is deleted.
      ASSERT_EQ(ws.StoreEntry(false, u"chien", u"dog", &at), CWordString::StoreResult::kStored);
      ASSERT_TRUE(FileExists(dir_.File("Fr.EDITS")));
      std::vector<JournalRecord> old;
      ASSERT_TRUE(ws.ReadJournalRecords(&old).ok());
      // Only the replaced entry is recorded; the added ones leave no journal record.
      ASSERT_EQ(old.size(), 1u);
      MissedWords missed(Env::Default(), dir_.path(), cfg_.CurrentDict());
      missed.Record(u"oiseau", 100);
      // The list has to reach the disk, or there would be no old file that could leak into the new
      // dictionary.
      ASSERT_TRUE(missed.FlushNow().ok());
    }
    if (entry_file_gone_first) {
      std::filesystem::remove(Dic(u"Fr"));
      std::filesystem::remove(Dat(u"Fr"));
    }
    ASSERT_TRUE(DeleteDictionary(Env::Default(), dir_.path(), &cfg_).ok());
    // The journal outlives the delete exactly when the entry file was already gone. In that pass
    // it is Create that has to clear the leftovers, which the loop over the extensions then
    // checks.
    EXPECT_EQ(FileExists(dir_.File("Fr.JOURNAL")), entry_file_gone_first);

    ASSERT_TRUE(Create(u"Fr"));
    cfg_.m_nCurDict = 1;
    for (const char* ext : kSideExtensions)
      EXPECT_FALSE(FileExists(dir_.File(std::string("Fr") + ext))) << ext;
    CWordString ws(Env::Default(), dir_.path(), &cfg_);
    ASSERT_TRUE(ws.OpenWordBase());
    std::vector<std::u16string> words;
    ws.ReadHeadwords(&words, 0, ws.GetWordCount());
    EXPECT_EQ(words, (std::vector<std::u16string>{u"a", u"z"}));
    // An edit log left from the old dictionary would offer its unsaved "chien" for undoing here.
    EXPECT_FALSE(ws.CanUndo());
    std::vector<JournalRecord> records;
    ASSERT_TRUE(ws.ReadJournalRecords(&records).ok());
    EXPECT_TRUE(records.empty());
    MissedWords missed(Env::Default(), dir_.path(), cfg_.CurrentDict());
    EXPECT_TRUE(missed.Load().IsNotFound());
    EXPECT_TRUE(missed.words().empty());
    // The config is rebuilt at the top of the loop but the folder is not, and a remaining Fr.DIC
    // would make the next pass's Create fail as already existing.
    std::filesystem::remove(Dic(u"Fr"));
    std::filesystem::remove(Dat(u"Fr"));
  }
}

TEST_F(DictFilesTest, CleanDropsSuggestionIndexAndEditLogButKeepsMissedWordsAndJournal) {
  WriteFile(Dic(u"RusEng"), Utf16Lines({u"b@b", u"c@c"}, u"\r\n"));
  // Opening makes the offset index, without which the cleaning would not return ok. The side files
  // are written afterwards, so their contents are the test's own.
  ASSERT_EQ(OpenAndListHeadwords(1), (std::vector<std::u16string>{u"b", u"c"}));
  for (const char* ext : kSideExtensions) WriteFile(dir_.File(std::string("RusEng") + ext), "x");
  ASSERT_TRUE(CleanDictionaryFiles(Env::Default(), dir_.path(), cfg_).ok());
  EXPECT_FALSE(FileExists(dir_.File("RusEng.SUG")));
  EXPECT_FALSE(FileExists(dir_.File("RusEng.EDITS")));
  EXPECT_TRUE(FileExists(dir_.File("RusEng.MISSED")));
  EXPECT_TRUE(FileExists(dir_.File("RusEng.FAVOURITES")));
  EXPECT_TRUE(FileExists(dir_.File("RusEng.JOURNAL")));
}

}  // namespace
}  // namespace lexara
