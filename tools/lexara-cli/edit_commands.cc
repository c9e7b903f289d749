// The commands that change dictionaries. Each saves what it changed before
// it returns; `new` and `drop` write "Lexara.cfg".
#include <cstdio>
#include <string>

#include "base/text.h"
#include "cli.h"
#include "wordbase/dict_files.h"
#include "wordbase/update.h"

namespace lexara::cli {
namespace {

int Fail(const std::string& why, int status = kExitError) {
  std::fprintf(stderr, "lexara-cli: %s\n", why.c_str());
  return status;
}

int SaveAndReport(Session& s) {
  if (!s.ws->SaveChanges()) return Fail("the dictionary could not be saved");
  return kExitOk;
}

bool EntryIndex(Session& s, const std::string& arg, uint64_t* index) {
  return ParseU64(arg, index) && *index < s.ws->GetWordCount();
}

int Store(Session& s, bool edit, const std::string& headword, const std::string& entry) {
  uint64_t saved = 0;
  using R = CWordString::StoreResult;
  switch (s.ws->StoreEntry(edit, Utf8ToUtf16(headword), Utf8ToUtf16(entry), &saved)) {
    case R::kStored:
      break;
    case R::kEmptyKey:
      return Fail("the headword has no letters", kExitRefused);
    case R::kExists:
      return kExitRefused;  // the message has been shown
    case R::kFailed:
      return kExitError;
  }
  if (int rc = SaveAndReport(s); rc != kExitOk) return rc;
  // The index after the save, which drops replaced lines.
  std::u16string entry_text;
  bool exact = false;
  uint64_t index =
      s.ws->FindWord(s.ws->MapCase(KeepLetters(Utf8ToUtf16(headword))), &entry_text, &exact);
  PrintLine(std::to_string(exact ? index : saved));
  return kExitOk;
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

int RunAdd(Session& s, const Args& a) {
  if (a.positional.size() != 2) return Fail("add takes HEADWORD ENTRY");
  return Store(s, false, a.positional[0], a.positional[1]);
}

int RunEdit(Session& s, const Args& a) {
  if (a.positional.size() != 3) return Fail("edit takes INDEX HEADWORD ENTRY");
  if (!EntryIndex(s, a.positional[0], &s.ws->m_nCurrent))
    return Fail("no entry " + a.positional[0]);
  return Store(s, true, a.positional[1], a.positional[2]);
}

int RunDelete(Session& s, const Args& a) {
  if (a.positional.size() != 1) return Fail("delete takes INDEX");
  if (s.ws->GetWordCount() < 3)
    return Fail("a dictionary of two entries or fewer keeps them", kExitRefused);
  if (!EntryIndex(s, a.positional[0], &s.ws->m_nCurrent))
    return Fail("no entry " + a.positional[0]);
  if (!s.ws->DeleteCurrentEntry()) return Fail("the working index could not be changed");
  return SaveAndReport(s);
}

int RunUpdate(Session& s, const Args& a) {
  if (a.positional.size() != 1) return Fail("update takes FILE");
  std::string bytes;
  if (Status st = ReadWholeFile(Env::Default(), a.positional[0], &bytes); !st.ok())
    return Fail("cannot read " + a.positional[0] + ": " + st.ToString());
  UpdateCounts counts = UpdateFromLines(*s.ws, SplitUpdateText(DecodeText(bytes)), &s.progress);
  PrintLine(UpdateMessage(counts));
  return SaveAndReport(s);
}

int RunNew(Session& s, const Args& a) {
  if (a.positional.size() != 1) return Fail("new takes NAME");
  const size_t before = s.config.m_arrDicts.size();
  const Status created = CreateDictionary(Env::Default(), s.folder, &s.config,
                                          Utf8ToUtf16(a.positional[0]), &s.prompts);
  if (s.config.m_arrDicts.size() != before && !WriteConfig(Env::Default(), s.folder, s.config))
    return Fail("Access  is Denied!\nCan't change configuration file: \"Lexara.cfg\"!");
  if (!created.ok()) return kExitRefused;
  return kExitOk;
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
  if (!WriteConfig(Env::Default(), s.folder, s.config))
    return Fail("Access  is Denied!\nCan't change configuration file: \"Lexara.cfg\"!");
  return kExitOk;
}

}  // namespace lexara::cli
