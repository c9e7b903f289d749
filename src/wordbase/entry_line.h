// An entry line of a word base: headword, separator, entry text. The
// separator is the first "@"; a line without "@" may use U+0001 instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexara {

// The longest entry line an import writes, in bytes as stored (UTF-16,
// without its line end); the journal reads no longer line back.
inline constexpr uint64_t kMaxEntryLineBytes = uint64_t{64} << 20;

inline constexpr char16_t kSeparator = u'@';
inline constexpr char16_t kAltSeparator = u'\u0001';

// The text before the separator; empty when the line has no separator.
std::u16string_view HeadwordOf(std::u16string_view line);
// The text after the separator (the whole line when there is none), not
// trimmed.
std::u16string_view RawEntryTextOf(std::u16string_view line);

inline std::u16string GetHeadword(std::u16string_view line) {
  return std::u16string(HeadwordOf(line));
}
// The text after the separator with white space removed at both ends.
std::u16string GetEntryText(std::u16string_view line);

// Headword order: code unit by code unit as unsigned 16-bit numbers, a
// proper prefix first. std::u16string_view's own comparison is exactly that,
// since char16_t is unsigned; this names it.
inline int CompareHeadwords(std::u16string_view a, std::u16string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace lexara
