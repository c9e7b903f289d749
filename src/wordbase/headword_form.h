// The headword as the dictionary writes it. An entry's key is folded for the
// search ("quonsethut", "haus"); its text usually begins with the headword in
// bold as the source wrote it (an import writes "<b>Haus</b> ..."). Where
// that bold text folds to the line's key it is what the word list, the
// suggestions and the edit box show; the key stays what is searched, sorted
// and stored.
#pragma once

#include <string>
#include <string_view>

namespace lexara {

// The text the leading bold element (<b> or <strong>, after white space) of
// an entry text shows: tags inside it dropped, character references decoded,
// white space runs one space, none at either end. Empty when the text does
// not begin with such an element or the element is not closed.
std::u16string LeadingBoldText(std::u16string_view entry_text);

// The written form of an entry line ("key@text", trimmed as the reader
// trims it): the leading bold text when its search key under the case
// strings equals the (non-empty) key of the line's headword, else the
// line's headword as it stands (empty for a line without a separator).
std::u16string WrittenHeadword(std::u16string_view line, std::u16string_view upcase,
                               std::u16string_view locase);

}  // namespace lexara
