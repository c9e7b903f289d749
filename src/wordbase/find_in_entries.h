// Find in entries: every entry of the open word base whose text, as the
// entry pane shows it, contains a phrase. Markup does not count: tags are
// dropped (the ones that break a line read as a space), character
// references stand for their characters ("&#1082;" is "к", "&amp;" is "&"),
// and runs of white space are one space. Both sides are compared under
// Unicode's full default case folding ("STRASSE" finds "Straße", "I" is "i"
// whatever the language).
//
// There is no index: the entry file is mapped and the live entries (the
// records of the working index, or of the offset index for a word base
// opened in place) are read on every core. Lines that edits replaced or
// deleted stay in the entry file until a save, but no record names them, so
// they are never found. Hits come in headword order, as soon as every entry
// before them has been searched.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/status.h"
#include "wordbase/word_string.h"

namespace lexara {

// The text an entry's markup shows: tags, comments, and the content of
// script and style elements dropped, the tags that break a line read as a
// space, character references decoded, runs of white space (no-break space
// included) one space, none at either end.
std::u16string VisibleText(std::u16string_view markup);

// The form in which a text is compared: each character full case folded
// (the default folding, not the Turkic one), runs of white space one space,
// none at either end. The phrase is plain text: "&amp;" in it is five
// characters.
std::u16string FoldForFind(std::u16string_view text);

// Units of visible text shown on each side of a match in a snippet.
inline constexpr size_t kSnippetContext = 40;

struct FindHit {
  uint64_t index = 0;       // entry index (headword order)
  std::u16string headword;  // as stored
  // HTML: the visible text around the first match, escaped, with the match
  // in <b>...</b>; "…" where the text goes on.
  std::u16string snippet;
};

// Where the hits go. All calls come from the thread that runs
// FindInEntries, one at a time.
class FindSink {
 public:
  virtual ~FindSink() = default;
  virtual void Found(const FindHit& hit) = 0;
  // done of total entries have been searched and their hits delivered.
  virtual void Progress(uint64_t done, uint64_t total) { (void)done, (void)total; }
};

struct FindOptions {
  // At most this many hits (the first ones in headword order); 0: all.
  size_t limit = 0;
  // Searching threads; 0: one for each CPU the process may run on.
  unsigned threads = 0;
  // Set by another thread (the window's Esc) to end the search early.
  const std::atomic<bool>* stop = nullptr;
};

enum class FindEnd { kDone, kLimit, kStopped };

struct FindResult {
  Status status;  // not ok: the search could not run, or ended at a damaged record
  FindEnd end = FindEnd::kDone;
  uint64_t hits = 0;      // delivered to the sink
  uint64_t searched = 0;  // entries searched whose hits were all delivered
};

// The live entries of an open word base at one moment: the records in
// headword order and the entry file mapped (or read whole when the file
// layer does not map). It holds no reference to the word base object, so a
// search may run on another thread while that object goes on; but the
// entry file must not shrink while a snapshot lives (a discard of changes
// cuts it back), so the owner ends the search and drops the snapshot first.
class EntryTexts {
 public:
  // NotFound when no word base is open; Corruption when a record of an
  // offset index read in place does not stand at the start of a line.
  static Status Take(CWordString& ws, std::unique_ptr<EntryTexts>* out);

  uint64_t size() const { return count_; }
  // Entry i's line without its line feed. False when its record does not
  // name a line of the file (read in place: the line must end where the
  // next record starts).
  bool LineAt(uint64_t i, std::u16string_view* line) const;

 private:
  EntryTexts() = default;

  std::unique_ptr<File> file_;
  const char* data_ = nullptr;
  uint64_t bytes_ = 0;
  std::string own_;  // the file's bytes when it could not be mapped
  std::vector<uint64_t> records_;
  uint64_t count_ = 0;
  // Records of an offset index (in place): the end record follows, and each
  // line ends where the next one starts.
  bool contiguous_ = false;
};

// Searches texts for phrase and hands each hit to sink, in headword order.
// An empty phrase (nothing but white space) finds nothing.
FindResult FindInEntries(const EntryTexts& texts, std::u16string_view phrase,
                         const FindOptions& options, FindSink* sink);

// The same over the open word base: a snapshot, then the search.
FindResult FindInEntries(CWordString& ws, std::u16string_view phrase, const FindOptions& options,
                         FindSink* sink);

// The number of CPUs this process may run on.
unsigned UsableCpus();

}  // namespace lexara
