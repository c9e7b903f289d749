// The answer of a change whose save fails: each command that changes a
// dictionary (as lexara-cli runs it: the step, then the save) is run with a
// write or a sync failing at each of its calls, once or from then on (a
// full disk). What the next open shows must be what the command reported:
// a failed step changes nothing, a change saved or kept is there, and a
// change taken back is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"
#include "fault_env.h"
#include "test_util.h"
#include "wordbase/journal.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::Call;
using test::FaultEnv;
using Lines = std::vector<std::u16string>;
using SaveOutcome = CWordString::SaveOutcome;
using StoreResult = CWordString::StoreResult;

const Lines kFixture = {u"a@a", u"bat@b", u"cat@c", u"dog@d", u"z@z"};

bool Select(CWordString& ws, const std::u16string& head) {
  std::u16string text;
  bool exact = false;
  ws.m_nCurrent = ws.FindWord(head, &text, &exact);
  return exact;
}

struct Command {
  const char* name;
  // Run before the faults, as the lines of a batch before the one that
  // fails; then saved (prepare_saves) or left unsaved.
  std::function<void(CWordString&)> prepare;
  bool prepare_saves;
  // The step; false when it reported a failure.
  std::function<bool(CWordString&)> step;
  Lines after_prepare, after_step;
};

std::vector<Command> Commands() {
  auto add_emu = [](CWordString& ws) {
    uint64_t at = 0;
    return ws.StoreEntry(false, u"emu", u"bird", &at) == StoreResult::kStored;
  };
  const Lines with_emu = {u"a@a", u"bat@b", u"cat@c", u"dog@d", u"emu@bird", u"z@z"};
  return {
      {"add", nullptr, false, add_emu, kFixture, with_emu},
      {"edit",
       nullptr,
       false,
       [](CWordString& ws) {
         uint64_t at = 0;
         return Select(ws, u"dog") &&
                ws.StoreEntry(true, u"abcz", u"new text", &at) == StoreResult::kStored;
       },
       kFixture,
       {u"a@a", u"abcz@new text", u"bat@b", u"cat@c", u"z@z"}},
      {"delete",
       nullptr,
       false,
       [](CWordString& ws) { return Select(ws, u"bat") && ws.DeleteCurrentEntry(); },
       kFixture,
       {u"a@a", u"cat@c", u"dog@d", u"z@z"}},
      {"restore",
       [](CWordString& ws) {
         uint64_t at = 0;
         ASSERT_TRUE(Select(ws, u"cat"));
         ASSERT_EQ(ws.StoreEntry(true, u"cat", u"feline", &at), StoreResult::kStored);
       },
       true,
       [](CWordString& ws) {
         std::vector<JournalRecord> records;
         uint64_t at = 0;
         return ws.ReadJournalRecords(&records).ok() && !records.empty() &&
                ws.RestoreJournalRecord(records[0], &at) == StoreResult::kStored;
       },
       {u"a@a", u"bat@b", u"cat@feline", u"dog@d", u"z@z"},
       kFixture},
      {"undo", [add_emu](CWordString& ws) { ASSERT_TRUE(add_emu(ws)); }, false,
       [](CWordString& ws) {
         uint64_t show = 0;
         return ws.Undo(&show).ok();
       },
       with_emu, kFixture},
      {"update",
       nullptr,
       false,
       [](CWordString& ws) {
         const UpdateCounts c = UpdateFromLines(ws, {u"ant@insect", u"yak@ox"}, NullProgress());
         return !c.failed && c.added == 2;
       },
       kFixture,
       {u"a@a", u"ant@insect", u"bat@b", u"cat@c", u"dog@d", u"yak@ox", u"z@z"}},
  };
}

