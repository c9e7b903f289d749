// The HTML that the display view and the editing view receive for an entry
// text: the stored markup framed by the output font of the dictionary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/font_record.h"

namespace lexara {

// Every character above U+00FF becomes "&#N;" with its decimal value; the
// others pass unchanged. A surrogate pair is one character (one reference
// to its code point); a lone surrogate gets a reference to its own value.
std::u16string EncodeCharRefs(std::u16string_view text);

// The size value of the font element: font_height / 6, rounded toward zero.
int HtmlFontSize(int font_height);

// The measured height clamped as the display expects: 40 above 40, 4 below 0.
int ClampFontHeight(int measured);

// The display HTML: style tags from the font (bold when weight > 500,
// underline, italic), the font element with size and face, the encoded text.
std::u16string BuildDisplayHtml(const FontRecord& output_font, int font_height,
                                std::u16string_view entry_text);

// The editing HTML: the font element around the encoded text, no style tags.
std::u16string BuildEditingHtml(const FontRecord& output_font, int font_height,
                                std::u16string_view entry_text);

// The style sheet of the pages that show entries. A font element whose face
// is one of `faces` (faces that the font records name but a desktop may lack)
// gets a font list that ends in the generic sans-serif family, and so does
// the page itself, so that a missing face falls back to sans-serif rather
// than the engine's serif default. Only the page's style says this: the
// entry markup keeps its faces as they are.
std::u16string EntryFallbackCss(const std::vector<std::u16string>& faces);

// The page colours of a dark desktop: the body in `background` and `text`,
// links in `link` and `visited` (CSS colours such as "#202020"). In the
// page's style sheet, so an entry's own colours (a font color, a style
// attribute) still win.
std::u16string EntryPageColoursCss(std::u16string_view background, std::u16string_view text,
                                   std::u16string_view link, std::u16string_view visited);

}  // namespace lexara
