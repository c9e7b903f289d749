// English word-form reduction: strips inflection endings, repairs the stem
// and tests every candidate with an exact lookup. The lookup is passed in,
// so the rules run on any word base (or on a set of words in tests).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace lexara {

// Looks a candidate up; writes the entry index it found (also on a miss) and
// returns whether the match was exact.
using TryWordFn = std::function<bool(std::u16string_view candidate, uint64_t* index)>;

// The whole reduction of a typed text W (already trimmed and case-mapped).
// True with *index set to the entry of the first candidate found.
bool FindBaseForm(std::u16string_view w, const TryWordFn& try_word, uint64_t* index);

// The spelling rules for a stem left by "ing", "ed", "en", "er" or "est".
bool TryStem(std::u16string_view stem, const TryWordFn& try_word, uint64_t* index);

}  // namespace lexara
