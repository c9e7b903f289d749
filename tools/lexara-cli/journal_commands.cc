#include "journal_commands.h"

#include <cstdio>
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

bool ReadRecords(Session& s, std::vector<JournalRecord>* records, int* rc) {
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
  if (Status st = ReadJournal(Env::Default(), path, records); !st.ok()) {
    *rc = Fail("cannot read " + path + ": " + st.ToString());
    return false;
  }
  return true;
}

}  // namespace

int RunJournal(Session& s, const Args& a) {
  if (!a.positional.empty()) return Fail("journal takes no arguments");
  std::vector<JournalRecord> records;
  int rc = kExitOk;
  if (!ReadRecords(s, &records, &rc)) return rc;
  for (size_t k = 0; k < records.size(); ++k) {
    const JournalRecord& r = records[k];
    const json j{{"n", k + 1},
                 {"headword", Utf16ToUtf8(GetHeadword(r.line))},
                 {"text", Utf16ToUtf8(GetEntryText(r.line))},
                 {"time", IsoTime(r.time)},
                 {"seconds", r.time},
                 {"op", r.op}};
    PrintLine(j.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  return kExitOk;
}

int RunRestore(Session& s, const Args& a) {
  uint64_t n = 0;
  if (a.positional.size() != 1 || !ParseU64(a.positional[0], &n) || n == 0)
    return Fail("restore takes N, the number journal gives the record (1: the newest)");
  std::vector<JournalRecord> records;
  int rc = kExitOk;
  if (!ReadRecords(s, &records, &rc)) return rc;
  if (n > records.size()) return Fail("no journal record " + a.positional[0]);
  uint64_t at = 0;
  using R = CWordString::StoreResult;
  switch (s.ws->RestoreJournalRecord(records[n - 1], &at)) {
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
      s.ws->FindWord(s.ws->MapCase(KeepLetters(GetHeadword(records[n - 1].line))), &text, &exact);
  PrintLine(std::to_string(exact ? index : at));
  return saved;
}

}  // namespace lexara::cli
