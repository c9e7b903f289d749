// Suggestions for a word that matches nothing: headwords of the open word
// base whose search key is within edit distance 2 of the typed word's key
// (restricted Damerau–Levenshtein: insertions, deletions, substitutions and
// swaps of neighbours), or equal to it once diacritics are removed
// ("ecole" → "école").
//
// The search runs over the suggestion index NAME.SUG (doc/wordbase-format.md),
// the keys of all entries in entry order, front-coded; a walk over them
// skips every run of keys behind a prefix that is already too far away. The
// index is derived data like NAME.DAT: made from NAME.DIC and NAME.DAT,
// stale when either changes, never trusted where it claims a word (every
// word it gives is read back from the word base and checked).
//
// Without a current index (and where it may not be written) a bounded
// search stands in: the keys around the typed word's place in headword
// order and around the places of a few variants of its first letters. It
// finds what lies near in that order, not every word within distance 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "wordbase/word_string.h"

namespace lexara {

inline constexpr size_t kMaxSuggestions = 8;
// Keys longer than this are held cut short in NAME.SUG; a typed key longer
// than kMaxSuggestKey gets no suggestions (nothing that long is within
// distance 2 of a cut key).
inline constexpr size_t kSuggestKeyLimit = 255;
inline constexpr size_t kMaxSuggestKey = 64;
// The bounded search: entries read on each side of the typed key's place,
// and of each variant's place.
inline constexpr uint64_t kNearWindow = 128;
inline constexpr uint64_t kVariantWindow = 32;
inline constexpr uint64_t kAccentWindow = 8;
inline constexpr size_t kMaxAccentVariants = 16;
// Letters added or replaced at the first two places: the alphabet is taken
// from kLetterSample keys spread over the word base (its kMaxLetters most
// frequent letters), and each variant's place is read kLetterWindow on
// each side.
inline constexpr uint64_t kLetterSample = 64;
inline constexpr size_t kMaxLetters = 32;
inline constexpr uint64_t kLetterWindow = 1;

// The text with each code unit that decomposes (canonically) into one
// letter and nonspacing marks replaced by that letter: "école" → "ecole",
// "Ёж" → "Еж". Other units stay as they are.
std::u16string RemoveDiacritics(std::u16string_view s);

// The restricted Damerau–Levenshtein distance (optimal string alignment) of
// a and b over code units, or cap + 1 when it is greater than cap.
int EditDistance(std::u16string_view a, std::u16string_view b, int cap = 2);

struct Suggestion {
  uint64_t index = 0;       // entry index in the open word base
  std::u16string headword;  // as stored
  // 0: equal to the typed key once diacritics are removed; else the edit
  // distance (1 or 2).
  int distance = 0;
  size_t common_prefix = 0;  // code units shared with the typed key at the start
};

// The order of suggestions: distance, then the longer common prefix, then
// headword order (entry index).
bool SuggestionBefore(const Suggestion& a, const Suggestion& b);

// How the suggestions were found.
enum class SuggestSource {
  kNone,   // no key to search (empty, or longer than kMaxSuggestKey)
  kIndex,  // the whole word base, through NAME.SUG
  kNear,   // the bounded search; NAME.SUG was missing, stale or damaged
};

struct SuggestResult {
  std::vector<Suggestion> words;  // at most kMaxSuggestions, best first
  SuggestSource source = SuggestSource::kNone;
  // NAME.SUG was there but could not be used as it is (damaged, or made
  // from other files or other case strings).
  bool index_rejected = false;
};

// NAME.SUG of the dictionary `name` in folder, and the scratch file it is
// written to before it is renamed into place.
std::string SuggestIndexPathIn(const std::string& folder, std::u16string_view name);
inline constexpr char kSuggestScratchName[] = "TEMP.SUG";

// What the state of NAME.SUG is for the open word base.
enum class SuggestIndexState { kCurrent, kMissing, kStale, kDamaged, kUnusable };
// kUnusable: the open word base is not in the order of its offset index
// (unsaved edits, or lines out of headword order), so no NAME.SUG can serve.
SuggestIndexState CheckSuggestIndex(CWordString& ws);

// Writes NAME.SUG for the open word base from its entries; refuses in read
// only mode and for an unusable word base (InvalidArgument). Reads
// every headword once.
Status BuildSuggestIndex(CWordString& ws);

// Suggestions for a text (trimmed and case-mapped, as LookupWord searches
// it). With allow_build, a missing, stale or damaged NAME.SUG is built
// first when the word base allows; without it nothing is ever written.
SuggestResult Suggest(CWordString& ws, std::u16string_view text, bool allow_build = false);

// The headwords of the suggestions, in their order.
std::vector<std::u16string> SuggestedHeadwords(const SuggestResult& result);

}  // namespace lexara
