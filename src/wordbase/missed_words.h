// The words you missed: each word that was looked up and found neither as
// a headword nor as a base form, kept per dictionary, newest first, with
// the time it was missed, until an entry for it exists.
//
// The list of a dictionary lives in its own file NAME.MISSED in the data
// folder (doc/wordbase-format.md), JSON in UTF-8. It is written whole to
// NAME.MISSED.part, synced and renamed over NAME.MISSED, so that a stop at
// any moment leaves the old list or the new one; and at most every
// kMissedFlushSeconds, whatever the typing, by a clock the caller passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/status.h"
#include "base/write_pace.h"
#include "config/dict_info.h"
#include "wordbase/word_string.h"

namespace lexara {

class Stemmer;

inline constexpr size_t kMaxMissedWords = 1000;
// A longer text (a pasted paragraph) is not a word to keep.
inline constexpr size_t kMaxMissedWordLength = 64;
inline constexpr int64_t kMissedFlushSeconds = 3;
// A file larger than this is not a list this program wrote.
inline constexpr uint64_t kMaxMissedFileBytes = 1 << 20;

struct MissedWord {
  std::u16string word;  // as typed, trimmed
  int64_t time = 0;     // seconds since 1970-01-01 UTC
  bool operator==(const MissedWord&) const = default;
};

// NAME.MISSED of the dictionary `name` in folder (with its trailing '/').
std::string MissedWordsPathIn(const std::string& folder, std::u16string_view name);

class MissedWords {
 public:
  // The list of the dictionary `dict`: its name gives the file, its case
  // strings the key by which two words, or a word and a headword, are the
  // same (the search key: letters only, capitals folded).
  MissedWords(Env* env, std::string folder, const CDictInfo& dict);

  // Reads the file. NotFound (an empty list) when there is none;
  // Corruption (an empty list, replaced at the next write) when it is not
  // a list; what it holds beyond kMaxMissedWords, and a word twice, is
  // dropped.
  Status Load();

  // The word (trimmed) was missed at `time`. One without letters, or longer
  // than kMaxMissedWordLength, is not kept. A word already in the list (by
  // its key) moves to the front with the new spelling and time; the oldest
  // goes when the list would be longer than kMaxMissedWords.
  void Record(std::u16string_view word, int64_t time);
  // An entry was stored under headword (added, or edited to it): the words
  // of its key leave the list. True when one did.
  bool EntryStored(std::u16string_view headword);
  // The words for which found(word) is true leave the list (the listing's
  // check against the word base, HasEntryFor).
  void DropFound(const std::function<bool(std::u16string_view)>& found);
  void Clear();

  // Newest first.
  const std::vector<MissedWord>& words() const { return words_; }
  // Changed since the last write.
  bool dirty() const { return dirty_; }

  // Writes the list when it changed and the last write was at least
  // kMissedFlushSeconds before now (or after now: the clock went back).
  // OK with nothing written when no write is due. A failed write keeps the
  // old file and the list dirty, to be tried at the next call.
  Status Flush(int64_t now);
  // Writes the list now when it changed (on closing, on a switch of
  // dictionary, after a clear).
  Status FlushNow();

  const std::string& path() const { return path_; }

 private:
  std::u16string Key(std::u16string_view word) const;
  Status Write();

  Env* env_;
  std::string path_;
  std::u16string upcase_, locase_;
  std::vector<MissedWord> words_;
  bool dirty_ = false;
  WritePace pace_{kMissedFlushSeconds};
};

// Whether the open word base has an entry for the word as the lookup finds
// it: the headword, a base form by the English rules, or (with a stemmer)
// a Hunspell stem. A word without letters has none.
bool HasEntryFor(CWordString& ws, std::u16string_view word, const Stemmer* stemmer = nullptr);

}  // namespace lexara
