#include "wordbase/word_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "wordbase/keys.h"

namespace lexara {
namespace {

constexpr uint64_t kFirstIndex = 10;
constexpr uint64_t kMissIndex = 99;

// A word set searched the way the word base searches: by letters-only keys.
// Headword k has the entry index kFirstIndex + k; a miss writes kMissIndex.
// Every candidate passed in is recorded as it stands.
struct FakeWords {
  std::vector<std::u16string> headwords;
  std::vector<std::string> calls;

  TryWordFn Fn() {
    return [this](std::u16string_view candidate, uint64_t* index) {
      calls.push_back(Utf16ToUtf8(candidate));
      const std::u16string key = KeepLetters(candidate);
      for (size_t k = 0; k < headwords.size(); ++k) {
        if (KeepLetters(headwords[k]) == key) {
          *index = kFirstIndex + k;
          return true;
        }
      }
      *index = kMissIndex;
      return false;
    };
  }
};

struct FormCase {
  const char* typed;
  const char* headword;            // the only headword of the set
  std::vector<std::string> calls;  // every candidate tried, in order
  bool found;
};

// Each row: the set holds one headword; when found, it is the last candidate tried and
// every earlier candidate missed.
const FormCase kFormCases[] = {
    {"walked", "walk", {"walked", "walk"}, true},
    {"hoped", "hope", {"hoped", "hope"}, true},
    {"stopped", "stop", {"stopped", "stop"}, true},
    {"called", "call", {"called", "call"}, true},
    {"tried", "try", {"tried", "try"}, true},
    {"played", "play", {"played", "play"}, true},
    {"argued", "argue", {"argued", "argue"}, true},
    {"danced", "dance", {"danced", "dance"}, true},
    {"solved", "solve", {"solved", "solve"}, true},
    {"rained", "rain", {"rained", "rain"}, true},
    {"voiced", "voice", {"voiced", "voice"}, true},
    {"used", "use", {"used", "use"}, true},
    {"seeing", "see", {"seeing", "see"}, true},
    {"bathed", "bath", {"bathed", "bath"}, true},
    {"bathed", "bathe", {"bathed", "bath", "bathe"}, true},
    {"watched", "watch", {"watched", "watch"}, true},
    {"running", "run", {"running", "run"}, true},
    {"making", "make", {"making", "make"}, true},
    {"bigger", "big", {"bigger", "big"}, true},
    {"happiest", "happy", {"happiest", "happy"}, true},
    {"happily", "happy", {"happily", "happy"}, true},
    {"quickly", "quick", {"quickly", "quick"}, true},
    {"flies", "fly", {"flies", "fly"}, true},
    {"boxes", "box", {"boxes", "box"}, true},
    {"watches", "watch", {"watches", "watch"}, true},
    {"clothes", "clothe", {"clothes", "clothe"}, true},
    {"classes", "class", {"classes", "class"}, true},
    {"quizzes", "quizz", {"quizzes", "quizz"}, true},
    {"houses", "house", {"houses", "house"}, true},
    {"cakes", "cake", {"cakes", "cake"}, true},
    {"knives", "knive", {"knives", "knive"}, true},
    {"knives", "knife", {"knives", "knive", "knife"}, true},
    {"cats", "cat", {"cats", "cat"}, true},
    {"don't", "do", {"don't", "do"}, true},
    {"cat's", "cat", {"cat's", "cat"}, true},
    // A one-letter word is tried as it stands and by no rule ("-" has the empty key that
    // the plural rule would try for "s").
    {"a", "a", {"a"}, true},
    {"s", "-", {"s"}, false},
    {"*", "*", {}, false},
    // Endings are small letters; capitals are reduced only after case mapping.
    {"WALKED", "walk", {"WALKED"}, false},
};

TEST(WordFormsTest, FindBaseFormCases) {
  for (const FormCase& c : kFormCases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.headword);
    FakeWords words{{U16(c.headword)}, {}};
    uint64_t index = 0;
    EXPECT_EQ(FindBaseForm(U16(c.typed), words.Fn(), &index), c.found);
    EXPECT_EQ(words.calls, c.calls);
    if (c.found) {
      EXPECT_EQ(index, kFirstIndex);
    }
  }
}

// A rule whose ending holds but whose candidates miss hands over to the next rule: the
// possessive rule tries "cat", then the plural rule tries "cat'".
TEST(WordFormsTest, MissingCandidatesFallThroughToNextRule) {
  std::vector<std::string> calls;
  auto exact_only = [&calls](std::u16string_view candidate, uint64_t* index) {
    calls.push_back(Utf16ToUtf8(candidate));
    *index = candidate == u"cat'" ? 5 : kMissIndex;
    return candidate == u"cat'";
  };
  uint64_t index = 0;
  EXPECT_TRUE(FindBaseForm(u"cat's", exact_only, &index));
  EXPECT_EQ(index, 5u);
  EXPECT_EQ(calls, (std::vector<std::string>{"cat's", "cat", "cat'"}));
}

struct StemCase {
  const char* stem;
  std::vector<std::string> calls;  // all candidates, none of them found
};

// Spelling cases that the word examples above leave open.
const StemCase kStemCases[] = {
    {"", {}},
    {"i", {}},                         // too short, even for the "i" case
    {"canoe", {"canoe", "canoee"}},    // final e after another vowel
    {"call", {"call", "cal"}},         // doubled l: as it stands, then undoubled
    {"centr", {"centr"}},              // r after a consonant takes no e
    {"handl", {"handle"}},             // l after a consonant
    {"ll", {"ll", "l"}},               // two units, doubled
    {"ab", {"abe"}},                   // two units, vowel before a consonant
    {"h\xC3\xA9t", {"h\xC3\xA9t"}},    // a non-ASCII letter is no vowel
    {"voi\xC3\xA7", {"voi\xC3\xA7"}},  // ... and in none of the sets
};

// Each stem is handed over as a view that starts behind a vowel, so a rule that looks
// before the start of a short stem gives itself away.
TEST(WordFormsTest, TryStemCandidates) {
  for (const StemCase& c : kStemCases) {
    SCOPED_TRACE(c.stem);
    std::u16string buffer = u"o";
    buffer += U16(c.stem);
    FakeWords words;
    uint64_t index = 0;
    EXPECT_FALSE(TryStem(std::u16string_view(buffer).substr(1), words.Fn(), &index));
    EXPECT_EQ(words.calls, c.calls);
  }
}

// The rule text names what was taken off the typed word and what stands in its place.
// Applied to the typed word it must give the candidate that was found, for every row of
// the table above: the text is made from the step that was applied, not written beside it.
TEST(WordFormsTest, RuleTextRebuildsTheCandidateFound) {
  for (const FormCase& c : kFormCases) {
    if (!c.found || c.calls.size() < 2) continue;
    SCOPED_TRACE(std::string(c.typed) + " / " + c.headword);
    FakeWords words{{U16(c.headword)}, {}};
    uint64_t index = 0;
    std::u16string rule = u"stale";
    ASSERT_TRUE(FindBaseForm(U16(c.typed), words.Fn(), &index, &rule));
    ASSERT_TRUE(rule.starts_with(u"-")) << Utf16ToUtf8(rule);
    const size_t arrow = rule.find(u" → -");
    const std::u16string taken =
        rule.substr(1, arrow == std::u16string::npos ? rule.npos : arrow - 1);
    const std::u16string put = arrow == std::u16string::npos ? u"" : rule.substr(arrow + 4);
    const std::u16string typed = U16(c.typed);
    ASSERT_TRUE(typed.ends_with(taken)) << Utf16ToUtf8(rule);
    EXPECT_EQ(Utf16ToUtf8(typed.substr(0, typed.size() - taken.size()) + put), c.calls.back());
  }
}

struct RuleCase {
  const char* typed;
  std::vector<std::u16string> headwords;
  const char16_t* rule;  // nullptr: nothing found
};

const RuleCase kRuleCases[] = {
    {"walked", {u"walk"}, u"-ed"},
    {"knives", {u"knife"}, u"-ves → -fe"},
    {"knives", {u"knive", u"knife"}, u"-s"},
    {"running", {u"run"}, u"-nning → -n"},
    {"stopped", {u"stop"}, u"-pped → -p"},
    {"called", {u"call", u"cal"}, u"-ed"},
    {"called", {u"cal"}, u"-lled → -l"},
    {"happily", {u"happy"}, u"-ily → -y"},
    {"quickly", {u"quick"}, u"-ly"},
    {"happiest", {u"happy"}, u"-iest → -y"},
    {"tried", {u"try"}, u"-ied → -y"},
    {"making", {u"make"}, u"-ing → -e"},
    {"bathed", {u"bathe"}, u"-ed → -e"},
    {"flies", {u"fly"}, u"-ies → -y"},
    {"watches", {u"watch"}, u"-es"},
    {"cats", {u"cat"}, u"-s"},
    {"don't", {u"do"}, u"-n't"},
    {"cat's", {u"cat"}, u"-'s"},
    // The word itself: no rule. Nothing found: no rule either.
    {"cat", {u"cat"}, u""},
    {"went", {u"go", u"wen"}, nullptr},
};

TEST(WordFormsTest, RuleTexts) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.typed);
    FakeWords words{c.headwords, {}};
    uint64_t index = 0;
    std::u16string rule = u"stale";
    EXPECT_EQ(FindBaseForm(U16(c.typed), words.Fn(), &index, &rule), c.rule != nullptr);
    EXPECT_EQ(Utf16ToUtf8(rule), Utf16ToUtf8(c.rule ? c.rule : u""));
  }
}

TEST(WordFormsTest, BaseFormNote) {
  EXPECT_EQ(Utf16ToUtf8(BaseFormNote(u"walked", u"walk", u"-ed")), "walked → walk (-ed)");
  EXPECT_EQ(Utf16ToUtf8(BaseFormNote(u"knives", u"knife", u"-ves → -fe")),
            "knives → knife (-ves → -fe)");
  EXPECT_EQ(Utf16ToUtf8(BaseFormNote(u"cat", u"cat", u"")), "cat → cat");
}

}  // namespace
}  // namespace lexara
