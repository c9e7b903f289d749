// UTF-16 text helpers of the core: the letter and white-space tests (per
// UTF-16 code unit, as the word base defines them), trimming, HTML
// escaping, and the conversions to and from UTF-8 for text that leaves or enters the core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexara {

bool IsLetter(char16_t c);
bool IsSpace(char16_t c);

// White space removed at both ends / at the end only.
std::u16string Trim(std::u16string_view s);
std::u16string TrimEnd(std::u16string_view s);

// c, or every unit of s, as HTML text: & < > " as their character
// references, every other unit as it is.
void AppendHtmlEscaped(char16_t c, std::u16string* out);
void AppendHtmlEscaped(std::u16string_view s, std::u16string* out);

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);

// A whole unsigned decimal number of at most 19 digits (so it cannot
// overflow); false, *v unchanged, for anything else.
bool ParseU64(std::string_view s, uint64_t* v);

// Convenience for literals and tests.
inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

}  // namespace lexara
