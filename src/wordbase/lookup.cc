#include "wordbase/lookup.h"

#include "base/text.h"

namespace lexara {

LookupOutcome LookupWord(CWordString& ws, std::u16string_view typed) {
  LookupOutcome out;
  const std::u16string text = ws.MapCase(Trim(typed));
  if (text.empty()) return out;
  std::u16string entry;
  bool exact = false;
  uint64_t position = ws.FindWord(text, &entry, &exact);
  if (exact) {
    out.match = LookupOutcome::Match::kExact;
    out.index = position;
    return out;
  }
  uint64_t base = 0;
  if (ws.FindBaseForm(text, &base)) {
    out.match = LookupOutcome::Match::kBase;
    out.index = base;
    return out;
  }
  out.match = LookupOutcome::Match::kNone;
  out.index = position;
  return out;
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
  return "";
}

}  // namespace lexara
