// The favourites of a dictionary: the headwords the user starred, newest
// first, each with the time it was added. They name the headword (as the
// entry writes it), not a line of the entry file, so an edit of the entry
// keeps its star.
//
// The list of a dictionary lives in its own file NAME.FAVOURITES in the data
// folder (doc/find-and-missed.md), JSON in UTF-8, written whole to
// NAME.FAVOURITES.part, synced and renamed over the old file after every
// change. Unlike the missed words, the list is the user's own choice: a
// file that cannot be read is never replaced by an empty list. It is moved
// aside as NAME.FAVOURITES.bad before the first new list is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/env.h"
#include "base/status.h"
#include "config/dict_info.h"

namespace lexara {

inline constexpr size_t kMaxFavourites = 1000;
// A headword longer than this is not kept (no word of a dictionary is).
inline constexpr size_t kMaxFavouriteLength = 256;
// A file larger than this is not a list this program wrote.
inline constexpr uint64_t kMaxFavouritesFileBytes = 1 << 20;

struct Favourite {
  std::u16string headword;  // as the entry writes it
  int64_t time = 0;         // seconds since 1970-01-01 UTC
  bool operator==(const Favourite&) const = default;
};

// NAME.FAVOURITES of the dictionary `name` in folder (with its trailing '/'),
// and where a damaged one is kept.
std::string FavouritesPathIn(const std::string& folder, std::u16string_view name);
std::string DamagedFavouritesPathIn(const std::string& folder, std::u16string_view name);

class Favourites {
 public:
  // The list of the dictionary `dict`: its name gives the file, its case
  // strings the key by which two headwords are the same.
  Favourites(Env* env, std::string folder, const CDictInfo& dict);

  // Reads the file. NotFound (an empty list) when there is none;
  // Corruption when it is not a list: the list is empty, damaged() is true
  // and the file stays as it is until the next write moves it aside.
  // Entries of the wrong type, without letters, too long or named twice,
  // and what lies beyond kMaxFavourites, are skipped.
  Status Load();

  enum class Change { kAdded, kRemoved, kFull, kNotAWord };
  // Stars the headword (trimmed) at `time`, or takes the star away when it
  // has one. kFull: the list holds kMaxFavourites already and nothing
  // changed; kNotAWord: no letters, or longer than kMaxFavouriteLength.
  Change Toggle(std::u16string_view headword, int64_t time);
  // Takes the star of the headword away; true when it had one.
  bool Remove(std::u16string_view headword);
  bool Contains(std::u16string_view headword) const;

  // Newest first.
  const std::vector<Favourite>& items() const { return items_; }
  bool dirty() const { return dirty_; }
  // The file could not be read at the last Load and has not been moved
  // aside yet.
  bool damaged() const { return damaged_; }

  // Writes the list when it changed. A damaged file is first renamed to
  // DamagedFavouritesPathIn (replacing an older one); *set_aside (when
  // given) tells whether that happened. A failed write keeps the old file
  // and the list dirty.
  Status Save(bool* set_aside = nullptr);

  const std::string& path() const { return path_; }

 private:
  std::u16string Key(std::u16string_view headword) const;
  // The index of the headword's entry in items_, or -1.
  int Find(std::u16string_view key) const;

  Env* env_;
  std::string path_;
  std::string damaged_path_;
  std::u16string upcase_, locase_;
  std::vector<Favourite> items_;
  std::vector<std::u16string> keys_;  // of items_, in the same order
  bool dirty_ = false;
  bool damaged_ = false;
};

// One line of a flashcard file: the headword (HTML-escaped), a tab, the
// entry's markup, a line feed. Tabs, carriage returns and line feeds inside
// the markup become character references (&#9; &#13; &#10;) in its text and
// spaces inside its tags, so that each card is one line of two fields; a
// double quote that would begin the second field is written &quot;, as
// tab-separated readers take a field that begins with one for a quoted one.
std::string FlashcardLine(std::u16string_view headword, std::u16string_view entry_markup);

// Writes the cards (headword, entry markup) as a UTF-8 file of
// FlashcardLine lines at path, replacing what is there through a part file
// renamed over it.
Status WriteFlashcards(Env* env, const std::string& path,
                       const std::vector<std::pair<std::u16string, std::u16string>>& cards);

}  // namespace lexara
