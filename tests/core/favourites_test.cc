// The favourites of a dictionary: starring and unstarring by the headword's
// key, the bound, the file (round trip, damaged files kept, a link at its
// name, a failure at any call) and the flashcard lines of an export.
#include "wordbase/favourites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/config_file.h"
#include "fault_env.h"
#include "test_util.h"

namespace lexara {
namespace {

using test::Call;
using test::FaultEnv;
using test::ScratchDir;
using Words = std::vector<std::u16string>;
using Change = Favourites::Change;

Words HeadwordsOf(const Favourites& f) {
  Words out;
  for (const Favourite& x : f.items()) out.push_back(x.headword);
  return out;
}

// A headword of letters only, another for each k.
std::u16string LetterWord(size_t k) {
  std::u16string w = u"f";
  do {
    w.push_back(static_cast<char16_t>(u'a' + k % 26));
    k /= 26;
  } while (k > 0);
  return w;
}

class FavouritesTest : public ::testing::Test {
 protected:
  FavouritesTest() : cfg_(test::OneDictConfig(u"T")) {}
  Favourites Make(Env* env = Env::Default()) { return Favourites(env, dir_.path(), Dict()); }
  const CDictInfo& Dict() const { return cfg_.m_arrDicts[0]; }
  // The list as a fresh object reads it from the file.
  Words OnDisk() {
    Favourites f = Make();
    f.Load();
    return HeadwordsOf(f);
  }