Lines Shown(const test::ScratchDir& dir, AppConfig* cfg) {
  CWordString ws(Env::Default(), dir.path(), cfg);
  EXPECT_TRUE(ws.OpenWordBase());
  Lines out;
  for (uint64_t i = 0; i < ws.GetWordCount(); ++i) out.push_back(TrimEnd(ws.ReadEntryLine(i)));
  return out;
}

TEST(FailedChange, TheNextOpenShowsWhatTheCommandReported) {
  for (const Command& c : Commands()) {
    for (Call kind : {Call::kWrite, Call::kSync}) {
      for (bool once : {true, false}) {
        bool saw_kept = false, saw_back = false, saw_failed = false;
        for (int k = 1;; ++k) {
          SCOPED_TRACE(std::string(c.name) + ", " + test::CallName(kind) +
                       (once ? " failing once at " : " failing from ") + std::to_string(k));
          test::ScratchDir dir;
          AppConfig cfg = test::OneDictConfig(u"T");
          test::RecordingPrompts prompts;
          test::WriteFile(dir.File("T.DIC"), test::Utf16Lines(kFixture, u"\r\n"));
          FaultEnv env;
          Lines reported;
          int injected = 0;
          {
            CWordString ws(&env, dir.path(), &cfg, NullProgress(), &prompts);
            ASSERT_TRUE(ws.OpenWordBase());
            if (c.prepare) c.prepare(ws);
            if (c.prepare_saves) {
              ASSERT_TRUE(ws.SaveChanges());
            }
            env.ResetCounts();
            if (once)
              env.FailCall(kind, k);
            else
              env.FailFrom(kind, k);
            const bool stepped = c.step(ws);
            const SaveOutcome saved = ws.SaveOrKeepChanges();
            injected = env.faults_injected();
            env.ClearFaults();
            ASSERT_NE(saved, SaveOutcome::kStuck);
            const Lines& before = c.prepare_saves ? c.after_prepare : kFixture;
            const Lines& done = stepped ? c.after_step : c.after_prepare;
            reported = saved == SaveOutcome::kTakenBack ? before : done;
            saw_kept |= saved == SaveOutcome::kKept;
            saw_back |= saved == SaveOutcome::kTakenBack;
            saw_failed |= !stepped;
          }
          EXPECT_EQ(Shown(dir, &cfg), reported);
          if (injected == 0) break;
        }
        // Each way out was taken somewhere along the calls.
        EXPECT_TRUE(saw_failed) << c.name;
        EXPECT_TRUE(saw_kept || saw_back) << c.name;
      }
    }
  }
}

// A failed step takes its line off the entry file again: without an edit log
// (none can be begun on a full disk) the recovery after a stop would take
// every appended line for an entry.
TEST(FailedChange, AStepThatFailsLeavesNoLineForTheRecovery) {
  test::ScratchDir dir;
  AppConfig cfg = test::OneDictConfig(u"T");
  test::RecordingPrompts prompts;
  test::WriteFile(dir.File("T.DIC"), test::Utf16Lines(kFixture, u"\r\n"));
  const std::string saved = [&] {
    CWordString ws(Env::Default(), dir.path(), &cfg);
    EXPECT_TRUE(ws.OpenWordBase());
    return test::ReadFile(dir.File("T.DIC"));
  }();
  FaultEnv env;
  {
    CWordString ws(&env, dir.path(), &cfg, NullProgress(), &prompts);
    ASSERT_TRUE(ws.OpenWordBase());
    env.ResetCounts();
    // The append's write and sync pass; the edit log's header cannot be
    // written.
    env.FailFrom(Call::kWrite, 2);
    uint64_t at = 0;
    EXPECT_EQ(ws.StoreEntry(false, u"emu", u"bird", &at), StoreResult::kFailed);
    EXPECT_FALSE(env.Exists(ws.EditLogPath()));
  }
  EXPECT_EQ(test::ReadFile(dir.File("T.DIC")), saved);
  EXPECT_EQ(Shown(dir, &cfg), kFixture);
}

}  // namespace
}  // namespace lexara
