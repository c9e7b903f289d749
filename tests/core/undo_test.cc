// Undo and redo of the edits of an open word base, the edit log the
// recovery replays after a stop, and the journal of what saves drop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "peak_memory.h"
#include "test_util.h"
#include "wordbase/journal.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::ReadFile;
using test::Utf16Lines;
using test::WriteFile;
using Lines = std::vector<std::u16string>;
using StoreResult = CWordString::StoreResult;

constexpr int64_t kTime = 1766106000;  // 2025-12-19T01:00:00Z

const Lines kFixture = {u"a@a", u"bat@b", u"cat@c", u"dog@d", u"z@z"};

class UndoTest : public ::testing::Test {
 public:
  UndoTest() : cfg_(test::OneDictConfig(u"T")) { ws_ = MakeWordBase(); }

  std::unique_ptr<CWordString> MakeWordBase() {
    auto ws = std::make_unique<CWordString>(Env::Default(), dir_.path(), &cfg_, NullProgress(),
                                            &prompts_);
    ws->SetClock([this] { return now_; });
    return ws;
  }
  void Open(const Lines& lines = kFixture) {
    std::filesystem::remove(dir_.File("T.DAT"));
    WriteFile(dir_.File("T.DIC"), Utf16Lines(lines, u"\r\n"));
    ASSERT_TRUE(ws_->OpenWordBase());
  }
  // The program stops without a save; the next start opens the folder.
  void Restart() {
    ws_ = MakeWordBase();
    ASSERT_TRUE(ws_->OpenWordBase());
  }
  Lines Indexed() {
    Lines out;
    for (uint64_t i = 0; i < ws_->GetWordCount(); ++i)
      out.push_back(TrimEnd(ws_->ReadEntryLine(i)));
    return out;
  }
  void Select(const std::u16string& head) {
    std::u16string text;
    bool exact = false;
    ws_->m_nCurrent = ws_->FindWord(head, &text, &exact);
    ASSERT_TRUE(exact) << Utf16ToUtf8(head);
  }
  void Add(const std::u16string& head, const std::u16string& text) {
    uint64_t at = 0;
    ASSERT_EQ(ws_->StoreEntry(false, head, text, &at), StoreResult::kStored);
  }
  void Edit(const std::u16string& head, const std::u16string& new_head,
            const std::u16string& text) {
    Select(head);
    uint64_t at = 0;
    ASSERT_EQ(ws_->StoreEntry(true, new_head, text, &at), StoreResult::kStored);
  }
  void Delete(const std::u16string& head) {
    Select(head);
    ASSERT_TRUE(ws_->DeleteCurrentEntry());
  }
  void Update(const Lines& lines) {
    const UpdateCounts c = UpdateFromLines(*ws_, lines, NullProgress());
    ASSERT_GT(c.added, 0);
  }
  uint64_t Undo() {
    uint64_t show = 12345;
    const Status s = ws_->Undo(&show);
    EXPECT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(ws_->m_nCurrent, show == kNoPosition ? 0 : show);
    return show;
  }
  uint64_t Redo() {
    uint64_t show = 12345;
    const Status s = ws_->Redo(&show);
    EXPECT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(ws_->m_nCurrent, show == kNoPosition ? 0 : show);
    return show;
  }
  std::vector<JournalRecord> Journal() {
    std::vector<JournalRecord> records;
    EXPECT_TRUE(ws_->ReadJournalRecords(&records).ok());
    return records;
  }

  test::ScratchDir dir_;
  AppConfig cfg_;
  test::RecordingPrompts prompts_;
  int64_t now_ = kTime;
  std::unique_ptr<CWordString> ws_;
};

