// Every dictionary at once: when the current dictionary has no match for a
// typed word, the other dictionaries of the configuration are searched for
// it, so the window can say where it is ("Found in: gcide, wn").
//
// The other dictionaries are only read, never written, not even their
// derived files: each is opened in place (CWordString::OpenForReading) once
// and kept open across searches; before every search the stamps (device,
// inode, size, time) of its entry file and offset index are compared with
// those taken at the open, and a dictionary whose files changed is opened
// again. A dictionary whose offset index is missing, older than its entry
// file or does not match it is skipped with the reason, until its files
// change: building its index in memory would cost a pass over its entry
// file for every such dictionary, and a search of the other dictionaries
// must not cost more as they grow. Opening it once as the current
// dictionary rebuilds the index, and the next search finds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "wordbase/lookup.h"
#include "wordbase/script_pick.h"
#include "wordbase/stems.h"
#include "wordbase/word_string.h"

namespace lexara {

struct OtherHit {
  int dict = -1;  // index of the record in the configuration
  std::u16string name;
  LookupOutcome::Match match = LookupOutcome::Match::kNone;  // kExact or kBase
  uint64_t index = kNoPosition;                              // entry index there
};

struct SkippedDict {
  int dict = -1;
  std::u16string name;
  std::string reason;  // "no offset index D.DAT", ...
};

class OtherDicts {
 public:
  // folder is the data folder with a trailing '/'. The file layer is
  // borrowed.
  OtherDicts(Env* env, std::string folder);
  ~OtherDicts();
  OtherDicts(const OtherDicts&) = delete;
  OtherDicts& operator=(const OtherDicts&) = delete;

  // The dictionaries to search: every record of config but the one at
  // `current` (-1: every record). A record whose name and case strings are
  // unchanged keeps its open files; the others are closed.
  void SetDictionaries(const AppConfig& config, int current);
  // Base forms of other languages: each dictionary's Hunspell dictionary as
  // the settings name it, loaded through the pool. Both are borrowed; null
  // turns the stems off.
  void SetStemming(const Settings* settings, StemmerPool* pool);

  // Looks the typed text up in every dictionary as the lookup flow does
  // (trim, that dictionary's case strings, exact match, English base
  // forms, then Hunspell stems when set): one hit for each dictionary with
  // an exact or base-form match, in record order. A text without letters
  // finds nothing.
  std::vector<OtherHit> Search(std::u16string_view typed);
  // The dictionaries the last Search left out, and why.
  const std::vector<SkippedDict>& skipped() const { return skipped_; }

  // The open word base of a dictionary that the last Search went through
  // (for the headword and entry text of a hit); null for one that was
  // skipped or is not searched. Valid until the next call of a non-const
  // operation.
  CWordString* WordBase(int dict);
  // The scripts of a sample of the dictionary's headwords
  // (SampleHeadwordScripts), taken once per open (opening it when needed);
  // empty for one that cannot be searched.
  const std::vector<int>& HeadwordScripts(int dict);
  // What PickDictionaryByScript needs of every record of config (the one
  // given to SetDictionaries): its case strings, with the headword sample of
  // each dictionary searched here and current_scripts for the current one.
  std::vector<ScriptProfile> ScriptProfiles(const AppConfig& config,
                                            const std::vector<int>& current_scripts);

 private:
  struct Slot;
  // Opens the slot again when its files changed (or it was never opened);
  // false, with the reason in the slot, when it cannot be searched.
  bool Ready(Slot& slot);
  void Open(Slot& slot);

  Env* env_;
  std::string folder_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<SkippedDict> skipped_;
  const Settings* settings_ = nullptr;
  StemmerPool* pool_ = nullptr;
};

}  // namespace lexara
