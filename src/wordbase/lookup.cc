/*
 * Turns typed text into one outcome by trying the cheapest answer first: an exact headword, then
 * the base forms, then the place of the miss. Both searches work on the trimmed, case-mapped text,
 * which is also what the outcome carries on to the status note.
 */
#include "wordbase/lookup.h"

#include "base/text.h"
#include "wordbase/word_forms.h"

namespace lexara {

bool FindBaseFormRule(CWordString& ws, std::u16string_view w, uint64_t* index,
                      std::u16string* rule) {
  // One reader for all candidates, as CWordString::FindBaseForm does.
  EntryReader reader(ws);
  TryWordFn try_word = [&](std::u16string_view candidate, uint64_t* found) {
    std::u16string entry;
    bool exact = false;
    *found = ws.FindWordIn(reader, candidate, &entry, &exact);
    return exact;
  };
  return FindBaseForm(w, try_word, index, rule);
}

LookupOutcome LookupWord(CWordString& ws, std::u16string_view typed) {
  LookupOutcome out;
  out.text = ws.MapCase(Trim(typed));
  if (out.text.empty()) return out;
  std::u16string entry;
  bool exact = false;
  uint64_t position = ws.FindWord(out.text, &entry, &exact);
  if (exact) {
    out.match = LookupOutcome::Match::kExact;
    out.index = position;
    return out;
  }
  // Kept apart from position, which a miss still needs after the candidates were tried.
  uint64_t base = 0;
  if (FindBaseFormRule(ws, out.text, &base, &out.rule)) {
    out.match = LookupOutcome::Match::kBase;
    out.index = base;
    return out;
  }
  out.match = LookupOutcome::Match::kNone;
  out.index = position;
  return out;
}

std::u16string BaseFormStatus(CWordString& ws, const LookupOutcome& outcome) {
  if (outcome.match != LookupOutcome::Match::kBase || outcome.index == kNoPosition) return {};
  return BaseFormNote(outcome.text, ws.GetHeadwordAt(outcome.index), outcome.rule);
}

const char* MatchName(LookupOutcome::Match m) {
  switch (m) {
    case LookupOutcome::Match::kExact:
      return "exact";
    case LookupOutcome::Match::kBase:
      return "base";
    case LookupOutcome::Match::kNone:
      return "none";
    case LookupOutcome::Match::kEmpty:
      return "empty";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace lexara
