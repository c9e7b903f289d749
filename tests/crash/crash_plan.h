// What the crash driver does to the dictionary, shared by the driver and the
// test that kills it: the fixture the test writes, the update text, the
// words the driver stores, edits and deletes, and the text of every entry.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lexara::crash {

inline constexpr char16_t kDictName[] = u"Big";
inline constexpr int kFixtureEntries = 2000;
inline constexpr int kUpdateNew = 3000;   // new headwords in the update
inline constexpr int kUpdateKnown = 100;  // update lines of fixture headwords
inline constexpr int kStoredAdds = 5;
inline constexpr int kEdits = 5;

// Steps the driver reports on its standard output once they are done, one
// a line; every add and edit is reported as "added I" or "edited I".
inline constexpr char kOpened[] = "opened";
inline constexpr char kUpdated[] = "updated";  // the update and its save
inline constexpr char kDeleted[] = "deleted";  // after the adds and edits
// Then an edit and an add, each undone.
inline constexpr char kUndoEdited[] = "edited for undo";
inline constexpr char kUndoneEdit[] = "edit undone";
inline constexpr char kUndoAdded[] = "added for undo";
inline constexpr char kUndoneAdd[] = "add undone";
inline constexpr char kSaved[] = "saved";

inline std::string AddedStep(int i) { return "added " + std::to_string(i); }
inline std::string EditedStep(int i) { return "edited " + std::to_string(i); }

// Headword number i: "w" and four letters, in the order of i.
inline std::u16string Word(int i) {
  std::u16string w = u"w____";
  for (int k = 4; k >= 1; --k, i /= 26) w[k] = static_cast<char16_t>(u'a' + i % 26);
  return w;
}

// Entry texts of varied length, with letters outside Latin.
inline std::u16string Text(const std::u16string& word, const char16_t* version) {
  std::u16string t =
      u"<b>" + word + u"</b> " + version + u" \u043f\u0435\u0440\u0435\u0432\u043e\u0434";
  for (char16_t c : word) t += (c % 3 == 0) ? u" sense" : u"";
  return t;
}

inline std::u16string FixtureWord(int i) { return Word(2 * i); }
inline std::u16string UpdateWord(int i) { return Word(2 * i + 1); }
// (Built by appending: GCC 12 at -O3 warns falsely of an overlapping copy
// in a literal + string.)
inline std::u16string Prefixed(char16_t first, const std::u16string& rest) {
  std::u16string word(1, first);
  word += rest;
  return word;
}
inline std::u16string AddedWord(int i) { return Prefixed(u'x', Word(i).substr(1)); }
// Fixture entries the driver edits and deletes, none of them in the update.
inline std::u16string EditedWord(int i) { return FixtureWord(7 + 397 * i); }
inline std::u16string DeletedWord() { return FixtureWord(1234); }
// A fixture entry edited and undone, and a new word added and undone.
inline std::u16string UndoneEditWord() { return FixtureWord(50); }
inline std::u16string UndoneAddWord() { return Prefixed(u'y', Word(0).substr(1)); }

inline std::u16string FixtureText(const std::u16string& w) { return Text(w, u"old"); }
inline std::u16string UpdateText(const std::u16string& w) { return Text(w, u"imported"); }
inline std::u16string EditedText(const std::u16string& w) { return Text(w, u"edited"); }
inline std::u16string UndoneText(const std::u16string& w) { return Text(w, u"undone"); }

inline std::vector<std::pair<std::u16string, std::u16string>> FixtureEntries() {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  for (int i = 0; i < kFixtureEntries; ++i)
    out.push_back({FixtureWord(i), FixtureText(FixtureWord(i))});
  return out;
}

// New headwords in a shuffled order, and lines of fixture headwords with
// other texts that the update must skip.
inline std::vector<std::u16string> UpdateLines() {
  std::vector<std::u16string> lines;
  for (int k = 0; k < kUpdateNew; ++k) {
    const int i = static_cast<int>((k * 1543LL) % kUpdateNew);  // 1543 is prime to 3000
    lines.push_back(UpdateWord(i) + u"@" + UpdateText(UpdateWord(i)));
    if (k % (kUpdateNew / kUpdateKnown) == 0) {
      const std::u16string w = FixtureWord((k * 7) % kFixtureEntries);
      lines.push_back(w + u"@" + UpdateText(w));
    }
  }
  return lines;
}

}  // namespace lexara::crash
