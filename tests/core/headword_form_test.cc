// The headword as the entry writes it: the leading bold text of an entry,
// where it folds to the line's key.
#include "wordbase/headword_form.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace lexara {
namespace {

// Checks which spelling of a headword is taken from a key@text line: the bold text that opens the
// entry where it folds to the key, and the key itself otherwise. The first two tests pass whole
// lines to WrittenHeadword, with and without case strings. The last calls LeadingBoldText alone,
// so tags and references are checked apart from the comparison with the key.
constexpr std::u16string_view kUp = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c9";
constexpr std::u16string_view kLo = u"abcdefghijklmnopqrstuvwxyz\u00e9";

TEST(HeadwordFormTest, WrittenFormOfALine) {
  const struct {
    const char* name;
    std::u16string line;
    std::u16string written;
  } cases[] = {
      {"an import's lead", u"haus@<b>Haus</b> house", u"Haus"},
      {"blanks and hyphens the key left out", u"quonsethut@<b>quonset hut</b> a hut",
       u"quonset hut"},
      {"named and numeric references", u"catalogueraisonn\u00e9@<b>catalogue raisonn&eacute;</b>",
       u"catalogue raisonn\u00e9"},
      {"a capital mapped by the case strings", u"\u00e9t\u00e9@<b>&#201;t&#xe9;</b> summer",
       u"\u00c9t\u00e9"},
      {"escaped markup characters", u"rb@<b>R&amp;B</b> music", u"R&B"},
      {"nested tags", u"icecream@<b><i>ice</i>-<span class=\"x\">cream</span></b>", u"ice-cream"},
      {"a bold nested in the bold", u"abc@<b>a<b>b</b>c</b> x", u"abc"},
      {"attributes and capital tag names", u"haus@<B class=\"hw\">Haus</B> house", u"Haus"},
      {"strong", u"haus@<strong>Haus</strong>", u"Haus"},
      {"white space before and inside the lead", u"haus@  \t<b>  Haus\u00a0 </b>", u"Haus"},
      {"line breaks inside the lead are one space", u"icecream@<b>ice<br>cream</b>", u"ice cream"},
      {"a lead that names another word", u"haus@<b>Hausboot</b> houseboat", u"haus"},
      {"a lead with the article", u"haus@<b>Haus, das</b> house", u"haus"},
      {"no bold", u"haus@house", u"haus"},
      {"bold later in the text", u"haus@house, <b>Haus</b>", u"haus"},
      {"a lead not closed", u"haus@<b>Haus house", u"haus"},
      {"an empty lead", u"haus@<b></b> house", u"haus"},
      {"another element first", u"haus@<i>Haus</i> house", u"haus"},
      {"a tag whose name only begins with b", u"haus@<br>Haus</br>", u"haus"},
      {"a key without letters", u"123@<b>456</b>", u"123"},
      {"no separator", u"<b>Haus</b>", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(WrittenHeadword(c.line, kUp, kLo)), Utf16ToUtf8(c.written));
  }
}

// Without case strings, capitals are letters of their own: "Haus" is not
// the key "haus" there.
TEST(HeadwordFormTest, FoldsOnlyByTheRecordsCaseStrings) {
  EXPECT_EQ(WrittenHeadword(u"haus@<b>Haus</b>", u"", u""), u"haus");
  EXPECT_EQ(WrittenHeadword(u"Haus@<b>Haus</b>", u"", u""), u"Haus");
  // Blanks are passed over in the comparison even with no case strings, so this lead still matches
  // the key icecream.
  EXPECT_EQ(WrittenHeadword(u"icecream@<b>ice cream</b>", u"", u""), u"ice cream");
}

TEST(HeadwordFormTest, LeadingBoldText) {
  // The escaped brackets come out as plain characters and are not taken for a nested tag.
  EXPECT_EQ(LeadingBoldText(u"<b>a &lt;b&gt; tag</b> rest"), u"a <b> tag");
  EXPECT_EQ(LeadingBoldText(u"<b><!-- note -->walk</b>"), u"walk");
  // A closing strong does not end a b, so this counts as a lead not closed and gives nothing.
  EXPECT_EQ(LeadingBoldText(u"<b>x</strong>"), u"");
  EXPECT_EQ(LeadingBoldText(u"<b"), u"");
  EXPECT_EQ(LeadingBoldText(u""), u"");
}

}  // namespace
}  // namespace lexara
