// The outcome of looking a typed text up, as the input pane's lookup flow
// decides it: the entry of an exact match, the entry of a base form, the
// place the word list moves to on a miss, or nothing for an empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wordbase/word_string.h"

namespace lexara {

struct LookupOutcome {
  enum class Match { kExact, kBase, kNone, kEmpty };
  Match match = Match::kEmpty;
  // The entry shown (exact, base) or the entry the list is placed on (none);
  // kNoPosition when the search has no position or the text was empty.
  uint64_t index = kNoPosition;
  // The text searched: trimmed and case-mapped.
  std::u16string text;
  // For a base form: the word-form rule that reduced the text ("-ed",
  // "-ves → -fe"); empty otherwise.
  std::u16string rule;
};

// Trims the text, maps its case, searches it and, on a miss, its base forms.
LookupOutcome LookupWord(CWordString& ws, std::u16string_view typed);

// FindBaseForm over the open word base, with the text of the rule that
// found the base form (wordbase/word_forms.h).
bool FindBaseFormRule(CWordString& ws, std::u16string_view w, uint64_t* index,
                      std::u16string* rule);

// The status pane's note on a base-form outcome: "walked → walk (-ed)", with
// the stored headword of the entry found. Empty for any other outcome.
std::u16string BaseFormStatus(CWordString& ws, const LookupOutcome& outcome);

const char* MatchName(LookupOutcome::Match m);

}  // namespace lexara
