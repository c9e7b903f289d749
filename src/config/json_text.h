// Reading the JSON documents this program writes ("Lexara.json",
// NAME.MISSED) with a bound on their nesting. The JSON library copies and
// writes nested values by recursion, so a document nested some hundred
// thousand deep would overflow the stack wherever it is handled; a
// document deeper than kMaxJsonDepth is not ours and is refused whole.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace lexara {

// Arrays and objects within one another, the outermost counting as 1. Our
// own files nest 3 deep; what a newer program adds keeps far below this.
inline constexpr size_t kMaxJsonDepth = 64;

// The document of text in *out. False, with *out discarded and *why set
// ("not JSON", "nested deeper than 64"), when text is not JSON or nests
// deeper than kMaxJsonDepth.
bool ParseBoundedJson(std::string_view text, nlohmann::json* out, std::string* why);

}  // namespace lexara
