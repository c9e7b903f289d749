#include "journal_commands.h"

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "wordbase/dict_files.h"
#include "wordbase/entry_line.h"
#include "wordbase/journal.h"

namespace lexara::cli {
namespace {

using nlohmann::json;

int Fail(const std::string& why, int status = kExitError) {
  std::fprintf(stderr, "lexara-cli: %s\n", why.c_str());
  return status;
}

// Hands the records of the current dictionary's journal to visit, newest
// first, as ScanJournal does.
bool ScanRecords(Session& s, const std::function<bool(JournalRecord&&)>& visit, int* rc) {
  const std::u16string& name = s.config.CurrentDict().m_strName;
  if (!IsValidDictionaryName(name)) {
    // Built in place: GCC 12 at -O3 takes a literal + string chain here
    // for an overlapping copy.
    std::string why = "\"";
    why += Utf16ToUtf8(name);
    why += "\": incorrect name";
    *rc = Fail(why);
    return false;
  }
  const std::string path = JournalPathIn(s.folder, name);
  if (Status st = ScanJournal(Env::Default(), path, visit); !st.ok()) {
    *rc = Fail("cannot read " + path + ": " + st.ToString());
    return false;
  }
  return true;
}

}  // namespace

int RunJournal(Session& s, const Args& a) {
  if (!a.positional.empty()) return Fail("journal takes no arguments");
  int rc = kExitOk;
  // Printed as they are read: a long journal is never held whole.
  uint64_t k = 0;
  const auto print = [&](JournalRecord&& r) {
    const json j{{"n", ++k},
                 {"headword", Utf16ToUtf8(GetHeadword(r.line))},
                 {"text", Utf16ToUtf8(GetEntryText(r.line))},
                 {"time", IsoTime(r.time)},
                 {"seconds", r.time},
                 {"op", r.op}};
    PrintLine(j.dump(-1, ' ', false, json::error_handler_t::replace));
    return true;
  };
  if (!ScanRecords(s, print, &rc)) return rc;
  return kExitOk;
}

int RunRestore(Session& s, const Args& a) {
  uint64_t n = 0;
  if (a.positional.size() != 1 || !ParseU64(a.positional[0], &n) || n == 0)
    return Fail("restore takes N, the number journal gives the record (1: the newest)");
  int rc = kExitOk;
  JournalRecord record;
  uint64_t seen = 0;
  const auto take = [&](JournalRecord&& r) {
    if (++seen < n) return true;
    record = std::move(r);
    return false;
  };
  if (!ScanRecords(s, take, &rc)) return rc;
  if (seen < n) return Fail("no journal record " + a.positional[0]);
  uint64_t at = 0;
  using R = CWordString::StoreResult;
  switch (s.ws->RestoreJournalRecord(record, &at)) {
    case R::kStored:
      break;
    case R::kEmptyKey:
      return Fail("the record has no headword", kExitRefused);
    case R::kExists:
      return kExitRefused;  // the message has been shown
    case R::kFailed:
      return kExitError;
  }
  const int saved = SaveOrKeep(s, "restored");
  if (saved == kExitError) return saved;
  // The index the search gives after the save, as add and edit print it.
  std::u16string text;
  bool exact = false;
  const uint64_t index =
      s.ws->FindWord(s.ws->MapCase(KeepLetters(GetHeadword(record.line))), &text, &exact);
  PrintLine(std::to_string(exact ? index : at));
  return saved;
}

}  // namespace lexara::cli
