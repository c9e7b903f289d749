#include "wordbase/word_forms.h"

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

std::u16string_view DropLast(std::u16string_view s, size_t k) { return s.substr(0, s.size() - k); }

std::u16string Concat(std::u16string_view a, std::u16string_view b) {
  std::u16string out(a);
  out += b;
  return out;
}

// Only the index of a successful lookup reaches the caller.
bool Try(std::u16string_view candidate, const TryWordFn& try_word, uint64_t* index) {
  uint64_t found = 0;
  if (!try_word(candidate, &found)) return false;
  *index = found;
  return true;
}

// Tries `first`, and `second` only when `first` is missing.
bool TryEither(std::u16string_view first, std::u16string_view second, const TryWordFn& try_word,
               uint64_t* index) {
  return Try(first, try_word, index) || Try(second, try_word, index);
}

// The candidates of a word that ends with "s".
bool TryPlural(std::u16string_view w, const TryWordFn& try_word, uint64_t* index) {
  const std::u16string_view s = DropLast(w, 1);
  if (!s.ends_with(u'e')) return Try(s, try_word, index);
  if (s.ends_with(u"ie")) return Try(Concat(DropLast(s, 2), u"y"), try_word, index);
  if (s.ends_with(u"he")) {
    if (s.ends_with(u"the")) return Try(s, try_word, index);
    return Try(DropLast(s, 1), try_word, index);
  }
  if (s.ends_with(u"xe")) return Try(DropLast(s, 1), try_word, index);
  if (s.ends_with(u"se") || s.ends_with(u"ze")) {
    if (s.ends_with(u"sse") || s.ends_with(u"sze") || s.ends_with(u"zse") || s.ends_with(u"zze"))
      return Try(DropLast(s, 1), try_word, index);
    return Try(s, try_word, index);
  }
  if (s.ends_with(u"ve")) return TryEither(s, Concat(DropLast(s, 2), u"fe"), try_word, index);
  return Try(s, try_word, index);
}

bool TryAdverb(std::u16string_view w, const TryWordFn& try_word, uint64_t* index) {
  const std::u16string_view s = DropLast(w, 2);
  if (s.ends_with(u'i')) return Try(Concat(DropLast(s, 1), u"y"), try_word, index);
  return Try(s, try_word, index);
}

}  // namespace

bool TryStem(std::u16string_view s, const TryWordFn& try_word, uint64_t* index) {
  const size_t n = s.size();
  if (n < 2) return false;
  const char16_t l = s[n - 1];
  const char16_t p = s[n - 2];
  const std::u16string_view less_l = DropLast(s, 1);

  if (l == u'i') return Try(Concat(less_l, u"y"), try_word, index);
  if (l == u'y') return Try(s, try_word, index);
  if (InSet(l, u"aou")) return Try(Concat(s, u"e"), try_word, index);
  if (l == u'e' && p == u'e') return Try(s, try_word, index);
  if (l == u'e') return TryEither(s, Concat(s, u"e"), try_word, index);
  // Every vowel has been handled above: L is a consonant from here on.
  if (l == u'h' && p != u't') return Try(s, try_word, index);
  if (l == u'h') return TryEither(s, Concat(s, u"e"), try_word, index);
  if (l == p && InSet(l, u"lrsvz")) return TryEither(s, less_l, try_word, index);
  if (l == p) return Try(less_l, try_word, index);
  if (!IsVowel(p)) {
    if (l == u'r') return Try(s, try_word, index);
    if (InSet(l, u"lrsvz") || InSet(l, u"cgsvz")) return Try(Concat(s, u"e"), try_word, index);
    return Try(s, try_word, index);
  }
  // P is a vowel. A two-unit stem has no Q.
  if (n == 2) return Try(Concat(s, u"e"), try_word, index);
  if (IsVowel(s[n - 3])) {
    if (InSet(l, u"cgsvz")) return Try(Concat(s, u"e"), try_word, index);
    return Try(s, try_word, index);
  }
  return Try(Concat(s, u"e"), try_word, index);
}

bool FindBaseForm(std::u16string_view w, const TryWordFn& try_word, uint64_t* index) {
  if (w == u"*") return false;
  if (Try(w, try_word, index)) return true;
  if (w.size() < 2) return false;

  if (w.ends_with(u"n't") && Try(DropLast(w, 3), try_word, index)) return true;
  if (w.ends_with(u"'") && Try(DropLast(w, 1), try_word, index)) return true;
  if (w.ends_with(u"'s") && Try(DropLast(w, 2), try_word, index)) return true;
  if (w.ends_with(u"s") && TryPlural(w, try_word, index)) return true;
  if (w.ends_with(u"ly") && TryAdverb(w, try_word, index)) return true;
  if (w.ends_with(u"ing") && TryStem(DropLast(w, 3), try_word, index)) return true;
  if (w.ends_with(u"ed") && TryStem(DropLast(w, 2), try_word, index)) return true;
  if (w.ends_with(u"en") && TryStem(DropLast(w, 2), try_word, index)) return true;
  if (w.ends_with(u"er") && TryStem(DropLast(w, 2), try_word, index)) return true;
  if (w.ends_with(u"est") && TryStem(DropLast(w, 3), try_word, index)) return true;
  return false;
}

}  // namespace lexara
