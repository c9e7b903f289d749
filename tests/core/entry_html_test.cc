#include "render/entry_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"

namespace lexara {
namespace {

struct HtmlCase {
  const char16_t* face;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  int font_height;
  const char16_t* text;
  const char16_t* display;
  const char16_t* editing;
};

const HtmlCase kHtmlCases[] = {
    {u"Arial", 400, 0, 0, 16, u"cat",  //
     u"<FONT size=2 face=\"Arial\">cat</FONT>", u"<FONT size=2 face=\"Arial\">cat</FONT>"},
    {u"Arial", 500, 0, 0, 16, u"x",  //
     u"<FONT size=2 face=\"Arial\">x</FONT>", u"<FONT size=2 face=\"Arial\">x</FONT>"},
    {u"Arial", 501, 0, 0, 16, u"x",  //
     u"<STRONG><FONT size=2 face=\"Arial\">x</FONT></STRONG>",
     u"<FONT size=2 face=\"Arial\">x</FONT>"},
    {u"Arial", 700, 0, 0, 16, u"x",  //
     u"<STRONG><FONT size=2 face=\"Arial\">x</FONT></STRONG>",
     u"<FONT size=2 face=\"Arial\">x</FONT>"},
    {u"Arial", 700, 1, 1, 16, u"x",
     u"<STRONG><U><EM><FONT size=2 face=\"Arial\">x</FONT></EM></U></STRONG>",
     u"<FONT size=2 face=\"Arial\">x</FONT>"},
    {u"Arial", 400, 255, 0, 16, u"x",  //
     u"<EM><FONT size=2 face=\"Arial\">x</FONT></EM>", u"<FONT size=2 face=\"Arial\">x</FONT>"},
    {u"Arial", 400, 0, 2, 16, u"x",  //
     u"<U><FONT size=2 face=\"Arial\">x</FONT></U>", u"<FONT size=2 face=\"Arial\">x</FONT>"},
    // Size is the height divided by 6, rounded toward zero.
    {u"Arial", 400, 0, 0, 3, u"x",  //
     u"<FONT size=0 face=\"Arial\">x</FONT>", u"<FONT size=0 face=\"Arial\">x</FONT>"},
    {u"Arial", 400, 0, 0, 40, u"x",  //
     u"<FONT size=6 face=\"Arial\">x</FONT>", u"<FONT size=6 face=\"Arial\">x</FONT>"},
    {u"Arial", 400, 0, 0, 23, u"x",  //
     u"<FONT size=3 face=\"Arial\">x</FONT>", u"<FONT size=3 face=\"Arial\">x</FONT>"},
    // The text is encoded, the face name is not.
    {u"\u0428rift Sans", 400, 0, 0, 16, u"\u041F",
     u"<FONT size=2 face=\"\u0428rift Sans\">&#1055;</FONT>",
     u"<FONT size=2 face=\"\u0428rift Sans\">&#1055;</FONT>"},
    // Stored markup goes through as it stands.
    {u"Arial", 400, 0, 0, 16, u"<B>x</B> &amp; y",
     u"<FONT size=2 face=\"Arial\"><B>x</B> &amp; y</FONT>",
     u"<FONT size=2 face=\"Arial\"><B>x</B> &amp; y</FONT>"},
    // An empty text keeps the font element and the style tags.
    {u"Arial", 700, 1, 1, 16, u"",
     u"<STRONG><U><EM><FONT size=2 face=\"Arial\"></FONT></EM></U></STRONG>",
     u"<FONT size=2 face=\"Arial\"></FONT>"},
};

TEST(EntryHtmlTest, DisplayAndEditingHtml) {
  for (const HtmlCase& c : kHtmlCases) {
    SCOPED_TRACE(Utf16ToUtf8(c.display));
    FontRecord font = FontRecord::Make(-16, c.weight, c.face);
    font.italic = c.italic;
    font.underline = c.underline;
    EXPECT_EQ(BuildDisplayHtml(font, c.font_height, c.text), c.display);
    EXPECT_EQ(BuildEditingHtml(font, c.font_height, c.text), c.editing);
  }
}

TEST(EntryHtmlTest, EncodeCharRefs) {
  const struct {
    const char16_t* text;
    const char16_t* encoded;
  } cases[] = {
      {u"\u00E9t\u00E9", u"\u00E9t\u00E9"},  // nothing above U+00FF
      {u"\u00FF", u"\u00FF"},
      {u"\u0100", u"&#256;"},
      {u"a\u041Fb", u"a&#1055;b"},
      {u"\uFFFF", u"&#65535;"},
      // A surrogate pair is one character: one reference to its code point.
      {u"\U0001F600", u"&#128512;"},
      {u"smile \U0001F600 and \U0001D538 math", u"smile &#128512; and &#120120; math"},
      {u"\U00010000\U0010FFFF", u"&#65536;&#1114111;"},
      // A surrogate without its partner keeps a reference of its own.
      {u"a\xD83D"
       u"b",
       u"a&#55357;b"},
      {u"a\xDE00", u"a&#56832;"},
      {u"\xDE00\xD83D", u"&#56832;&#55357;"},
      {u"<B>x</B> &amp; y", u"<B>x</B> &amp; y"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.encoded));
    EXPECT_EQ(EncodeCharRefs(c.text), c.encoded);
  }
}

TEST(EntryHtmlTest, ClampFontHeight) {
  const struct {
    int measured;
    int clamped;
  } cases[] = {{55, 40}, {41, 40}, {40, 40}, {23, 23}, {0, 0}, {-1, 4}, {-30, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.measured);
    EXPECT_EQ(ClampFontHeight(c.measured), c.clamped);
  }
}

// The pages' fallback sheet: one rule per face, each ending in sans-serif,
// and the page's own family; the faces written as CSS strings.
TEST(EntryHtmlTest, EntryFallbackCss) {
  const struct {
    std::vector<std::u16string> faces;
    const char16_t* css;
  } cases[] = {
      {{}, u"body { font-family: sans-serif; }\n"},
      {{u"Arial Unicode", u"Aria_T("},
       u"body { font-family: sans-serif; }\n"
       u"font[face=\"Arial Unicode\" i] { font-family: \"Arial Unicode\", sans-serif; }\n"
       u"font[face=\"Aria_T(\" i] { font-family: \"Aria_T(\", sans-serif; }\n"},
      // Quotes and backslashes escaped, a control character as a hex escape,
      // an empty face left out.
      {{u"", u"a\"b\\c\td"},
       u"body { font-family: sans-serif; }\n"
       u"font[face=\"a\\\"b\\\\c\\9 d\" i] { font-family: \"a\\\"b\\\\c\\9 d\", sans-serif; }\n"},
      // Faces outside ASCII stand as themselves.
      {{u"\u0428rift"},
       u"body { font-family: sans-serif; }\n"
       u"font[face=\"\u0428rift\" i] { font-family: \"\u0428rift\", sans-serif; }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.css));
    EXPECT_EQ(EntryFallbackCss(c.faces), c.css);
  }
}

}  // namespace
}  // namespace lexara
