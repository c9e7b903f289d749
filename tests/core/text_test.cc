// The text helpers: characters outside the 16-bit range in the UTF-8
// conversions (a surrogate pair is one character), and the number parser.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace lexara {
namespace {

TEST(TextTest, Utf8RoundTripAndLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"\u00e9t\u00e9 \u041f"), "\xc3\xa9t\xc3\xa9 \xd0\x9f");
  EXPECT_EQ(Utf8ToUtf16("\xf0\x9f\x98\x80"), u"\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
  EXPECT_EQ(Utf8ToUtf16("a\xff"), u"a\uFFFD");
}

TEST(TextTest, Utf8ConversionsKeepCharactersAboveU_FFFF) {
  const std::string utf8 = "smile \xF0\x9F\x98\x80 and \xF0\x9D\x94\xB8 math";
  const std::u16string utf16 = u"smile \U0001F600 and \U0001D538 math";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  // The UTF-8 spelling of a surrogate has no UTF-16 form.
  EXPECT_EQ(Utf8ToUtf16("a\xED\xA0\xBD"
                        "b"),
            u"a\uFFFDb");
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
      {"10000000000000000000", false, 0},                     // 20 digits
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