  ScratchDir dir_;
  AppConfig cfg_;
};

TEST_F(FavouritesTest, ToggleStarsByKeyNewestFirstAndRefusesBeyondTheBound) {
  Favourites f = Make();
  EXPECT_EQ(f.Toggle(u" Haus ", 10), Change::kAdded);
  EXPECT_EQ(f.Toggle(u"quonset hut", 11), Change::kAdded);
  EXPECT_EQ(f.Toggle(u"12 34", 12), Change::kNotAWord);
  EXPECT_EQ(f.Toggle(std::u16string(kMaxFavouriteLength + 1, u'x'), 13), Change::kNotAWord);
  ASSERT_EQ(f.items(), (std::vector<Favourite>{{u"quonset hut", 11}, {u"Haus", 10}}));
  // The key is what names a headword: the list's own spelling or the key.
  EXPECT_TRUE(f.Contains(u"quonsethut"));
  EXPECT_TRUE(f.Contains(u"haus"));
  EXPECT_FALSE(f.Contains(u"hau"));
  EXPECT_EQ(f.Toggle(u"HAUS", 14), Change::kRemoved);
  EXPECT_EQ(HeadwordsOf(f), (Words{u"quonset hut"}));
  EXPECT_FALSE(f.Remove(u"haus"));
  EXPECT_TRUE(f.Remove(u"Quonset-Hut"));
  EXPECT_TRUE(f.items().empty());

  // A full list drops none of the user's stars to take a new one.
  Favourites full = Make();
  for (size_t k = 0; k < kMaxFavourites; ++k)
    ASSERT_EQ(full.Toggle(LetterWord(k), static_cast<int64_t>(k)), Change::kAdded);
  EXPECT_EQ(full.Toggle(u"one more", 5000), Change::kFull);
  EXPECT_EQ(full.items().size(), kMaxFavourites);
  EXPECT_EQ(full.items().back().headword, LetterWord(0));
  // Taking a star away still works, and makes room.
  EXPECT_EQ(full.Toggle(LetterWord(7), 5001), Change::kRemoved);
  EXPECT_EQ(full.Toggle(u"one more", 5002), Change::kAdded);
  EXPECT_EQ(full.items().front().headword, u"one more");
}

TEST_F(FavouritesTest, SavedWholeAndReadBackWithTheirTimes) {
  FaultEnv env;
  Favourites f = Make(&env);
  EXPECT_TRUE(f.Load().IsNotFound());
  ASSERT_TRUE(f.Save().ok());  // nothing changed: nothing written
  EXPECT_FALSE(env.Exists(f.path()));
  f.Toggle(u"Haus", 100);
  f.Toggle(u"Straße", 101);
  f.Toggle(u"кошка", 102);
  ASSERT_TRUE(f.dirty());
  ASSERT_TRUE(f.Save().ok());
  EXPECT_FALSE(f.dirty());
  EXPECT_FALSE(env.Exists(f.path() + ".part"));
  const int writes = env.count(Call::kWrite);
  ASSERT_TRUE(f.Save().ok());
  EXPECT_EQ(env.count(Call::kWrite), writes);

  Favourites back = Make();
  ASSERT_TRUE(back.Load().ok());
  EXPECT_EQ(back.items(), f.items());
  EXPECT_EQ(HeadwordsOf(back), (Words{u"кошка", u"Straße", u"Haus"}));
  const auto doc = nlohmann::json::parse(test::ReadFile(f.path()));
  EXPECT_EQ(doc["favourites"][0]["headword"], "кошка");
  EXPECT_EQ(doc["favourites"][2]["time"], 100);
}

// A file that is not a list is an empty list, and stays as it is: reading
// never writes, and the first save keeps it as NAME.FAVOURITES.bad.
TEST_F(FavouritesTest, ADamagedFileIsKeptAsideNotWrittenOver) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  const struct {
    std::string text;
    bool damaged;
    Words headwords;
  } cases[] = {
      {"not json", true, {}},
      {"[1, 2]", true, {}},
      {deep, true, {}},
      {R"({"words": []})", true, {}},
      {R"({"favourites": {"headword": "x"}})", true, {}},
      {std::string(kMaxFavouritesFileBytes + 1, ' '), true, {}},
      {R"({"favourites": [{"headword": "Haus", "time": 5}, {"headword": 3, "time": 1},
           {"headword": "notime"}, "x", {"headword": "HAUS", "time": 4},
           {"headword": "??", "time": 3}, {"headword": "dog", "time": 2}], "later": 1})",
       false,
       {u"Haus", u"dog"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    std::filesystem::remove(dir_.File("T.FAVOURITES.bad"));
    test::WriteFile(dir_.File("T.FAVOURITES"), c.text);
    Favourites f = Make();
    const Status st = f.Load();
    EXPECT_EQ(st.IsCorruption(), c.damaged) << st.ToString();
    EXPECT_EQ(f.damaged(), c.damaged);
    EXPECT_EQ(HeadwordsOf(f), c.headwords);
    EXPECT_EQ(test::ReadFile(f.path()), c.text);
    f.Toggle(u"new", 9);
    bool set_aside = false;
    ASSERT_TRUE(f.Save(&set_aside).ok());
    EXPECT_EQ(set_aside, c.damaged);
    if (c.damaged) {
      EXPECT_EQ(test::ReadFile(dir_.File("T.FAVOURITES.bad")), c.text);
      EXPECT_EQ(OnDisk(), (Words{u"new"}));
      // Kept aside once: the next save leaves it alone.
      f.Toggle(u"newer", 10);
      ASSERT_TRUE(f.Save(&set_aside).ok());
      EXPECT_FALSE(set_aside);
      EXPECT_EQ(test::ReadFile(dir_.File("T.FAVOURITES.bad")), c.text);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_.File("T.FAVOURITES.bad")));
      EXPECT_EQ(OnDisk(), (Words{u"new", u"Haus", u"dog"}));
    }
  }
}

// A link planted at the list's name: the save replaces the link and leaves
// what it leads to as it was.
TEST_F(FavouritesTest, ALinkAtTheNameIsReplacedNotFollowed) {
  ScratchDir outside;
  const std::string victim = outside.File("victim");
  const std::string text = R"({"favourites": [{"headword": "cat", "time": 1}]})";
  test::WriteFile(victim, text);
  const std::string name = dir_.File("T.FAVOURITES");
  std::filesystem::create_symlink(victim, name);
  Favourites f = Make();
  ASSERT_TRUE(f.Load().ok());
  f.Toggle(u"dog", 2);
  ASSERT_TRUE(f.Save().ok());
  EXPECT_EQ(test::ReadFile(victim), text);
  EXPECT_FALSE(std::filesystem::is_symlink(name));
  EXPECT_EQ(OnDisk(), (Words{u"dog", u"cat"}));
}

