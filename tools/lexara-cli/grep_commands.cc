// grep (find in entries) and misses (the words looked up and not found).
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli.h"
#include "config/settings.h"
#include "wordbase/find_in_entries.h"
#include "wordbase/missed_words.h"
#include "wordbase/stems.h"

namespace lexara::cli {
namespace {

using json = nlohmann::ordered_json;

// Prints each hit as one JSON line as it comes.
class PrintingSink : public FindSink {
 public:
  void Found(const FindHit& hit) override {
    json j;
    j["index"] = hit.index;
    j["headword"] = Utf16ToUtf8(hit.headword);
    j["snippet"] = Utf16ToUtf8(hit.snippet);
    PrintLine(j.dump());
    ++printed;
  }
  uint64_t printed = 0;
};

}  // namespace

int RunGrep(Session& s, const Args& a) {
  if (a.positional.empty()) {
    std::fprintf(stderr, "lexara-cli: grep needs a PHRASE\n");
    return kExitError;
  }
  std::string phrase;
  for (const auto& w : a.positional) phrase += (phrase.empty() ? "" : " ") + w;
  FindOptions options;
  if (a.Has("--limit")) {
    uint64_t limit = 0;
    if (!ParseU64(a.Get("--limit", ""), &limit)) {
      std::fprintf(stderr, "lexara-cli: --limit needs a number\n");
      return kExitError;
    }
    options.limit = static_cast<size_t>(limit);
  }
  const std::u16string text = Utf8ToUtf16(phrase);
  PrintingSink sink;
  FindResult result = FindInEntries(*s.ws, text, options, &sink);
  // A dictionary read in place whose offset index does not match its entry
  // file is read again in full (in memory, writing nothing), as long as
  // nothing has been printed from it.
  if (!result.status.ok() && s.ws->opened_in_place() && sink.printed == 0) {
    s.ws->SetReadOnly(true);
    if (!s.OpenDictionary()) return kExitError;
    result = FindInEntries(*s.ws, text, options, &sink);
  }
  if (!result.status.ok()) {
    std::fprintf(stderr, "lexara-cli: %s\n", result.status.ToString().c_str());
    return kExitError;
  }
  return kExitOk;
}

int RunMisses(Session& s, const Args& a) {
  if (a.Has("--dict")) {
    const std::string name = a.Get("--dict", "");
    int found = -1;
    for (size_t k = 0; k < s.config.m_arrDicts.size(); ++k)
      if (s.config.m_arrDicts[k].m_strName == Utf8ToUtf16(name)) found = static_cast<int>(k);
    if (found < 0) {
      std::fprintf(stderr, "no dictionary %s\n", name.c_str());
      return kExitError;
    }
    s.config.m_nCurDict = found;
  }
  MissedWords missed(Env::Default(), s.folder, s.config.CurrentDict());
  const Status loaded = missed.Load();
  if (!loaded.ok() && !loaded.IsNotFound())
    std::fprintf(stderr, "lexara-cli: warning: %s\n", loaded.ToString().c_str());
  if (a.Has("--clear")) {
    missed.Clear();
    const Status st = missed.FlushNow();
    if (!st.ok()) {
      std::fprintf(stderr, "lexara-cli: %s\n", st.ToString().c_str());
      return kExitError;
    }
    return kExitOk;
  }
  // Words that have an entry by now are not listed (the file is left as it is).
  if (!missed.words().empty() && s.OpenForReading()) {
    const Settings settings = ReadSettingsOrWarn(s.folder);
    StemmerPool pool;
    const Stemmer* stemmer = pool.Get(settings.HunspellFor(s.ws->m_strName));
    missed.DropFound([&](std::u16string_view word) {
      return s.Reading([&] { return HasEntryFor(*s.ws, word, stemmer); });
    });
  }
  for (const MissedWord& w : missed.words()) {
    json j;
    j["word"] = Utf16ToUtf8(w.word);
    j["time"] = w.time;
    PrintLine(j.dump());
  }
  return kExitOk;
}

}  // namespace lexara::cli
