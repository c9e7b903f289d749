// English word-form reduction: strips inflection endings, repairs the stem
// and tests every candidate with an exact lookup. The lookup is passed in,
// so the rules run on any word base (or on a set of words in tests).
//
// The rules are tables (word_forms.cc): each rule names the ending it
// strips, and each of its rows a test on what is left and the candidates it
// makes. A candidate is always "the typed word less its last k units,
// followed by a few letters", and the rule text shown to the user is made
// from exactly that: "-ed", "-ies → -y", "-ves → -fe", "-pped → -p".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lexara {

// Looks a candidate up; writes the entry index it found (also on a miss) and
// returns whether the match was exact.
using TryWordFn = std::function<bool(std::u16string_view candidate, uint64_t* index)>;

// The whole reduction of a typed text W (already trimmed and case-mapped).
// True with *index set to the entry of the first candidate found. *rule
// (when given) receives the text of the rule that made that candidate
// ("-ed", "-ves → -fe"); it is empty when W itself was found.
bool FindBaseForm(std::u16string_view w, const TryWordFn& try_word, uint64_t* index,
                  std::u16string* rule = nullptr);

// The spelling rules for a stem left by "ing", "ed", "en", "er" or "est".
bool TryStem(std::u16string_view stem, const TryWordFn& try_word, uint64_t* index);

// What the status pane says about a base-form match: "walked → walk (-ed)";
// without a rule text, "walked → walk".
std::u16string BaseFormNote(std::u16string_view typed, std::u16string_view headword,
                            std::u16string_view rule);

}  // namespace lexara
