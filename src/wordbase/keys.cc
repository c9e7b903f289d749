/*
 * Makes the search key by two routes that must agree. SearchKey filters the letters and then
 * searches the case strings for each unit, while KeyFolding spends one pass on a table and
 * afterwards folds each unit with a single index. IsKeyOf walks the text as KeepLetters does but
 * compares as it goes, so a change to what counts as a letter, or to the handling of surrogates,
 * has to be made in both loops.
 */
#include "wordbase/keys.h"

#include <unicode/uchar.h>

#include "base/text.h"

namespace lexara {

std::u16string KeepLetters(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // A surrogate pair is one character: both halves stay or go together.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      // The pair D801 DC00 gives 0x10000 + (1 << 10) + 0 = 0x10400, the code point to ask ICU
      // about.
      const UChar32 cp = 0x10000 + ((static_cast<UChar32>(c) - 0xD800) << 10) +
                         (static_cast<UChar32>(s[i + 1]) - 0xDC00);
      if (u_isalpha(cp)) out.append(s.substr(i, 2));
      ++i;
      continue;
    }
    if (IsLetter(c)) out.push_back(c);  // a lone surrogate is no letter
  }
  return out;
}

std::u16string MapCase(std::u16string_view text, std::u16string_view upcase,
                       std::u16string_view locase) {
  std::u16string out(text);
  if (upcase.empty()) return out;
  for (char16_t& c : out) {
    size_t k = upcase.find(c);
    // With upcase "ABC" and locase "ab", C is found at place 2, past the end of locase, and stays
    // C.
    if (k != std::u16string_view::npos && k < locase.size()) c = locase[k];
  }
  return out;
}

std::u16string SearchKey(std::u16string_view headword, std::u16string_view upcase,
                         std::u16string_view locase) {
  return MapCase(KeepLetters(headword), upcase, locase);
}

KeyFolding::KeyFolding(std::u16string_view upcase, std::u16string_view locase) : map_(0x10000) {
  // Units that upcase does not name fold to themselves.
  for (size_t c = 0; c < map_.size(); ++c) map_[c] = static_cast<char16_t>(c);
  // Filled from the back, so that the first place of a unit in upcase wins.
  for (size_t k = upcase.size(); k-- > 0;)
    map_[upcase[k]] = k < locase.size() ? locase[k] : upcase[k];
}

std::u16string KeyFolding::Key(std::u16string_view headword) const {
  std::u16string key = KeepLetters(headword);
  for (char16_t& c : key) c = map_[c];
  return key;
}

bool KeyFolding::IsKeyOf(std::u16string_view text, std::u16string_view key) const {
  size_t k = 0;  // the units of key matched
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      const UChar32 cp = 0x10000 + ((static_cast<UChar32>(c) - 0xD800) << 10) +
                         (static_cast<UChar32>(text[i + 1]) - 0xDC00);
      if (u_isalpha(cp)) {
        // The length test comes first, since key[k + 1] must exist before it is read.
        if (k + 2 > key.size() || map_[c] != key[k] || map_[text[i + 1]] != key[k + 1])
          return false;
        k += 2;
      }
      ++i;
      continue;
    }
    if (!IsLetter(c)) continue;
    if (k == key.size() || map_[c] != key[k]) return false;
    ++k;
  }
  // Units of key left over mean no match: text "ab" against key "abc" ends with k at 2.
  return k == key.size();
}

}  // namespace lexara
