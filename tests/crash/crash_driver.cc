// lexara_crash_driver DIR: opens the dictionary "Big" in DIR and works on it
// the way a user does: a large update from text with its save, then a few
// words added, edited and deleted in the word editor, an edit and an add
// undone, and a last save, which puts what it drops into the journal. The
// crash test kills it at random moments. Each finished step is written to
// standard output at once.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/env.h"
#include "config/config_file.h"
#include "crash_plan.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"

namespace lexara::crash {
namespace {

void Report(const std::string& step) {
  const std::string line = std::string(step) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) std::_Exit(4);
}

int Fail(const char* what) {
  std::fprintf(stderr, "lexara_crash_driver: %s\n", what);
  return 3;
}

bool Select(CWordString& ws, const std::u16string& word) {
  std::u16string text;
  bool exact = false;
  ws.m_nCurrent = ws.FindWord(word, &text, &exact);
  return exact;
}

int Run(const std::string& dir) {
  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(kDictName, u"");
  CWordString ws(Env::Default(), dir, &cfg, NullProgress(), SilentPrompts());
  if (!ws.OpenWordBase()) return Fail("the dictionary does not open");
  Report(kOpened);

  const UpdateCounts counts = RunUpdate(ws, UpdateLines(), NullProgress(), SilentPrompts());
  if (counts.added != kUpdateNew || ws.m_bModified) return Fail("the update failed");
  Report(kUpdated);

  using StoreResult = CWordString::StoreResult;
  uint64_t at = 0;
  for (int i = 0; i < kStoredAdds; ++i) {
    const std::u16string w = AddedWord(i);
    if (ws.StoreEntry(false, w, UpdateText(w), &at) != StoreResult::kStored)
      return Fail("an add failed");
    Report(AddedStep(i));
  }
  for (int i = 0; i < kEdits; ++i) {
    const std::u16string w = EditedWord(i);
    if (!Select(ws, w) || ws.StoreEntry(true, w, EditedText(w), &at) != StoreResult::kStored)
      return Fail("an edit failed");
    Report(EditedStep(i));
  }
  if (!Select(ws, DeletedWord()) || !ws.DeleteCurrentEntry()) return Fail("the delete failed");
  Report(kDeleted);

  if (!Select(ws, UndoneEditWord()) ||
      ws.StoreEntry(true, UndoneEditWord(), UndoneText(UndoneEditWord()), &at) !=
          StoreResult::kStored)
    return Fail("the edit to undo failed");
  Report(kUndoEdited);
  if (!ws.Undo().ok()) return Fail("the undo of the edit failed");
  Report(kUndoneEdit);
  if (ws.StoreEntry(false, UndoneAddWord(), UndoneText(UndoneAddWord()), &at) !=
      StoreResult::kStored)
    return Fail("the add to undo failed");
  Report(kUndoAdded);
  if (!ws.Undo().ok()) return Fail("the undo of the add failed");
  Report(kUndoneAdd);

  if (!ws.SaveChanges()) return Fail("the save failed");
  Report(kSaved);
  return 0;
}

}  // namespace
}  // namespace lexara::crash

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lexara_crash_driver DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return lexara::crash::Run(dir);
}
