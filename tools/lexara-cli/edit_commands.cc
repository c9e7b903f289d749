// The commands that change dictionaries. Each saves what it changed before
// it returns (a batch once, after its last line); `new` and `drop` write
// "Lexara.cfg".
#include <stdio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli.h"
#include "wordbase/dict_files.h"
#include "wordbase/paths.h"
#include "wordbase/update.h"

namespace lexara::cli {
namespace {

int Fail(const std::string& why, int status = kExitError) {
  std::fprintf(stderr, "lexara-cli: %s\n", why.c_str());
  return status;
}

bool EntryIndex(Session& s, const std::string& arg, uint64_t* index) {
  return ParseU64(arg, index) && *index < s.ws->GetWordCount();
}

// What one edit did to the open word base, which it leaves unsaved.
struct Edited {
  int status = kExitOk;
  // A refusal or an error to report; empty when there is none or the core
  // has shown its own message.
  std::string why;
  // add and edit: the stored entry, whose index is printed.
  bool stored = false;
  std::u16string headword;
  uint64_t saved = 0;
  // undo and redo: the entry to show (kNoPosition: none).
  bool shown = false;
  uint64_t show = kNoPosition;
};

Edited Refused(std::string why, int status = kExitError) {
  Edited e;
  e.status = status;
  e.why = std::move(why);
  return e;
}

Edited Store(Session& s, bool edit, const std::string& headword, const std::string& entry) {
  Edited e;
  e.headword = Utf8ToUtf16(headword);
  using R = CWordString::StoreResult;
  switch (s.ws->StoreEntry(edit, e.headword, Utf8ToUtf16(entry), &e.saved)) {
    case R::kStored:
      e.stored = true;
      return e;
    case R::kEmptyKey:
      return Refused("the headword has no letters", kExitRefused);
    case R::kExists:
      return Refused("", kExitRefused);  // the message has been shown
    case R::kFailed:
      return Refused("");
  }
  return Refused("");
}

Edited Add(Session& s, const std::vector<std::string>& args) {
  return Store(s, false, args[0], args[1]);
}

Edited Edit(Session& s, const std::vector<std::string>& args) {
  if (!EntryIndex(s, args[0], &s.ws->m_nCurrent)) return Refused("no entry " + args[0]);
  return Store(s, true, args[1], args[2]);
}

Edited Delete(Session& s, const std::vector<std::string>& args) {
  if (s.ws->GetWordCount() < 3)
    return Refused("a dictionary of two entries or fewer keeps them", kExitRefused);
  if (!EntryIndex(s, args[0], &s.ws->m_nCurrent)) return Refused("no entry " + args[0]);
  if (!s.ws->DeleteCurrentEntry()) return Refused("the working index could not be changed");
  return {};
}

// A batch's undo and redo of the lines before it.
Edited UndoOrRedo(Session& s, bool undo) {
  if (!(undo ? s.ws->CanUndo() : s.ws->CanRedo()))
    return Refused(undo ? "nothing to undo" : "nothing to redo", kExitRefused);
  Edited e;
  const Status st = undo ? s.ws->Undo(&e.show) : s.ws->Redo(&e.show);
  if (!st.ok()) return Refused(st.ToString());
  e.shown = true;
  return e;
}

Edited Undo(Session& s, const std::vector<std::string>&) { return UndoOrRedo(s, true); }
Edited Redo(Session& s, const std::vector<std::string>&) { return UndoOrRedo(s, false); }

// What the command prints on standard output after the edit: the index of
// the stored entry, or nothing. The search runs over the working index,
// which is the order a save writes, so it gives the same index before the
// save as after it.
std::string OutputOf(Session& s, const Edited& e) {
  if (e.shown) return e.show == kNoPosition ? "" : std::to_string(e.show);
  if (!e.stored) return "";
  std::u16string entry_text;
  bool exact = false;
  uint64_t index = s.ws->FindWord(s.ws->MapCase(KeepLetters(e.headword)), &entry_text, &exact);
  return std::to_string(exact ? index : e.saved);
}

// The commands that edit entries, as `lexara-cli COMMAND ARGS...` and as
// lines of a batch.
struct EditCommand {
  const char* name;
  size_t arity;
  const char* usage;  // the message for another number of arguments
  Edited (*apply)(Session&, const std::vector<std::string>&);
  const char* done;  // what it did, for the message of a save that failed
};

constexpr EditCommand kAdd = {"add", 2, "add takes HEADWORD ENTRY", Add, "added"};
constexpr EditCommand kEdit = {"edit", 3, "edit takes INDEX HEADWORD ENTRY", Edit, "edited"};
constexpr EditCommand kDelete = {"delete", 1, "delete takes INDEX", Delete, "deleted"};
// Only inside a batch: a command of its own has nothing before it to undo.
constexpr EditCommand kUndo = {"undo", 0, "undo takes no arguments", Undo, "undone"};
constexpr EditCommand kRedo = {"redo", 0, "redo takes no arguments", Redo, "redone"};
constexpr const EditCommand* kEditCommands[] = {&kAdd, &kEdit, &kDelete, &kUndo, &kRedo};

// One edit as a command of its own: the edit, the save, then the output.
int RunEditCommand(Session& s, const Args& a, const EditCommand& c) {
  if (a.positional.size() != c.arity) return Fail(c.usage);
  const Edited e = c.apply(s, a.positional);
  if (e.status != kExitOk) return e.why.empty() ? e.status : Fail(e.why, e.status);
  const int rc = SaveOrKeep(s, c.done);
  if (rc == kExitError) return rc;
  if (e.stored) PrintLine(OutputOf(s, e));
  return rc;
}

// The core's messages during a batch, each of their lines behind the
// number of the input line being run.
class LinePrompts : public Prompts {
 public:
  void ShowMessage(const std::u16string& text) override { Report(Utf16ToUtf8(text)); }
  void Report(const std::string& text) const {
    size_t from = 0;
    for (;;) {
      const size_t end = text.find('\n', from);
      const std::string part = text.substr(from, end == std::string::npos ? end : end - from);
      std::fprintf(stderr, "lexara-cli: line %llu: %s\n", line, part.c_str());
      if (end == std::string::npos) break;
      from = end + 1;
    }
  }
  unsigned long long line = 0;
};

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(line.substr(from, tab - from));
  fields.push_back(line.substr(from));
  return fields;
}

// One line of a batch, without its line end; the status it ends with.
int RunBatchLine(Session& s, LinePrompts& prompts, const std::string& line) {
  const std::vector<std::string> fields = SplitFields(line);
  const EditCommand* command = nullptr;
  for (const EditCommand* c : kEditCommands)
    if (fields[0] == c->name) command = c;
  Edited e;
  if (!command)
    e = Refused("unknown command " + fields[0]);
  else if (fields.size() - 1 != command->arity)
    e = Refused(command->usage);
  else
    e = command->apply(s, std::vector<std::string>(fields.begin() + 1, fields.end()));
  if (!e.why.empty()) prompts.Report(e.why);
  PrintLine(e.status == kExitOk ? OutputOf(s, e) : "");
  return e.status;
}

// The text of an update file: UTF-16 with a byte-order mark, else UTF-8.
std::u16string DecodeText(const std::string& bytes) {
  auto unit = [&](size_t i, bool big) {
    unsigned char a = static_cast<unsigned char>(bytes[i]),
                  b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(big ? (a << 8 | b) : (b << 8 | a));
  };
  if (bytes.size() >= 2 &&
      (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool big = bytes[0] == '\xFE';
    std::u16string out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) out.push_back(unit(i, big));
    return out;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return Utf8ToUtf16(std::string_view(bytes).substr(3));
  return Utf8ToUtf16(bytes);
}

}  // namespace

int SaveOrKeep(Session& s, const char* done) {
  using O = CWordString::SaveOutcome;
  switch (s.ws->SaveOrKeepChanges()) {
    case O::kSaved:
      return kExitOk;
    case O::kKept:
      return Fail(std::string(done) + "; the dictionary could not be compacted: the change is kept",
                  kExitKept);
    case O::kTakenBack:
      return Fail("the dictionary could not be saved; nothing was changed");
    case O::kStuck:
      break;
  }
  return Fail("the dictionary could not be saved, and the change could not be taken back");
}

int RunAdd(Session& s, const Args& a) { return RunEditCommand(s, a, kAdd); }
int RunEdit(Session& s, const Args& a) { return RunEditCommand(s, a, kEdit); }
int RunDelete(Session& s, const Args& a) { return RunEditCommand(s, a, kDelete); }

int RunBatch(Session& s, const Args& a) {
  if (!a.positional.empty())
    return Fail("batch takes no arguments; its lines come on standard input");
  // The save at the end makes every appended line durable at once.
  s.ws->SetSyncAppends(false);
  LinePrompts prompts;
  s.ws->SetPrompts(&prompts);
  int worst = kExitOk;
  char* buf = nullptr;
  size_t cap = 0;
  for (ssize_t got; (got = ::getline(&buf, &cap, stdin)) >= 0;) {
    ++prompts.line;
    std::string line(buf, static_cast<size_t>(got));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (prompts.line == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (line.empty()) continue;
    worst = std::max(worst, RunBatchLine(s, prompts, line));
  }
  std::free(buf);
  if (std::ferror(stdin))
    worst = Fail("standard input could not be read after line " + std::to_string(prompts.line));
  s.ws->SetPrompts(&s.prompts);
  // A save that failed tells, whatever the lines did: kExitKept when their
  // changes were kept, kExitError when they were taken back.
  const int rc = SaveOrKeep(s, "the lines were applied");
  return rc != kExitOk ? rc : worst;
}

int RunUpdate(Session& s, const Args& a) {
  if (a.positional.size() != 1) return Fail("update takes FILE");
  std::string bytes;
  if (Status st = ReadWholeFile(Env::Default(), a.positional[0], &bytes); !st.ok())
    return Fail("cannot read " + a.positional[0] + ": " + st.ToString());
  UpdateCounts counts = UpdateFromLines(*s.ws, SplitUpdateText(DecodeText(bytes)), &s.progress);
  if (counts.failed) return Fail("nothing was added");  // the core said why
  PrintLine(UpdateMessage(counts));
  return SaveOrKeep(s, "updated");
}

// The old file stays whole; the second line says what the system reported.
int ConfigNotSaved(const Status& st) {
  return Fail("Access  is Denied!\nCan't change configuration file: \"Lexara.cfg\"!\n" +
              st.message());
}

int RunNew(Session& s, const Args& a) {
  if (a.positional.size() != 1) return Fail("new takes NAME");
  // A current dictionary without an entry file (a fresh folder's defaults)
  // gives way to the one made now.
  const bool current_missing =
      !Env::Default()->Exists(EntryFilePathIn(s.folder, s.config.CurrentDict().m_strName));
  const Status created = CreateDictionary(Env::Default(), s.folder, &s.config,
                                          Utf8ToUtf16(a.positional[0]), &s.prompts);
  // Refused (the name) or failed (the file): the message has been shown, and
  // there is no record.
  if (!created.ok()) return created.IsInvalidArgument() ? kExitRefused : kExitError;
  if (current_missing) s.config.m_nCurDict = static_cast<int32_t>(s.config.m_arrDicts.size() - 1);
  if (const Status st = SaveConfig(Env::Default(), s.folder, s.config); !st.ok()) {
    // Without its record the new entry file would only make the name taken.
    Env::Default()->Remove(EntryFilePathIn(s.folder, s.config.m_arrDicts.back().m_strName));
    return ConfigNotSaved(st);
  }
  return kExitOk;
}

int RunUse(Session& s, const Args& a) {
  if (a.positional.size() != 1) return Fail("use takes NAME");
  const std::u16string wanted = Utf8ToUtf16(a.positional[0]);
  for (size_t k = 0; k < s.config.m_arrDicts.size(); ++k) {
    if (s.config.m_arrDicts[k].m_strName != wanted) continue;
    if (s.config.m_nCurDict == static_cast<int32_t>(k)) return kExitOk;  // nothing to write
    s.config.m_nCurDict = static_cast<int32_t>(k);
    if (const Status st = SaveConfig(Env::Default(), s.folder, s.config); !st.ok())
      return ConfigNotSaved(st);
    return kExitOk;
  }
  return Fail("no dictionary " + a.positional[0], kExitRefused);
}

// A record whose name names no file of the folder is kept, and nothing is
// removed for it.
bool NameRefused(const Session& s) {
  const std::u16string& name = s.config.CurrentDict().m_strName;
  if (IsValidDictionaryName(name)) return false;
  std::fprintf(stderr, "\"%s\"\nIncorrect name!\n", Utf16ToUtf8(name).c_str());
  return true;
}

int RunClean(Session& s, const Args&) {
  if (NameRefused(s)) return kExitRefused;
  const CleanResult cleaned = CleanDictionaryFiles(Env::Default(), s.folder, s.config);
  if (!cleaned.ok())
    return Fail("the dictionary could not be cleaned\n" + cleaned.status.message());
  return s.OpenDictionary() ? kExitOk : kExitError;
}

int RunDrop(Session& s, const Args&) {
  if (NameRefused(s)) return kExitRefused;
  const Status deleted = DeleteDictionary(Env::Default(), s.folder, &s.config);
  if (!deleted.ok()) return Fail(deleted.message(), kExitRefused);
  if (const Status st = SaveConfig(Env::Default(), s.folder, s.config); !st.ok())
    return ConfigNotSaved(st);
  return kExitOk;
}

}  // namespace lexara::cli
