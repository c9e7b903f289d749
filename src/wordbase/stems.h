// Word forms of other languages: when a typed word is not found, and the
// English rules find no base form (or the dictionary is not English), the
// word is stemmed with a Hunspell dictionary and each stem, in Hunspell's
// order, is looked up as a base form.
//
// Which Hunspell dictionary a dictionary uses is a setting ("Lexara.json",
// config/settings.h); GuessHunspellDictionary proposes one for a new
// dictionary, and ListHunspellDictionaries names the installed ones.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wordbase/lookup.h"
#include "wordbase/word_string.h"

namespace lexara {

// Where Debian's hunspell-* packages put NAME.aff and NAME.dic.
inline constexpr char kHunspellFolder[] = "/usr/share/hunspell/";

// One loaded Hunspell dictionary.
class Stemmer {
 public:
  // folder ends with '/'. Null when folder + name + ".aff" or ".dic" is
  // missing, or its character set is neither UTF-8 nor ISO 8859-1.
  static std::unique_ptr<Stemmer> Load(const std::string& folder, const std::string& name);
  ~Stemmer();
  Stemmer(const Stemmer&) = delete;
  Stemmer& operator=(const Stemmer&) = delete;

  // The stems of a word in Hunspell's order, each once; empty when Hunspell
  // does not know the word. A word Hunspell rejects as written but knows
  // with its first letter capital (a German noun typed small) is stemmed
  // in that form.
  std::vector<std::u16string> Stems(std::u16string_view word) const;

  const std::string& name() const { return name_; }
  // An English dictionary ("en_US", "en_GB", ...): its words go through the
  // built-in English rules first, and Hunspell only when they find nothing.
  bool english() const { return name_.rfind("en", 0) == 0; }

 private:
  struct Impl;
  Stemmer(std::string name, std::unique_ptr<Impl> impl);
  std::vector<std::u16string> StemsAsWritten(std::u16string_view word) const;
  std::string name_;
  std::unique_ptr<Impl> impl_;
};

// The Hunspell dictionaries of one run, each loaded on its first use and
// kept (loading one takes tens of milliseconds; a stem, microseconds).
class StemmerPool {
 public:
  explicit StemmerPool(std::string folder = kHunspellFolder) : folder_(std::move(folder)) {}
  // The dictionary of that name; null for "", "none" and one that cannot be
  // loaded (which is not tried again).
  Stemmer* Get(const std::string& name);
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::map<std::string, std::unique_ptr<Stemmer>> loaded_;
};

// The Hunspell dictionaries installed in folder: the names that have both
// NAME.aff and NAME.dic, sorted. This is the list the Select Dictionary
// dialog offers (with "none" before it).
std::vector<std::string> ListHunspellDictionaries(const std::string& folder = kHunspellFolder);

// The Hunspell dictionary for a new dictionary, among the installed ones:
// by the language the source declares ("ru", "rus", "Russian", "de-DE",
// "fr_FR"; empty when it declares none) when that language is written in
// the script of the headwords, else by the headwords' script alone
// (scripts: ICU UScriptCode values, the most frequent first, as
// SampleHeadwordScripts gives them). "none" (kNoHunspell) when nothing fits.
std::string GuessHunspellDictionary(const std::vector<int>& scripts,
                                    std::string_view declared_language,
                                    const std::vector<std::string>& installed);

// GuessHunspellDictionary for an open word base: the scripts of a sample
// of its headwords, the installed dictionaries of folder. What an import
// stores in "Lexara.json" for the dictionary it made, when none is set.
std::string GuessHunspellForWordBase(CWordString& ws, std::string_view declared_language,
                                     const std::string& folder = kHunspellFolder);

// After an import made the dictionary `name` (a record of cfg): when
// "Lexara.json" in folder names no Hunspell dictionary for it, stores the
// guess of GuessHunspellForWordBase ("none" when nothing fits). The new
// dictionary is only read, in place. The Hunspell dictionary it has now;
// empty when it cannot be read or the settings cannot be written. A
// damaged "Lexara.json" is left as it is (the guess is returned, not
// stored) and *settings_damage, when given, says why.
std::string RememberHunspellGuess(Env* env, const std::string& folder, const AppConfig& cfg,
                                  std::u16string_view name, std::string_view declared_language = {},
                                  const std::string& hunspell_folder = kHunspellFolder,
                                  Status* settings_damage = nullptr);

// The entry of the first stem of text (trimmed, as typed) that the word
// base holds: each stem is case-mapped through the dictionary's case
// strings and searched exactly. Stems that equal the text's own key are
// skipped. *stem is the stem found.
bool FindStemForm(CWordString& ws, const Stemmer& stemmer, std::u16string_view text,
                  uint64_t* index, std::u16string* stem = nullptr);

// Called after LookupWord(ws, typed) gave *outcome: when it found nothing,
// or found a base form by the English rules while the stemmer is not
// English, the stems are tried, and a stem found makes *outcome a base-form
// match of that entry. An exact match, and an English base form for an
// English stemmer, stay as they are. The rule of a stem found is
// "Hunspell " + the Hunspell dictionary's name. True when *outcome changed.
bool TryStems(CWordString& ws, const Stemmer* stemmer, std::u16string_view typed,
              LookupOutcome* outcome);

// LookupWord, then TryStems.
LookupOutcome LookupWordWithStems(CWordString& ws, std::u16string_view typed,
                                  const Stemmer* stemmer);

}  // namespace lexara