// A failure at any call of a save: the file holds the old list or the new
// one, the part is gone, and the next save goes through.
TEST_F(FavouritesTest, AFailureAtAnyCallLeavesTheOldListOrTheNew) {
  const Words old_list = {u"old"};
  const Words new_list = {u"new", u"old"};
  test::CallCounts counts{};
  {
    FaultEnv env;
    Favourites f = Make(&env);
    f.Toggle(u"old", 1);
    ASSERT_TRUE(f.Save().ok());
    f.Toggle(u"new", 2);
    env.ResetCounts();
    ASSERT_TRUE(f.Save().ok());
    counts = env.counts();
  }
  for (Call kind : test::kAllCalls) {
    for (int k = 1; k <= counts[static_cast<int>(kind)]; ++k) {
      SCOPED_TRACE(std::string(test::CallName(kind)) + " " + std::to_string(k));
      std::filesystem::remove_all(dir_.path());
      std::filesystem::create_directories(dir_.path());
      FaultEnv env;
      Favourites f = Make(&env);
      f.Toggle(u"old", 1);
      ASSERT_TRUE(f.Save().ok());
      f.Toggle(u"new", 2);
      env.ResetCounts();
      env.FailCall(kind, k);
      const Status st = f.Save();
      const Words disk = OnDisk();
      EXPECT_TRUE(disk == old_list || disk == new_list) << disk.size();
      EXPECT_FALSE(env.Exists(f.path() + ".part"));
      if (!st.ok()) {
        EXPECT_EQ(disk, old_list);
        EXPECT_TRUE(f.dirty());
        env.ClearFaults();
        ASSERT_TRUE(f.Save().ok());
        EXPECT_EQ(OnDisk(), new_list);
      }
    }
  }
}

TEST(FlashcardTest, EachCardIsOneLineOfTwoFields) {
  const struct {
    std::u16string headword, markup;
    std::string line;
  } cases[] = {
      {u"cat", u"<b>cat</b> n. кошка", "cat\t<b>cat</b> n. кошка\n"},
      // Breaks in the text are kept as references, in a tag they are spaces.
      {u"dog", u"one\ttwo\r\nthree", "dog\tone&#9;two&#13;&#10;three\n"},
      {u"a", u"<a\thref=\"x\ty\"\n>t\tu</a>", "a\t<a href=\"x y\" >t&#9;u</a>\n"},
      // A quoted attribute may hold '>'; a '<' that opens no tag is text.
      {u"b", u"<i title='a>b\tc'>x\ty</i> 1 <\t2", "b\t<i title='a>b c'>x&#9;y</i> 1 <&#9;2\n"},
      // The headword is text; a quote does not open the second field.
      {u"R&D <x> \"q\"\tz", u"\"quoted\" text",
       "R&amp;D &lt;x&gt; &quot;q&quot; z\t&quot;quoted\" text\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.markup));
    EXPECT_EQ(FlashcardLine(c.headword, c.markup), c.line);
  }

  ScratchDir dir;
  const std::string path = dir.File("cards.tsv");
  test::WriteFile(path, "old contents that are longer than the new ones, all of them");
  ASSERT_TRUE(WriteFlashcards(Env::Default(), path,
                              {{u"Haus", u"<b>Haus</b>\n<i>n</i>\thouse"}, {u"кошка", u"cat"}})
                  .ok());
  EXPECT_EQ(test::ReadFile(path),
            "Haus\t<b>Haus</b>&#10;<i>n</i>&#9;house\n"
            "кошка\tcat\n");
}

}  // namespace
}  // namespace lexara
