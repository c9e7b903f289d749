// Characters outside the 16-bit range in the text helpers: a surrogate pair
// is one character, in the letter filter and in the UTF-8 conversions.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace lexara {
namespace {

TEST(TextTest, KeepLettersTakesSurrogatePairsAsOneCharacter) {
  const struct {
    std::u16string text;
    std::u16string kept;
  } cases[] = {
      // U+1D538 (double-struck A) is a letter, U+1F600 (a face) is not.
      {u"smile \U0001F600 and \U0001D538 math", u"smileand\U0001D538math"},
      {u"\U0001D538\U0001D539", u"\U0001D538\U0001D539"},
      {u"x\U0001F600y", u"xy"},
      // U+20000, a CJK ideograph of plane 2, is a letter.
      {u"\U00020000-1", u"\U00020000"},
      // Halves without their partner, or in the wrong order, are no letters.
      {std::u16string(u"a") + char16_t(0xD835) + u"b", u"ab"},
      {std::u16string(u"a") + char16_t(0xDD38) + u"b", u"ab"},
      {std::u16string(u"a") + char16_t(0xDD38) + char16_t(0xD835), u"a"},
      {std::u16string(u"a") + char16_t(0xD835), u"a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.kept));
    EXPECT_EQ(KeepLetters(c.text), c.kept);
  }
}

TEST(TextTest, Utf8ConversionsKeepCharactersAboveU_FFFF) {
  const std::string utf8 = "smile \xF0\x9F\x98\x80 and \xF0\x9D\x94\xB8 math";
  const std::u16string utf16 = u"smile \U0001F600 and \U0001D538 math";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  // The UTF-8 spelling of a surrogate has no UTF-16 form.
  EXPECT_EQ(Utf8ToUtf16("a\xED\xA0\xBD" "b"), u"a\uFFFDb");
}

// The numbers of the command line and of StarDict's .ifo keys.
TEST(TextTest, ParseU64TakesOnlyWholeDecimalNumbers) {
  const struct {
    const char* text;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"007", true, 7},
      {"9999999999999999999", true, 9999999999999999999ull},  // 19 digits
      {"10000000000000000000", false, 0},                      // 20 digits
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"12a", false, 0},
      {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t v = 12345;
    EXPECT_EQ(ParseU64(c.text, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 12345u);
  }
}

}  // namespace
}  // namespace lexara
