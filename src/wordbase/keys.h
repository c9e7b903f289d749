// The search key of a headword: its letters, each capital named in the
// record's case strings replaced by the small letter at the same place.
// Entries are ordered, searched and merged by this key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lexara {

// The text with every character removed that is not a letter; a surrogate
// pair counts as the one character it stands for, a lone surrogate is no
// letter.
std::u16string KeepLetters(std::u16string_view s);

// Each code unit found in upcase (its first place there) replaced by the
// unit at the same place of locase; a capital without a small letter at its
// place stays as it is. Without case strings the text is returned as it is.
std::u16string MapCase(std::u16string_view text, std::u16string_view upcase,
                       std::u16string_view locase);

// MapCase(KeepLetters(headword), upcase, locase).
std::u16string SearchKey(std::u16string_view headword, std::u16string_view upcase,
                         std::u16string_view locase);

// SearchKey through a table made once, for keying many headwords under the
// same case strings (an import).
class KeyFolding {
 public:
  KeyFolding(std::u16string_view upcase, std::u16string_view locase);
  std::u16string Key(std::u16string_view headword) const;
  // Whether Key(text) == key, found without making the key.
  bool IsKeyOf(std::u16string_view text, std::u16string_view key) const;
  // The unit a letter c stands for in a key.
  char16_t Fold(char16_t c) const { return map_[c]; }

 private:
  std::vector<char16_t> map_;  // every code unit to its folded unit
};

}  // namespace lexara