// Each kind of edit, undone and redone: the entries, the offsets, the entry
// the window shows, and the working index file, which only an open, a save
// or a discard writes.
TEST_F(UndoTest, EachKindOfEditIsUndoneAndRedone) {
  struct Case {
    const char* name;
    std::function<void(UndoTest&)> edit;
    Lines after;
    uint64_t shown_after_undo, shown_after_redo;
  };
  const std::vector<Case> cases = {
      {"add",
       [](UndoTest& t) { t.Add(u"Emu", u"bird"); },
       {u"a@a", u"bat@b", u"cat@c", u"dog@d", u"emu@bird", u"z@z"},
       4,
       4},
      {"edit",
       [](UndoTest& t) { t.Edit(u"dog", u"dog", u"canine"); },
       {u"a@a", u"bat@b", u"cat@c", u"dog@canine", u"z@z"},
       3,
       3},
      {"edit of the headword",
       [](UndoTest& t) { t.Edit(u"cat", u"ram", u"sheep"); },
       {u"a@a", u"bat@b", u"dog@d", u"ram@sheep", u"z@z"},
       2,
       3},
      {"delete", [](UndoTest& t) { t.Delete(u"dog"); }, {u"a@a", u"bat@b", u"cat@c", u"z@z"}, 3, 3},
      {"delete of the last entry",
       [](UndoTest& t) { t.Delete(u"z"); },
       {u"a@a", u"bat@b", u"cat@c", u"dog@d"},
       4,
       3},
      {"update",
       [](UndoTest& t) {
         t.Update({u"ant@insect", u"cat@other", u"emu@bird", u"", u"@x"});
       },
       {u"a@a", u"ant@insect", u"bat@b", u"cat@c", u"dog@d", u"emu@bird", u"z@z"},
       1,
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    const std::vector<uint64_t> offsets = ws_->working_index();
    const std::string temp_dat = ReadFile(ws_->WorkingIndexPath());
    ws_->m_nCurrent = 0;
    c.edit(*this);
    ASSERT_EQ(Indexed(), c.after);
    const std::vector<uint64_t> edited = ws_->working_index();
    ASSERT_TRUE(ws_->CanUndo());
    EXPECT_FALSE(ws_->CanRedo());

    EXPECT_EQ(Undo(), c.shown_after_undo);
    EXPECT_EQ(Indexed(), kFixture);
    EXPECT_EQ(ws_->working_index(), offsets);  // the very lines of before
    EXPECT_EQ(ReadFile(ws_->WorkingIndexPath()), temp_dat);
    EXPECT_TRUE(ws_->m_bModified);
    EXPECT_FALSE(ws_->CanUndo());
    ASSERT_TRUE(ws_->CanRedo());

    EXPECT_EQ(Redo(), c.shown_after_redo);
    EXPECT_EQ(ws_->working_index(), edited);
    EXPECT_EQ(ReadFile(ws_->WorkingIndexPath()), temp_dat);
    EXPECT_FALSE(ws_->CanRedo());
    // The search sees the state the step left.
    EXPECT_EQ(Indexed(), c.after);
  }
}

TEST_F(UndoTest, StepsAreUndoneNewestFirstAndANewEditDropsTheRedos) {
  Open();
  std::vector<std::vector<uint64_t>> states = {ws_->working_index()};
  Add(u"emu", u"bird");
  states.push_back(ws_->working_index());
  Edit(u"dog", u"dog", u"canine");
  states.push_back(ws_->working_index());
  Delete(u"bat");
  states.push_back(ws_->working_index());
  Update({u"ant@insect", u"yak@bovine"});
  states.push_back(ws_->working_index());
  Edit(u"emu", u"emu", u"big bird");
  states.push_back(ws_->working_index());
  const Lines last = Indexed();
  EXPECT_EQ(ws_->UndoKind(), EditKind::kEdit);

  for (size_t k = states.size() - 1; k-- > 0;) {
    Undo();
    EXPECT_EQ(ws_->working_index(), states[k]) << "undo back to state " << k;
  }
  EXPECT_FALSE(ws_->CanUndo());
  EXPECT_TRUE(ws_->Undo().IsInvalidArgument());
  for (size_t k = 1; k < states.size(); ++k) {
    Redo();
    EXPECT_EQ(ws_->working_index(), states[k]) << "redo to state " << k;
  }
  EXPECT_EQ(Indexed(), last);
  EXPECT_TRUE(ws_->Redo().IsInvalidArgument());

  // Two back, then a new edit: what was undone cannot come again.
  Undo();
  Undo();
  EXPECT_EQ(ws_->RedoKind(), EditKind::kUpdate);
  Add(u"gnu", u"wildebeest");
  EXPECT_FALSE(ws_->CanRedo());
  Undo();
  EXPECT_EQ(ws_->working_index(), states[3]);
}

TEST_F(UndoTest, ASaveADiscardOrAnOpenEndsTheSteps) {
  Open();
  Add(u"emu", u"bird");
  ASSERT_TRUE(ws_->SaveChanges());
  EXPECT_FALSE(ws_->CanUndo());
  EXPECT_TRUE(ws_->Undo().IsInvalidArgument());
  EXPECT_EQ(Indexed()[4], u"emu@bird");

  Delete(u"emu");
  Undo();
  ASSERT_TRUE(ws_->CanRedo());
  ASSERT_TRUE(ws_->DiscardChanges(true));
  EXPECT_FALSE(ws_->CanUndo());
  EXPECT_FALSE(ws_->CanRedo());

  Add(u"gnu", u"wildebeest");
  ASSERT_TRUE(ws_->OpenWordBase());
  EXPECT_FALSE(ws_->CanUndo());
}

TEST_F(UndoTest, ASaveAfterAnUndoWritesTheStateShown) {
  Open();
  Edit(u"dog", u"dog", u"canine");
  Add(u"emu", u"bird");
  Undo();
  Undo();
  Delete(u"bat");
  ASSERT_TRUE(ws_->SaveChanges());
  EXPECT_EQ(ReadFile(dir_.File("T.DIC")),
            Utf16Lines({u"a@a", u"cat@c", u"dog@d", u"z@z"}, u"\r\n"));
  // The undone edit dropped nothing: only the delete is in the journal.
  const std::vector<JournalRecord> j = Journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0], (JournalRecord{u"bat@b", kTime, "delete"}));
}

