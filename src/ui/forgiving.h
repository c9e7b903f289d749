// What the window adds to a lookup beside its result, or in place of the
// nothing that a miss shows:
//   - the rule pane of the status bar: which word-form rule (or Hunspell
//     dictionary) reduced the typed word to the base form shown;
//   - on a miss, the entry pane says so, then "Found in: ..." with the
//     other dictionaries that have the word, "Did you mean: ..." with the
//     nearest headwords of the current one, and an offer to add the word,
//     all as the window's own links;
//   - Follow Input Language: a word typed in the script of another
//     dictionary makes that one current;
//   - the Hunspell stems of the current dictionary's language.
//
// The lookup flow itself runs first and unchanged; BeforeLookup may switch
// the dictionary, AfterLookup adds what it found nothing for. The work that
// only a miss needs is done only on a miss. The suggestion index of the
// current dictionary is built off the user-interface thread when a miss
// found it missing or out of date (once per open or save) and the user has
// then stopped typing for kIndexIdleMs: a build reads the whole entry file
// and is not to compete with a burst of lookups. Until it is there, the
// suggestions come from the bounded search.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/env.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "wordbase/other_dicts.h"
#include "wordbase/stems.h"
#include "wordbase/word_string.h"

class QLabel;
class QStatusBar;

namespace lexara {

class CInput;

// The window's texts of the entry pane's lines.
inline constexpr char kFoundInText[] = "Found in:";
inline constexpr char kDidYouMeanText[] = "Did you mean:";
// A miss ("%1" the word as typed, "%2" the current dictionary), and the link
// that offers to add the word.
inline constexpr char kNoEntryText[] = "No entry for \u201c%1\u201d in %2.";
inline constexpr char kAddWordText[] = "Add \u201c%1\u201d to %2\u2026";

inline constexpr int kIndexIdleMs = 3000;

class CForgiving : public QObject {
  Q_OBJECT

 public:
  // What the window lends.
  struct Host {
    // Makes record k current and opens it, as Select Dictionary's change
    // does; false when it could not be opened.
    std::function<bool(int k)> make_current;
    // Writes an entry text into the entry pane.
    std::function<void(const std::u16string& markup)> show_entry;
    // Opens the word editor in add mode with this headword filled in.
    std::function<void(const std::u16string& headword)> add_word;
  };

  // folder: the data folder with a trailing '/'. config and ws are
  // borrowed and outlive this object.
  CForgiving(Env* env, std::string folder, AppConfig* config, CWordString* ws, Host host,
             std::string stemmer_folder = kHunspellFolder, QObject* parent = nullptr);
  ~CForgiving() override;

  // The rule pane, added to the status bar right of its last pane.
  void AttachStatusBar(QStatusBar* bar);
  // The input pane's lookups go through BeforeLookup and AfterLookup.
  void AttachInput(CInput* input);

  // After every open of the current dictionary (another one, or the same
  // one afresh): the other dictionaries, the script sample, the index.
  void DictionaryOpened();
  // After a save: the next miss makes the suggestion index again.
  void DictionarySaved();
  // "Lexara.json" read again (the Select Dictionary dialog writes it).
  void ReloadSettings();

  // Follow Input Language: true when the typed text made another
  // dictionary current and was looked up there.
  bool BeforeLookup(const std::u16string& typed);
  // After the lookup flow ran on the typed text.
  void AfterLookup(const std::u16string& typed);

  // A headword link of an entry to a word that the current dictionary does
  // not have (a reversed dictionary links the headwords of its source). In
  // one other dictionary: that one becomes current, after the save question
  // as every switch asks it, and shows the word. In several: the miss page
  // of the word, whose "Found in" line offers them. In none: nothing.
  // False when nothing was done.
  bool FollowLink(const std::u16string& word);

  bool FollowInputLanguage() const { return settings_.follow_input_language; }
  // Sets the option and stores it in "Lexara.json".
  void SetFollowInputLanguage(bool on);

  QLabel* RulePane() const { return rule_pane_; }
  // The markup the last miss wrote into the entry pane (empty: none).
  const std::u16string& MissMarkup() const { return miss_markup_; }
  // Waits until a suggestion index build in progress has ended.
  void WaitForIndex();
  // The dictionary the last switch by script left (-1: none).
  int CameFrom() const { return came_from_; }

 private:
  struct Miss {
    std::u16string typed;
    std::vector<OtherHit> hits;
    std::vector<std::u16string> suggestions;  // as the entries write them
  };
  void OnLink(const QString& verb, const QString& argument);
  void ShowMiss(const std::u16string& typed, const std::u16string& key);
  void ShowRule(const std::u16string& text);
  void StartIndexBuild();
  // The main edit box's text replaced as if the user had typed it.
  void Retype(const std::u16string& text);
  void SwitchTo(int k, const std::u16string& typed);
  // Makes record k current and looks `word` up there as chosen; the script
  // of the word does not lead back.
  bool OpenThere(int k, const std::u16string& word);

  Env* env_;
  std::string folder_;
  AppConfig* config_;
  CWordString* ws_;
  Host host_;
  Settings settings_;
  StemmerPool pool_;
  OtherDicts others_;
  QPointer<QLabel> rule_pane_;
  QPointer<CInput> input_;
  QString link_key_;
  Miss miss_;
  std::u16string miss_markup_;
  // Follow Input Language: the current dictionary's headword scripts and
  // the profiles of all, taken once per open.
  std::vector<ScriptProfile> profiles_;
  bool profiles_ready_ = false;
  int came_from_ = -1;
  bool no_pick_ = false;  // the next lookup is not followed (a Found in link)
  bool busy_ = false;     // the window's own lookups run inside ours
  QTimer idle_build_;     // runs StartIndexBuild once the typing has paused
  std::thread builder_;
  std::atomic<bool> building_{false};
  // A build of this open found nothing to do or could not be made; a miss
  // does not try again until the next open or save.
  bool build_tried_ = false;
  unsigned serial_ = 0;  // of the miss whose links the entry pane shows
};

}  // namespace lexara
