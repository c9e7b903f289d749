// The search key: the letters of a headword, folded by the case strings.
#include "wordbase/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace lexara {
namespace {

TEST(KeysTest, KeepLettersKeepsLettersOfEveryScript) {
  EXPECT_EQ(KeepLetters(u"don't-stop 2"), u"dontstop");
  EXPECT_EQ(KeepLetters(u"ice-cream"), u"icecream");
  EXPECT_EQ(KeepLetters(u"\u0431\u0443-\u043a\u0432\u0430"), u"\u0431\u0443\u043a\u0432\u0430");
  EXPECT_EQ(KeepLetters(u"\u0561\u0580\u0587"), u"\u0561\u0580\u0587");  // Armenian
  EXPECT_EQ(KeepLetters(u"a@b\u0001c1"), u"abc");
}

TEST(KeysTest, KeepLettersTakesSurrogatePairsAsOneCharacter) {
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

// The import folds through a table, the word base through the strings; both
// must make the same key, or imported entries are not found.
TEST(KeysTest, SearchKeyAndKeyFoldingMakeTheSameKey) {
  const struct {
    std::u16string up, lo, headword, key;
  } cases[] = {
      {u"ABC", u"abc", u"C-a b1", u"cab"},
      {u"", u"", u"Cab's", u"Cabs"},   // no case strings: letters only
      {u"AA", u"ab", u"A'A", u"aa"},   // the first place in upcase counts
      {u"ABC", u"a", u"CAB", u"CaB"},  // no small letter: unchanged
      {u"\u041f", u"\u043f", u"\u041fA", u"\u043fA"},
      {u"ABC", u"abc", u"\U0001D538A", u"\U0001D538a"},  // a pair is kept whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.headword));
    EXPECT_EQ(SearchKey(c.headword, c.up, c.lo), c.key);
    EXPECT_EQ(KeyFolding(c.up, c.lo).Key(c.headword), c.key);
    EXPECT_EQ(MapCase(KeepLetters(c.headword), c.up, c.lo), c.key);
    // The import's compare of a line with a key, which makes no key.
    const KeyFolding folding(c.up, c.lo);
    EXPECT_TRUE(folding.IsKeyOf(c.headword, c.key));
    EXPECT_TRUE(folding.IsKeyOf(u" " + c.headword + u"-2", c.key));
    EXPECT_FALSE(folding.IsKeyOf(c.headword, c.key + u"a"));
    EXPECT_FALSE(folding.IsKeyOf(c.headword, c.key.substr(0, c.key.size() - 1)));
    EXPECT_FALSE(folding.IsKeyOf(c.headword, c.key.substr(1)));
    EXPECT_FALSE(folding.IsKeyOf(c.headword + u"z", c.key));
    EXPECT_FALSE(folding.IsKeyOf(u"", c.key));
  }
}

}  // namespace
}  // namespace lexara
