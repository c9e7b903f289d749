// "Lexara.json": what a read makes of any file, that a read writes nothing,
// that unknown members survive a rewrite, and that a write interrupted at
// any call leaves the old file or the new one.
#include "config/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text.h"
#include "fault_env.h"
#include "test_util.h"

namespace lexara {
namespace {

using nlohmann::json;
using test::ScratchDir;

// Directory iteration has no defined order, so the names are sorted to let two listings be
// compared with ==. A leftover temporary file would show up here as an extra name.
std::vector<std::string> Listing(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SettingsTest, WhatAReadMakesOfAFile) {
  struct Case {
    const char* text;
    // The default is true, so only a row expecting false proves that the value was read. The row
    // cut short after "false" expects true: text that does not parse as a whole yields defaults,
    // not the members before the break.
    bool follow;
    // Keys are UTF-16 and the JSON is UTF-8: the bytes d0 9a in the long row must come back as the
    // key U+041A.
    std::map<std::u16string, std::string> hunspell;
  };
  const std::vector<Case> cases = {
      {"", true, {}},
      {"not json at all", true, {}},
      {"{\"follow_input_language\": false", true, {}},  // cut short
      {"[false]", true, {}},
      {"null", true, {}},
      {"{}", true, {}},
      {"{\"follow_input_language\": false}", false, {}},
      {"{\"follow_input_language\": \"no\"}", true, {}},
      {"{\"follow_input_language\": 0}", true, {}},
      {"{\"dictionaries\": [\"RusEng\"]}", true, {}},
      {"{\"dictionaries\": {\"RusEng\": \"ru_RU\"}}", true, {}},
      {"{\"dictionaries\": {\"RusEng\": {\"hunspell\": 7}}}", true, {}},
      // A value that would name a file outside the Hunspell folder.
      {"{\"dictionaries\": {\"RusEng\": {\"hunspell\": \"../../etc/passwd\"}}}", true, {}},
      {"{\"dictionaries\": {\"RusEng\": {\"hunspell\": \".hidden\"}}}", true, {}},
      {"{\"dictionaries\": {\"RusEng\": {\"hunspell\": \"\"}}}", true, {}},
      {"{\"follow_input_language\": false, \"dictionaries\": {\"RusEng\": {\"hunspell\": "
       "\"ru_RU\"}, \"EngRus\": {\"hunspell\": \"none\"}, \"\xd0\x9a\": {\"hunspell\": "
       "\"de_DE\"}}}",
       false,
       {{u"RusEng", "ru_RU"}, {u"EngRus", "none"}, {u"\u041a", "de_DE"}}},
      // One bad dictionary does not spoil the others.
      {"{\"dictionaries\": {\"A\": 3, \"B\": {\"hunspell\": \"fr\"}}}", true, {{u"B", "fr"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Settings s = ParseSettings(c.text);
    EXPECT_EQ(s.follow_input_language, c.follow);
    EXPECT_EQ(s.hunspell, c.hunspell);
  }
}

// Nesting is bounded: 64 deep is read, one more is a damaged file, and so
// is a document nested far beyond what any stack takes by recursion.
TEST(SettingsTest, ADocumentNestedTooDeepIsDamaged) {
  const auto nested = [](size_t depth) {
    return "{\"follow_input_language\": false, \"x\": " + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  for (const auto& [depth, damaged] :
       std::vector<std::pair<size_t, bool>>{{64, false}, {65, true}, {100000, true}}) {
    SCOPED_TRACE(depth);
    std::string why;
    const Settings s = ParseSettings(nested(depth), &why);
    EXPECT_EQ(s.follow_input_language, damaged);  // the default, or the file's false
    EXPECT_EQ(why.empty(), !damaged) << why;
    if (!damaged) {
      EXPECT_FALSE(SerializeSettings(s).empty());
    }
  }
  ScratchDir dir;
  const std::string deep = nested(100000);
  test::WriteFile(dir.File(kSettingsFileName), deep);
  Status damage;
  EXPECT_EQ(ReadSettings(Env::Default(), dir.path(), &damage), Settings{});
  EXPECT_TRUE(damage.IsCorruption()) << damage.ToString();
  EXPECT_NE(damage.ToString().find(kSettingsFileName), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir.File(kSettingsFileName)), deep);
  // A missing file is no damage.
  std::filesystem::remove(dir.File(kSettingsFileName));
  ReadSettings(Env::Default(), dir.path(), &damage);
  EXPECT_TRUE(damage.ok());
}

// A stored "none" and a missing entry both come back as an empty name. Code that must know whether
// a choice was ever made has to look in the map itself.
TEST(SettingsTest, HunspellForTellsNoneFromAName) {
  Settings s;
  s.hunspell = {{u"RusEng", "ru_RU"}, {u"EngRus", kNoHunspell}};
  EXPECT_EQ(s.HunspellFor(u"RusEng"), "ru_RU");
  EXPECT_EQ(s.HunspellFor(u"EngRus"), "");
  EXPECT_EQ(s.HunspellFor(u"EngArm"), "");
}

TEST(SettingsTest, WrittenAndReadBack) {
  ScratchDir dir;
  Settings s;
  s.follow_input_language = false;
  s.hunspell = {{u"RusEng", "ru_RU"}, {u"EngRus", kNoHunspell}, {u"\u0410\u0440\u043c", "hy_AM"}};
  s.source = {{u"RusEng", u"EngRus"}};
  ASSERT_TRUE(WriteSettings(Env::Default(), dir.path(), s).ok());
  EXPECT_EQ(ReadSettings(Env::Default(), dir.path()), s);
  // The layout the documentation gives.
  const json doc = json::parse(test::ReadFile(dir.File(kSettingsFileName)));
  EXPECT_EQ(doc["follow_input_language"], false);
  EXPECT_EQ(doc["dictionaries"]["RusEng"]["hunspell"], "ru_RU");
  EXPECT_EQ(doc["dictionaries"]["EngRus"]["hunspell"], "none");
  EXPECT_EQ(doc["dictionaries"]["RusEng"]["source"], "EngRus");
  EXPECT_EQ(doc["dictionaries"]["\xd0\x90\xd1\x80\xd0\xbc"]["hunspell"], "hy_AM");
  EXPECT_EQ(Listing(dir), std::vector<std::string>{kSettingsFileName});
}

TEST(SettingsTest, MembersOfANewerProgramSurviveARewrite) {
  ScratchDir dir;
  test::WriteFile(dir.File(kSettingsFileName),
                  R"({"follow_input_language": true, "window_theme": {"dark": 1},
                      "dictionaries": {"RusEng": {"hunspell": "ru_RU", "zoom": 2},
                                       "Old": {"colour": "red"}}})");
  Settings s = ReadSettings(Env::Default(), dir.path());
  // RusEng replaces an existing value, while Old gains its first "hunspell" member. Both must
  // merge into the object already there instead of replacing it.
  s.hunspell[u"RusEng"] = "de_DE";
  s.hunspell[u"Old"] = "fr";
  s.follow_input_language = false;
  ASSERT_TRUE(WriteSettings(Env::Default(), dir.path(), s).ok());
  const json doc = json::parse(test::ReadFile(dir.File(kSettingsFileName)));
  EXPECT_EQ(doc["window_theme"], json({{"dark", 1}}));
  EXPECT_EQ(doc["follow_input_language"], false);
  // Comparing the whole object catches a lost "zoom" as well as any stray member.
  EXPECT_EQ(doc["dictionaries"]["RusEng"], json({{"hunspell", "de_DE"}, {"zoom", 2}}));
  EXPECT_EQ(doc["dictionaries"]["Old"], json({{"colour", "red"}, {"hunspell", "fr"}}));
}

// The entry pane's zoom by dictionary: what a file may hold, and what a
// write keeps (1, the actual size, is never stored).
TEST(SettingsTest, ZoomByDictionary) {
  struct Case {
    const char* text;
    std::map<std::u16string, double> zoom;
  };
  const std::vector<Case> cases = {
      {"{}", {}},
      {"{\"zoom\": [1.5]}", {}},
      {"{\"zoom\": {\"EngRus\": \"1.5\"}}", {}},
      {"{\"zoom\": {\"EngRus\": 1.25, \"\xd0\x9a\": 2}}", {{u"EngRus", 1.25}, {u"\u041a", 2}}},
      // Out of range, and the actual size, are no zoom of their own.
      {"{\"zoom\": {\"A\": 0.1, \"B\": 6, \"C\": 1, \"D\": 0.25, \"E\": 5}}",
       {{u"D", 0.25}, {u"E", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSettings(c.text).zoom, c.zoom);
  }
  Settings s;
  s.zoom = {{u"EngRus", 1.25}, {u"RusEng", 1.0}, {u"Bad", 50}};
  EXPECT_EQ(s.ZoomFor(u"EngRus"), 1.25);
  EXPECT_EQ(s.ZoomFor(u"EngArm"), 1.0);
  const json doc = json::parse(SerializeSettings(s));
  EXPECT_EQ(doc["zoom"], json({{"EngRus", 1.25}}));
  EXPECT_EQ(ParseSettings(SerializeSettings(s)).zoom,
            (std::map<std::u16string, double>{{u"EngRus", 1.25}}));
  // Nothing zoomed leaves no member behind.
  s.zoom = {{u"EngRus", 1.0}};
  EXPECT_FALSE(json::parse(SerializeSettings(s)).contains("zoom"));
  // A "zoom" of another kind is not ours: it stays until one is stored.
  Settings other = ParseSettings("{\"zoom\": 2}");
  EXPECT_EQ(json::parse(SerializeSettings(other))["zoom"], 2);
  other.zoom = {{u"EngRus", 1.5}};
  EXPECT_EQ(json::parse(SerializeSettings(other))["zoom"], json({{"EngRus", 1.5}}));
}

TEST(SettingsTest, AReadWritesNothing) {
  // A null pointer stands for no file at all, as distinct from an empty one. The cast is needed
  // because a bare nullptr beside string literals would leave the list without a single element
  // type.
  for (const char* content : {static_cast<const char*>(nullptr), "", "{broken", "[1, 2]"}) {
    SCOPED_TRACE(content ? content : "(no file)");
    ScratchDir dir;
    if (content) test::WriteFile(dir.File(kSettingsFileName), content);
    const auto before = Listing(dir);
    test::FaultEnv env;
    const Settings s = ReadSettings(&env, dir.path());
    EXPECT_EQ(s, Settings());
    // The call counts catch a rewrite with identical content, which the comparisons of listing and
    // bytes below could not see.
    EXPECT_EQ(env.count(test::Call::kWrite), 0);
    EXPECT_EQ(env.count(test::Call::kRename), 0);
    EXPECT_EQ(env.count(test::Call::kRemove), 0);
    EXPECT_EQ(env.count(test::Call::kSync), 0);
    EXPECT_EQ(Listing(dir), before);
    if (content) {
      EXPECT_EQ(test::ReadFile(dir.File(kSettingsFileName)), content);
    }
  }
}

// A stop at any call of the write, followed by the loss of whatever had not
// reached the disk, leaves the old settings or the new ones, whole.
TEST(SettingsTest, AnInterruptedWriteLeavesTheOldFileOrTheNew) {
  // The two settings differ in the flag and in the map, so a mixture such as the new flag with the
  // old map equals neither and fails.
  Settings old_settings;
  old_settings.hunspell[u"RusEng"] = "ru_RU";
  Settings new_settings;
  new_settings.follow_input_language = false;
  new_settings.hunspell[u"RusEng"] = "none";
  new_settings.hunspell[u"GerEng"] = "de_DE";
  int crashes = 0, news = 0;
  for (test::Call kind : test::kAllCalls) {
    // k selects which call of that kind stops the write: the first, second or third.
    for (int k = 1; k <= 3; ++k) {
      ScratchDir dir;
      // The old file goes through the default Env, so its calls neither trigger the planned crash
      // nor count towards k.
      ASSERT_TRUE(WriteSettings(Env::Default(), dir.path(), old_settings).ok());
      test::FaultEnv env;
      env.set_tear(test::FaultEnv::Tear::kHalf);
      env.CrashAt(kind, k);
      bool crashed = false;
      try {
        WriteSettings(&env, dir.path(), new_settings);
      } catch (const test::SimulatedCrash&) {
        crashed = true;
      }
      // No crash means the write made fewer than k calls of this kind, so there is nothing to
      // check.
      if (!crashed) continue;
      ++crashes;
      // This must come before the read, which could otherwise see data that a real power loss
      // would have destroyed.
      env.DropUnsyncedData();
      const Settings after = ReadSettings(Env::Default(), dir.path());
      SCOPED_TRACE(std::string(test::CallName(kind)) + " " + std::to_string(k));
      EXPECT_TRUE(after == old_settings || after == new_settings);
      news += after == new_settings;
    }
  }
  // Without these minimums the test would pass even if every round were skipped or the new
  // settings never survived.
  EXPECT_GE(crashes, 4);  // the open, the write, the sync and the rename
  EXPECT_GE(news, 1);     // a stop after the rename keeps the new file
}

// Unlike a crash, a failed call returns to the writer, which must then report the error and clean
// up after itself.
TEST(SettingsTest, AFailedWriteKeepsTheOldFileAndLeavesNoPart) {
  for (test::Call kind :
       {test::Call::kOpen, test::Call::kWrite, test::Call::kSync, test::Call::kRename}) {
    SCOPED_TRACE(test::CallName(kind));
    ScratchDir dir;
    Settings old_settings;
    // The flag is set to false because the failing write stores the defaults, where it is true; a
    // replaced file would therefore differ in its bytes.
    old_settings.follow_input_language = false;
    ASSERT_TRUE(WriteSettings(Env::Default(), dir.path(), old_settings).ok());
    const std::string before = test::ReadFile(dir.File(kSettingsFileName));
    test::FaultEnv env;
    env.FailCall(kind, 1);
    EXPECT_FALSE(WriteSettings(&env, dir.path(), Settings()).ok());
    EXPECT_EQ(test::ReadFile(dir.File(kSettingsFileName)), before);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{kSettingsFileName});
  }
}

}  // namespace
}  // namespace lexara