// The program stops without a save at some moment of a session with undos:
// the next open rebuilds exactly what the working index was.
TEST_F(UndoTest, TheRecoveryAfterAStopRebuildsTheStateOfTheLastStep) {
  struct Case {
    const char* name;
    std::function<void(UndoTest&)> session;
  };
  const std::vector<Case> cases = {
      {"edit undone, then an add",
       [](UndoTest& t) {
         t.Edit(u"dog", u"dog", u"canine");
         t.Undo();
         t.Add(u"emu", u"bird");
       }},
      {"add undone",
       [](UndoTest& t) {
         t.Add(u"emu", u"bird");
         t.Undo();
         t.Add(u"gnu", u"wildebeest");
         t.Undo();
         t.Edit(u"cat", u"cat", u"feline");
         t.Undo();
         t.Redo();
       }},
      {"delete, then an add",
       [](UndoTest& t) {
         t.Delete(u"bat");
         t.Add(u"emu", u"bird");
       }},
      {"update undone, then an edit",
       [](UndoTest& t) {
         t.Update({u"ant@insect", u"yak@bovine"});
         t.Undo();
         t.Edit(u"cat", u"ram", u"sheep");
       }},
      {"undone twice, redone once",
       [](UndoTest& t) {
         t.Edit(u"dog", u"dog", u"canine");
         t.Delete(u"cat");
         t.Add(u"emu", u"bird");
         t.Undo();
         t.Undo();
         t.Redo();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    c.session(*this);
    const Lines seen = Indexed();
    // A read-only open (the command line's reads) sees the same, and
    // writes nothing.
    {
      CWordString reader(Env::Default(), dir_.path(), &cfg_);
      reader.SetReadOnly(true);
      const std::string dic = ReadFile(dir_.File("T.DIC"));
      ASSERT_TRUE(reader.OpenWordBase());
      std::vector<std::u16string> lines;
      for (uint64_t i = 0; i < reader.GetWordCount(); ++i)
        lines.push_back(TrimEnd(reader.ReadEntryLine(i)));
      EXPECT_EQ(lines, seen);
      EXPECT_EQ(ReadFile(dir_.File("T.DIC")), dic);
      EXPECT_TRUE(Env::Default()->Exists(ws_->EditLogPath()));
    }
    Restart();
    EXPECT_FALSE(ws_->m_bModified) << "recovered and saved";
    EXPECT_EQ(Indexed(), seen);
    EXPECT_EQ(ReadFile(dir_.File("T.DIC")), Utf16Lines(seen, u"\r\n"));
    EXPECT_FALSE(Env::Default()->Exists(ws_->EditLogPath()));
    std::filesystem::remove(ws_->JournalPath());
  }
}

TEST_F(UndoTest, ARecoveryTakesStepsWholeUpToTheFirstTornOne) {
  Open();
  Add(u"emu", u"bird");
  const Lines first = Indexed();
  Edit(u"dog", u"dog", u"canine");
  // The last record of the log cut short, as a stop in its write leaves it.
  std::string log = ReadFile(ws_->EditLogPath());
  log.pop_back();
  WriteFile(ws_->EditLogPath(), log);
  Restart();
  EXPECT_EQ(Indexed(), first);

  // A log of other saved lines is not replayed: the lines alone decide.
  Add(u"gnu", u"wildebeest");
  Delete(u"bat");
  const std::string stale = ReadFile(ws_->EditLogPath());
  ASSERT_TRUE(ws_->SaveChanges());
  Add(u"yak", u"bovine");
  WriteFile(ws_->EditLogPath(), stale);
  Restart();
  Lines expected = first;
  expected.erase(expected.begin() + 1);  // bat, deleted and saved
  expected.insert(expected.begin() + 4, u"gnu@wildebeest");
  expected.insert(expected.begin() + 5, u"yak@bovine");
  EXPECT_EQ(Indexed(), expected);
}

// A record damaged in the middle of the log stops the replay there; the
// lines of the steps after it are taken as the recovery without a log takes
// them, so that no text typed after the damage is lost (their deletions
// are).
TEST_F(UndoTest, ARecoveryAfterADamagedRecordKeepsTheLinesOfTheLaterSteps) {
  // Record 2 (the edit: two changes) lies at bytes 88 to 143 of the log.
  const struct {
    const char* name;
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"a byte of its hash", [](std::string* log) { (*log)[143] ^= 1; }},
      {"a byte of a change", [](std::string* log) { (*log)[110] ^= 0x40; }},
      {"its kind", [](std::string* log) { (*log)[92] = 0x7f; }},
      {"its count", [](std::string* log) { log->replace(88, 4, "\xff\xff\xff\x7f", 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Add(u"emu", u"bird");
    Edit(u"dog", u"dog", u"canine");
    Add(u"gnu", u"wildebeest");
    Delete(u"bat");
    std::string log = ReadFile(ws_->EditLogPath());
    ASSERT_EQ(log.size(), 48u + 40 + 56 + 40 + 40);
    c.damage(&log);
    WriteFile(ws_->EditLogPath(), log);
    Restart();
    EXPECT_EQ(Indexed(), (Lines{u"a@a", u"bat@b", u"cat@c", u"dog@canine", u"emu@bird",
                                u"gnu@wildebeest", u"z@z"}));
    EXPECT_FALSE(ws_->m_bModified) << "recovered and saved";
    // The saved text the later edit replaced is in the journal.
    const std::vector<JournalRecord> journal = Journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].line, u"dog@d");
    EXPECT_EQ(journal[0].op, "recover");
    std::filesystem::remove(ws_->JournalPath());
  }
}

// The edit log's hash, from the bytes of a log written, with the start value
// the format documents (not FNV-1a's usual offset basis): logs written
// before stay readable only while the two agree.
TEST_F(UndoTest, TheEditLogHashIsTheDocumentedOne) {
  constexpr uint64_t kStart = 1469598103934665603ULL;
  auto hash = [](const std::string& bytes, size_t from, size_t to, uint64_t h) {
    for (size_t i = from; i < to; ++i)
      h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ULL;
    return h;
  };
  auto get64 = [](const std::string& bytes, size_t at) {
    uint64_t v = 0;
    for (int b = 7; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(bytes[at + b]);
    return v;
  };
  EXPECT_EQ(hash(std::string(1, '\0'), 0, 1, kStart), 0x44BD2BD473CCF799ULL);
  Open();
  Add(u"emu", u"bird");
  const std::string log = ReadFile(ws_->EditLogPath());
  ASSERT_EQ(log.size(), 48u + 40);
  EXPECT_EQ(get64(log, 40), hash(log, 0, 40, kStart));
  EXPECT_EQ(get64(log, 80), hash(log, 48, 80, kStart));
  // The document states it.
  const std::string doc = ReadFile(std::string(LEXARA_SOURCE_DIR) + "/doc/wordbase-format.md");
  EXPECT_NE(doc.find("1469598103934665603 (0x14650FB0739D0383)"), std::string::npos);
  EXPECT_NE(doc.find("0x44BD2BD473CCF799"), std::string::npos);
}

// An edit log grown far past its records (a sparse tail) is read a record
// at a time: the steps before the tail are replayed, and the recovery
// never holds the tail in memory.
TEST_F(UndoTest, AnEditLogIsReadARecordAtATime) {
  Open();
  Add(u"emu", u"bird");
  Delete(u"bat");  // a delete is in the log only
  const Lines seen = Indexed();
  const std::string log = ws_->EditLogPath();
  std::filesystem::resize_file(log, std::filesystem::file_size(log) + (uint64_t{256} << 20));
  const test::ChildRun run = test::RunInChild([&] {
    Restart();
    return Indexed() == seen;
  });
  EXPECT_EQ(run.status, 0);
#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory dwarfs what is measured
  EXPECT_LT(run.peak_kib, 160 * 1024);
#endif
}

TEST_F(UndoTest, TheJournalKeepsWhatSavesDropNewestFirst) {
  Open();
  EXPECT_TRUE(Journal().empty());
  Add(u"emu", u"bird");
  ASSERT_TRUE(ws_->SaveChanges());
  EXPECT_FALSE(Env::Default()->Exists(ws_->JournalPath())) << "nothing was dropped";

  now_ = kTime + 60;
  Edit(u"dog", u"dog", u"canine");
  Edit(u"dog", u"dog", u"hound");  // the unsaved text in between is no entry of a save
  now_ = kTime + 120;
  Delete(u"bat");
  Edit(u"cat", u"ram", u"sheep");
  ASSERT_TRUE(ws_->SaveChanges());
  now_ = kTime + 180;
  Delete(u"emu");
  ASSERT_TRUE(ws_->SaveChanges());

  const std::vector<JournalRecord> want = {{u"emu@bird", kTime + 180, "delete"},
                                           {u"cat@c", kTime + 120, "edit"},
                                           {u"bat@b", kTime + 120, "delete"},
                                           {u"dog@d", kTime + 60, "edit"}};
  EXPECT_EQ(Journal(), want);
  // The layout: a header line before each line, as the entry file's lines.
  const std::string bytes = ReadFile(ws_->JournalPath());
  const std::u16string first = u"\u0001LXJ edit 1766106060 2025-12-19T01:01:00Z 5\r\ndog@d\r\n";
  EXPECT_EQ(bytes.substr(0, first.size() * 2), test::Utf16Bytes(first));
  EXPECT_EQ(ReadFile(dir_.File("T.DIC")),
            Utf16Lines({u"a@a", u"dog@hound", u"ram@sheep", u"z@z"}, u"\r\n"));
}

TEST_F(UndoTest, ARestoredEntryIsAnEditOrAnAddAndCanBeUndone) {
  Open();
  Edit(u"dog", u"dog", u"canine");
  Delete(u"bat");
  ASSERT_TRUE(ws_->SaveChanges());
  const std::vector<JournalRecord> j = Journal();
  ASSERT_EQ(j.size(), 2u);
  uint64_t at = 0;
  // bat is gone: it comes back as an add.
  ASSERT_EQ(ws_->RestoreJournalRecord(j[0], &at), StoreResult::kStored);
  EXPECT_EQ(Indexed()[at], u"bat@b");
  EXPECT_EQ(ws_->UndoKind(), EditKind::kRestore);
  // dog is there with another text: it is replaced.
  ASSERT_EQ(ws_->RestoreJournalRecord(j[1], &at), StoreResult::kStored);
  EXPECT_EQ(Indexed(), kFixture);
  EXPECT_EQ(ws_->RestoreJournalRecord(j[1], &at), StoreResult::kExists);
  Undo();
  EXPECT_EQ(Indexed()[3], u"dog@canine");
  Undo();
  EXPECT_EQ(Indexed(), (Lines{u"a@a", u"cat@c", u"dog@canine", u"z@z"}));
  Redo();
  Redo();
  ASSERT_TRUE(ws_->SaveChanges());
  EXPECT_EQ(ReadFile(dir_.File("T.DIC")), Utf16Lines(kFixture, u"\r\n"));
  // The restore replaced dog@canine: that one is in the journal now.
  EXPECT_EQ(Journal()[0], (JournalRecord{u"dog@canine", kTime, "restore"}));
}

// The index of the stored entry is the caller's to ask for.
TEST_F(UndoTest, AStoreNeedNotReportItsIndex) {
  Open();
  ASSERT_EQ(ws_->StoreEntry(false, u"emu", u"bird", nullptr), StoreResult::kStored);
  Select(u"emu");
  ASSERT_EQ(ws_->StoreEntry(true, u"emu", u"big bird", nullptr), StoreResult::kStored);
  Undo();
  EXPECT_EQ(Indexed()[4], u"emu@bird");
}

TEST_F(UndoTest, AJournalCutShortLosesOnlyItsTornRecord) {
  Open();
  Delete(u"bat");
  ASSERT_TRUE(ws_->SaveChanges());
  // A stop in the middle of the next save's append: a header and half a line.
  std::string bytes = ReadFile(ws_->JournalPath());
  bytes += test::Utf16Bytes(u"\u0001LXJ delete 1766106000 2025-12-19T01:00:00Z 5\r\ncat");
  WriteFile(ws_->JournalPath(), bytes + "\x40");  // and half a code unit
  Delete(u"dog");
  ASSERT_TRUE(ws_->SaveChanges());
  const std::vector<JournalRecord> want = {{u"dog@d", kTime, "delete"},
                                           {u"bat@b", kTime, "delete"}};
  EXPECT_EQ(Journal(), want);
}

// A save that cannot write the journal changes nothing: every entry stays
// in the entry file.
TEST_F(UndoTest, ASaveThatCannotWriteTheJournalKeepsTheOldFile) {
  Open();
  Delete(u"bat");
  std::filesystem::create_directory(ws_->JournalPath());  // no file can be made there
  const std::string dic = ReadFile(dir_.File("T.DIC"));
  EXPECT_FALSE(ws_->SaveChanges());
  EXPECT_TRUE(ws_->m_bModified);
  EXPECT_EQ(ReadFile(dir_.File("T.DIC")), dic);
  std::filesystem::remove(ws_->JournalPath());
  ASSERT_TRUE(ws_->SaveChanges());
  EXPECT_EQ(Journal().size(), 1u);
}

}  // namespace
}  // namespace lexara
