#include "wordbase/word_forms.h"

#include <iterator>
#include <string>

namespace lexara {
namespace {

// Set tests compare whole code units; only the ASCII letters listed belong.
bool InSet(char16_t c, std::u16string_view set) {
  for (char16_t m : set)
    if (c == m) return true;
  return false;
}

bool IsVowel(char16_t c) { return InSet(c, u"aeiouy"); }

// One candidate, made from S (the word less the ending its rule strips):
// S less its last `drop` units, followed by `add`. `shown` units before the
// dropped ones are named on both sides of the rule text, where the text
// would not tell the change otherwise (the undoubled consonant).
struct Step {
  uint8_t drop = 0;
  std::u16string_view add;
  uint8_t shown = 0;
};

// A row of a rule: the first row whose test holds on S decides; its second
// candidate is tried only when the first is missing.
struct Row {
  bool (*holds)(std::u16string_view s);
  uint8_t count;  // candidates: 0, 1 or 2
  Step steps[2];
};

constexpr Step kAsItStands{};
constexpr Step kWithE{0, u"e", 0};
constexpr Step kLessOne{1, u"", 0};

bool Always(std::u16string_view) { return true; }

// n't, ' and 's: S as it stands.
constexpr Row kStripRows[] = {
    {Always, 1, {kAsItStands}},
};

// Plural "s".
constexpr Row kPluralRows[] = {
    {[](std::u16string_view s) { return !s.ends_with(u'e'); }, 1, {kAsItStands}},
    {[](std::u16string_view s) { return s.ends_with(u"ie"); }, 1, {{2, u"y", 0}}},
    {[](std::u16string_view s) { return s.ends_with(u"the"); }, 1, {kAsItStands}},
    {[](std::u16string_view s) { return s.ends_with(u"he"); }, 1, {kLessOne}},
    {[](std::u16string_view s) { return s.ends_with(u"xe"); }, 1, {kLessOne}},
    {[](std::u16string_view s) {
       return s.ends_with(u"sse") || s.ends_with(u"sze") || s.ends_with(u"zse") ||
              s.ends_with(u"zze");
     },
     1,
     {kLessOne}},
    {[](std::u16string_view s) { return s.ends_with(u"se") || s.ends_with(u"ze"); },
     1,
     {kAsItStands}},
    {[](std::u16string_view s) { return s.ends_with(u"ve"); }, 2, {kAsItStands, {2, u"fe", 0}}},
    {Always, 1, {kAsItStands}},
};

// Adverb "ly".
constexpr Row kAdverbRows[] = {
    {[](std::u16string_view s) { return s.ends_with(u'i'); }, 1, {{1, u"y", 0}}},
    {Always, 1, {kAsItStands}},
};

// The stem left by "ing", "ed", "en", "er" and "est". L is the last unit of
// S, P the one before it, Q the one before that; the order of the rows
// carries their conditions (from row 6 on, L is a consonant; from row 14 on,
// P is a vowel; row 15 is reached only with three units or more).
char16_t L(std::u16string_view s) { return s[s.size() - 1]; }
char16_t P(std::u16string_view s) { return s[s.size() - 2]; }
char16_t Q(std::u16string_view s) { return s[s.size() - 3]; }

constexpr Step kUndoubled{1, u"", 1};

constexpr Row kStemRows[] = {
    {[](std::u16string_view s) { return s.size() < 2; }, 0, {}},
    {[](std::u16string_view s) { return L(s) == u'i'; }, 1, {{1, u"y", 0}}},
    {[](std::u16string_view s) { return L(s) == u'y'; }, 1, {kAsItStands}},
    {[](std::u16string_view s) { return InSet(L(s), u"aou"); }, 1, {kWithE}},
    {[](std::u16string_view s) { return L(s) == u'e' && P(s) == u'e'; }, 1, {kAsItStands}},
    {[](std::u16string_view s) { return L(s) == u'e'; }, 2, {kAsItStands, kWithE}},
    {[](std::u16string_view s) { return L(s) == u'h' && P(s) != u't'; }, 1, {kAsItStands}},
    {[](std::u16string_view s) { return L(s) == u'h'; }, 2, {kAsItStands, kWithE}},
    {[](std::u16string_view s) { return L(s) == P(s) && InSet(L(s), u"lrsvz"); },
     2,
     {kAsItStands, kUndoubled}},
    {[](std::u16string_view s) { return L(s) == P(s); }, 1, {kUndoubled}},
    {[](std::u16string_view s) { return !IsVowel(P(s)) && L(s) == u'r'; }, 1, {kAsItStands}},
    {[](std::u16string_view s) { return !IsVowel(P(s)) && InSet(L(s), u"lrsvz"); }, 1, {kWithE}},
    {[](std::u16string_view s) { return !IsVowel(P(s)) && InSet(L(s), u"cgsvz"); }, 1, {kWithE}},
    {[](std::u16string_view s) { return !IsVowel(P(s)); }, 1, {kAsItStands}},
    {[](std::u16string_view s) { return s.size() == 2; }, 1, {kWithE}},
    {[](std::u16string_view s) { return IsVowel(Q(s)) && InSet(L(s), u"cgsvz"); }, 1, {kWithE}},
    {[](std::u16string_view s) { return IsVowel(Q(s)); }, 1, {kAsItStands}},
    {Always, 1, {kWithE}},
};

struct Rule {
  std::u16string_view ending;
  const Row* rows;
  size_t count;
};

template <size_t N>
constexpr Rule MakeRule(std::u16string_view ending, const Row (&rows)[N]) {
  return {ending, rows, N};
}

// In the order they are tried; the first that finds a candidate wins.
constexpr Rule kRules[] = {
    MakeRule(u"n't", kStripRows), MakeRule(u"'", kStripRows),   MakeRule(u"'s", kStripRows),
    MakeRule(u"s", kPluralRows),  MakeRule(u"ly", kAdverbRows), MakeRule(u"ing", kStemRows),
    MakeRule(u"ed", kStemRows),   MakeRule(u"en", kStemRows),   MakeRule(u"er", kStemRows),
    MakeRule(u"est", kStemRows),
};

// The rule text of a candidate made from w by a step, after an ending of
// `stripped` units: the units taken off w and, when something stands in
// their place, what does.
std::u16string RuleText(std::u16string_view w, size_t stripped, const Step& step) {
  const size_t cut = w.size() - stripped - step.drop - step.shown;
  std::u16string text = u"-";
  text += w.substr(cut);
  std::u16string put(w.substr(cut, step.shown));
  put += step.add;
  if (!put.empty()) text += u" → -" + put;
  return text;
}

// Only the index of a successful lookup reaches the caller.
bool Try(std::u16string_view candidate, const TryWordFn& try_word, uint64_t* index) {
  uint64_t found = 0;
  if (!try_word(candidate, &found)) return false;
  *index = found;
  return true;
}

// The rows of a rule on w less its last `stripped` units.
bool TryRows(std::u16string_view w, size_t stripped, const Row* rows, size_t count,
             const TryWordFn& try_word, uint64_t* index, std::u16string* rule) {
  const std::u16string_view s = w.substr(0, w.size() - stripped);
  for (size_t r = 0; r < count; ++r) {
    if (!rows[r].holds(s)) continue;
    for (uint8_t k = 0; k < rows[r].count; ++k) {
      const Step& step = rows[r].steps[k];
      std::u16string candidate(s.substr(0, s.size() - step.drop));
      candidate += step.add;
      if (Try(candidate, try_word, index)) {
        if (rule) *rule = RuleText(w, stripped, step);
        return true;
      }
    }
    return false;
  }
  return false;
}

}  // namespace

bool TryStem(std::u16string_view s, const TryWordFn& try_word, uint64_t* index) {
  return TryRows(s, 0, kStemRows, std::size(kStemRows), try_word, index, nullptr);
}

bool FindBaseForm(std::u16string_view w, const TryWordFn& try_word, uint64_t* index,
                  std::u16string* rule) {
  if (rule) rule->clear();
  if (w == u"*") return false;
  if (Try(w, try_word, index)) return true;
  if (w.size() < 2) return false;
  for (const Rule& r : kRules) {
    if (w.ends_with(r.ending) &&
        TryRows(w, r.ending.size(), r.rows, r.count, try_word, index, rule))
      return true;
  }
  return false;
}

std::u16string BaseFormNote(std::u16string_view typed, std::u16string_view headword,
                            std::u16string_view rule) {
  std::u16string note(typed);
  note += u" → ";
  note += headword;
  if (!rule.empty()) {
    note += u" (";
    note += rule;
    note += u")";
  }
  return note;
}

}  // namespace lexara
