// The outcome of looking a typed text up, as the input pane's lookup flow
// decides it: the entry of an exact match, the entry of a base form, the
// place the word list moves to on a miss, or nothing for an empty text.
#pragma once

#include <cstdint>
#include <string_view>

#include "wordbase/word_string.h"

namespace lexara {

struct LookupOutcome {
  enum class Match { kExact, kBase, kNone, kEmpty };
  Match match = Match::kEmpty;
  // The entry shown (exact, base) or the entry the list is placed on (none);
  // kNoPosition when the search has no position or the text was empty.
  uint64_t index = kNoPosition;
};

// Trims the text, maps its case, searches it and, on a miss, its base forms.
LookupOutcome LookupWord(CWordString& ws, std::u16string_view typed);

const char* MatchName(LookupOutcome::Match m);

}  // namespace lexara
