// The history of the words read in "Lexara.json": what a read makes of the
// member, that an empty history leaves none, and that the file is written
// when the list changed, at most every few seconds by the caller's clock,
// without losing the settings that others wrote meanwhile.
#include "config/history_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/settings.h"
#include "fault_env.h"
#include "test_util.h"

namespace lexara {
namespace {

using nlohmann::json;
using test::ScratchDir;
using Words = std::vector<std::u16string>;

json FileOf(const ScratchDir& dir) {
  return json::parse(test::ReadFile(dir.File(kSettingsFileName)), nullptr, false);
}

TEST(HistoryFileTest, WhatAReadMakesOfTheMember) {
  std::string fifty_two = "[";
  Words first_fifty;
  for (int i = 0; i < 52; ++i) {
    std::string word = "w";
    word.append(std::to_string(i));
    fifty_two.append(i ? ",\"" : "\"").append(word).append("\"");
    if (i < 50) first_fifty.push_back(Utf8ToUtf16(word));
  }
  fifty_two += "]";
  struct Case {
    std::string text;
    Words history;
  };
  const std::vector<Case> cases = {
      {R"({})", {}},
      {R"({"history": "cat"})", {}},
      {R"({"history": {"0": "cat"}})", {}},
      {R"({"history": ["dog", 3, null, "", ["x"], "cat"]})", {u"dog", u"cat"}},
      {R"({"history": ["\u043a\u043e\u0442", "ice cream"]})",
       {u"\u043a\u043e\u0442", u"ice cream"}},
      {R"({"history": )" + fifty_two + "}", first_fifty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSettings(c.text).history, c.history);
  }
}

TEST(HistoryFileTest, AnEmptyHistoryLeavesNoMember) {
  Settings s;
  s.history = {u"dog", u"cat"};
  EXPECT_EQ(json::parse(SerializeSettings(s))["history"], json({"dog", "cat"}));
  EXPECT_EQ(ParseSettings(SerializeSettings(s)), s);
  s.history.clear();
  EXPECT_FALSE(json::parse(SerializeSettings(s)).contains("history"));
}

TEST(HistoryFileTest, WrittenWhenChangedAtMostEveryFewSeconds) {
  ScratchDir dir;
  test::FaultEnv env;
  HistoryFile file(&env, dir.path());
  EXPECT_TRUE(file.Load().empty());
  const auto writes = [&env] { return env.count(test::Call::kRename); };

  file.Set({u"cat"});
  ASSERT_TRUE(file.Flush(100).ok());  // the first change goes out at once
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(FileOf(dir)["history"], json({"cat"}));

  file.Set({u"dog", u"cat"});
  ASSERT_TRUE(file.Flush(100 + kHistoryFlushSeconds - 1).ok());
  EXPECT_EQ(writes(), 1);
  EXPECT_TRUE(file.dirty());
  ASSERT_TRUE(file.Flush(100 + kHistoryFlushSeconds).ok());
  EXPECT_EQ(writes(), 2);
  EXPECT_EQ(FileOf(dir)["history"], json({"dog", "cat"}));

  // Nothing changed, nothing written; the same list set again is no change.
  file.Set({u"dog", u"cat"});
  ASSERT_TRUE(file.Flush(1000).ok());
  ASSERT_TRUE(file.FlushNow().ok());
  EXPECT_EQ(writes(), 2);

  // A clock that went back does not hold the write up.
  file.Set({u"cat"});
  ASSERT_TRUE(file.Flush(50).ok());
  EXPECT_EQ(writes(), 3);

  // Closing and clearing write at once.
  file.Set({});
  ASSERT_TRUE(file.FlushNow().ok());
  EXPECT_EQ(writes(), 4);
  EXPECT_FALSE(FileOf(dir).contains("history"));
}

// The window's other settings are written by others (Follow Input
// Language, the Hunspell choice) while the history waits for its write.
TEST(HistoryFileTest, AWriteKeepsWhatOthersWroteMeanwhile) {
  ScratchDir dir;
  test::WriteFile(dir.File(kSettingsFileName), R"({"history": ["boat"], "zoom": 2})");
  HistoryFile file(Env::Default(), dir.path());
  EXPECT_EQ(file.Load(), Words{u"boat"});
  Settings other = ReadSettings(Env::Default(), dir.path());
  other.follow_input_language = false;
  other.hunspell[u"RusEng"] = "ru_RU";
  ASSERT_TRUE(WriteSettings(Env::Default(), dir.path(), other).ok());

  file.Set({u"cat", u"boat"});
  ASSERT_TRUE(file.FlushNow().ok());
  const json doc = FileOf(dir);
  EXPECT_EQ(doc["history"], json({"cat", "boat"}));
  EXPECT_EQ(doc["follow_input_language"], false);
  EXPECT_EQ(doc["dictionaries"]["RusEng"]["hunspell"], "ru_RU");
  EXPECT_EQ(doc["zoom"], 2);
}

TEST(HistoryFileTest, AFailedWriteIsTriedAgain) {
  ScratchDir dir;
  test::FaultEnv env;
  env.FailCall(test::Call::kRename, 1);
  HistoryFile file(&env, dir.path());
  file.Set({u"cat"});
  EXPECT_FALSE(file.Flush(100).ok());
  EXPECT_TRUE(file.dirty());
  ASSERT_TRUE(file.Flush(101).ok());  // no write went out, so none holds it up
  EXPECT_FALSE(file.dirty());
  EXPECT_EQ(FileOf(dir)["history"], json({"cat"}));
}

}  // namespace
}  // namespace lexara
