/*
 * Finds entries for inflected words by asking Hunspell for stems and searching the word base for
 * them. LookupWordWithStems runs the ordinary lookup and hands its outcome to TryStems, which
 * decides whether stems may change it and leaves the search to FindStemForm. Each Stemmer owns one
 * Hunspell handle and converts text to and from its encoding, and StemmerPool keeps them by name.
 * The rest chooses a Hunspell dictionary for a word base from the declared language and the
 * headwords' script; RememberHunspellGuess stores that choice in the settings unless one is
 * already there.
 */
#include "wordbase/stems.h"

#include <hunspell.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "config/settings.h"
#include "wordbase/keys.h"
#include "wordbase/script_pick.h"

namespace lexara {

// ---------------------------------------------------------------------------
// Stemmer

struct Stemmer::Impl {
  // Owned here and freed by the destructor, so an Impl that Load gives up on because of its
  // encoding still releases its dictionary.
  Hunhandle* handle = nullptr;
  // The dictionary's characters are ISO 8859-1 bytes rather than UTF-8.
  bool latin1 = false;

  ~Impl() {
    if (handle) Hunspell_destroy(handle);
  }

  // On false, *out holds only the characters before the one that did not fit and must not be used.
  bool ToDictionary(std::u16string_view word, std::string* out) const {
    if (!latin1) {
      *out = Utf16ToUtf8(word);
      return true;
    }
    out->clear();
    for (char16_t c : word) {
      if (c > 0xFF) return false;  // a word Hunspell cannot hold
      // Up to 0xFF a Latin-1 byte equals the code unit: 0xE9 becomes the byte E9, while a Cyrillic
      // 0x0436 has already ended the conversion above.
      out->push_back(static_cast<char>(c));
    }
    return true;
  }

  std::u16string FromDictionary(const char* text) const {
    if (!latin1) return Utf8ToUtf16(text);
    std::u16string out;
    // Without the cast to unsigned char, the byte E9 would widen to 0xFFE9 where char is signed.
    for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    return out;
  }
};

Stemmer::Stemmer(std::string name, std::unique_ptr<Impl> impl)
    : name_(std::move(name)), impl_(std::move(impl)) {}

// Defined here because unique_ptr can delete an Impl only where the type is complete, and the
// header merely declares it.
Stemmer::~Stemmer() = default;

std::unique_ptr<Stemmer> Stemmer::Load(const std::string& folder, const std::string& name) {
  const std::string aff = folder + name + ".aff";
  const std::string dic = folder + name + ".dic";
  std::error_code ec;
  // The name becomes part of a path, so one that is empty, starts with a dot or holds a '/' is
  // refused before the disk is asked about it.
  if (name.empty() || name == kNoHunspell || name[0] == '.' ||
      name.find('/') != std::string::npos || !std::filesystem::is_regular_file(aff, ec) ||
      !std::filesystem::is_regular_file(dic, ec))
    return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->handle = Hunspell_create(aff.c_str(), dic.c_str());
  if (!impl->handle) return nullptr;
  // UTF-8 (what every dictionary of Debian's hunspell packages uses) and
  // ISO 8859-1 are converted here; the other 8-bit sets would need ICU's
  // converter data, which the statically linked lookup leaves out.
  std::string folded;
  // Spellings of an encoding differ, so case, '-' and '_' are dropped before comparing: "UTF-8"
  // becomes "utf8", and both "ISO8859-1" and "ISO-8859-1" become "iso88591".
  for (const char* c = Hunspell_get_dic_encoding(impl->handle); c && *c; ++c)
    if (*c != '-' && *c != '_') folded.push_back(static_cast<char>(std::tolower(*c)));
  if (folded == "iso88591")
    impl->latin1 = true;
  else if (folded != "utf8")
    return nullptr;
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<Stemmer>(new Stemmer(name, std::move(impl)));
}

std::vector<std::u16string> Stemmer::StemsAsWritten(std::u16string_view word) const {
  std::vector<std::u16string> stems;
  std::string encoded;
  // A word the dictionary's encoding cannot express gives no stems, just like an unknown one.
  if (word.empty() || !impl_->ToDictionary(word, &encoded)) return stems;
  char** list = nullptr;
  const int n = Hunspell_stem(impl_->handle, &list, encoded.c_str());
  for (int k = 0; k < n; ++k) {
    std::u16string stem = impl_->FromDictionary(list[k]);
    // Repeated stems are dropped at their later places, which keeps Hunspell's order for the
    // lookup.
    if (!stem.empty() && std::find(stems.begin(), stems.end(), stem) == stems.end())
      stems.push_back(std::move(stem));
  }
  // Hunspell allocated the list and frees it through the same handle; the stems were copied out
  // above, so none points into it.
  if (list) Hunspell_free_list(impl_->handle, &list, n);
  return stems;
}

std::vector<std::u16string> Stemmer::Stems(std::u16string_view word) const {
  std::vector<std::u16string> stems = StemsAsWritten(word);
  if (!stems.empty() || word.empty()) return stems;
  // Nouns of German are written with a capital, and Hunspell holds them so.
  UChar32 first = 0;
  size_t at = 0;
  // Takes a whole code point and moves `at` behind it, so a letter held as a surrogate pair is
  // replaced as one and the rest of the word is copied from the right place.
  U16_NEXT(word.data(), at, word.size(), first);
  const UChar32 upper = u_toupper(first);
  // A letter that is already a capital, or has none, would only repeat the call above; u"haus"
  // goes on as u"Haus".
  if (upper == first) return stems;
  std::u16string capital;
  if (U_IS_BMP(upper)) {
    capital.push_back(static_cast<char16_t>(upper));
  } else {
    capital.push_back(static_cast<char16_t>(U16_LEAD(upper)));
    capital.push_back(static_cast<char16_t>(U16_TRAIL(upper)));
  }
  capital.append(word.substr(at));
  return StemsAsWritten(capital);
}

// ---------------------------------------------------------------------------
// The installed dictionaries

Stemmer* StemmerPool::Get(const std::string& name) {
  if (name.empty() || name == kNoHunspell) return nullptr;
  auto it = loaded_.find(name);
  // A failed load is stored as a null pointer, which find() meets the next time. The pool keeps
  // ownership, so the pointer returned must not outlive it.
  if (it == loaded_.end()) it = loaded_.emplace(name, Stemmer::Load(folder_, name)).first;
  return it->second.get();
}

std::vector<std::string> ListHunspellDictionaries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads report failure without throwing: a folder that cannot be opened gives
  // an empty list, and an error on the way ends the walk with the names found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (p.extension() != ".aff") continue;
    const std::string stem = p.stem().string();
    std::error_code ec2;
    // These are the name and file checks of Load; the encoding is not examined here, so Load can
    // still return null for a listed name.
    if (stem.empty() || stem[0] == '.' || stem == kNoHunspell ||
        !std::filesystem::is_regular_file(p, ec2) ||
        !std::filesystem::is_regular_file(folder + stem + ".dic", ec2))
      continue;
    names.push_back(stem);
  }
  // A directory is walked in no particular order; sorting also makes the choice in InstalledFor
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

struct Language {
  const char* code;  // the two-letter code of Hunspell's names
  const char* region;
  UScriptCode script;
  // Other names a source may declare it by.
  std::vector<std::string_view> aliases;
};

// The order of the rows matters: LanguageOfScript takes the first one of a script, so Latin alone
// suggests English and Cyrillic alone Russian. The table is built once and not changed, so
// pointers to its rows stay valid.
const std::vector<Language>& Languages() {
  static const std::vector<Language> languages = {
      {"en", "US", USCRIPT_LATIN, {"eng", "english"}},
      {"ru", "RU", USCRIPT_CYRILLIC, {"rus", "russian"}},
      {"de", "DE", USCRIPT_LATIN, {"deu", "ger", "german", "deutsch"}},
      {"fr", "FR", USCRIPT_LATIN, {"fra", "fre", "french", "francais"}},
      {"hy", "AM", USCRIPT_ARMENIAN, {"hye", "arm", "armenian"}},
      {"es", "ES", USCRIPT_LATIN, {"spa", "spanish"}},
      {"it", "IT", USCRIPT_LATIN, {"ita", "italian"}},
      {"pt", "PT", USCRIPT_LATIN, {"por", "portuguese"}},
      {"nl", "NL", USCRIPT_LATIN, {"nld", "dut", "dutch"}},
      {"pl", "PL", USCRIPT_LATIN, {"pol", "polish"}},
      {"uk", "UA", USCRIPT_CYRILLIC, {"ukr", "ukrainian"}},
      {"bg", "BG", USCRIPT_CYRILLIC, {"bul", "bulgarian"}},
      {"el", "GR", USCRIPT_GREEK, {"ell", "gre", "greek"}},
      {"ka", "GE", USCRIPT_GEORGIAN, {"kat", "geo", "georgian"}},
      {"he", "IL", USCRIPT_HEBREW, {"heb", "hebrew"}},
      {"ar", "SA", USCRIPT_ARABIC, {"ara", "arabic"}},
  };
  return languages;
}

const Language* FindLanguage(std::string_view declared) {
  std::string name;
  for (char c : declared) {
    // Only the part before the first separator counts: "de-DE" is looked up as "de" and "fr_FR" as
    // "fr". Text that starts with a separator leaves an empty name and finds nothing.
    if (c == '-' || c == '_' || c == ' ' || c == ',') break;
    name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (name.empty()) return nullptr;
  for (const Language& l : Languages()) {
    if (name == l.code) return &l;
    for (std::string_view a : l.aliases)
      if (name == a) return &l;
  }
  return nullptr;
}

// The language a script alone suggests: the first of the table written in it.
const Language* LanguageOfScript(int script) {
  for (const Language& l : Languages())
    if (l.script == script) return &l;
  // USCRIPT_INVALID_CODE is in no row, so headwords without a sampled script end here.
  return nullptr;
}

// Tries the table's region, then the bare code, then the first installed name of another region:
// for Portuguese "pt_PT", "pt", then for instance "pt_BR". The underscore in the last search keeps
// the code from matching the start of a longer one.
std::string InstalledFor(const Language& l, const std::vector<std::string>& installed) {
  const std::string code = l.code;
  const std::string main = code + "_" + l.region;
  for (const std::string& want : {main, code})
    if (std::find(installed.begin(), installed.end(), want) != installed.end()) return want;
  for (const std::string& name : installed)
    if (name.rfind(code + "_", 0) == 0) return name;
  return kNoHunspell;
}

}  // namespace

std::string GuessHunspellDictionary(const std::vector<int>& scripts,
                                    std::string_view declared_language,
                                    const std::vector<std::string>& installed) {
  // Only the most frequent script is weighed. Once a declared language fits it, the answer is
  // final: "de" over Latin headwords with just "en_US" installed gives kNoHunspell, not the
  // English dictionary.
  const int script = scripts.empty() ? USCRIPT_INVALID_CODE : scripts.front();
  const Language* declared = FindLanguage(declared_language);
  // A declared language whose script the headwords are not in is the
  // language of the translations, not of the headwords.
  if (declared && (script == USCRIPT_INVALID_CODE || declared->script == script))
    return InstalledFor(*declared, installed);
  // Reached with "en" declared over Cyrillic headwords, for example: the English row is Latin, so
  // the script decides and Russian is looked for.
  if (const Language* by_script = LanguageOfScript(script))
    return InstalledFor(*by_script, installed);
  return kNoHunspell;
}

std::string GuessHunspellForWordBase(CWordString& ws, std::string_view declared_language,
                                     const std::string& folder) {
  return GuessHunspellDictionary(SampleHeadwordScripts(ws), declared_language,
                                 ListHunspellDictionaries(folder));
}

std::string RememberHunspellGuess(Env* env, const std::string& folder, const AppConfig& cfg,
                                  std::u16string_view name, std::string_view declared_language,
                                  const std::string& hunspell_folder, Status* settings_damage) {
  Status damage;
  Settings settings = ReadSettings(env, folder, &damage);
  // A stored "none" counts as a choice too, so it is returned here and no new guess is made.
  if (auto it = settings.hunspell.find(std::u16string(name)); it != settings.hunspell.end())
    return it->second;
  if (settings_damage) *settings_damage = damage;
  // The word base is opened with a configuration that holds just the record of this name; a name
  // that cfg lacks ends with an empty result.
  AppConfig one;
  for (const CDictInfo& d : cfg.m_arrDicts)
    if (d.m_strName == name) one.m_arrDicts.push_back(d);
  if (one.m_arrDicts.empty()) return {};
  CWordString ws(env, folder, &one);
  ws.SetReadOnly(true);
  if (!ws.OpenForReading()) return {};
  const std::string guess = GuessHunspellForWordBase(ws, declared_language, hunspell_folder);
  // A damaged file stays as it is: the guess is made again next time.
  if (!damage.ok()) return guess;
  // The entry is added to the settings read above and the whole set is written back, so the other
  // settings are carried along.
  settings.hunspell[std::u16string(name)] = guess;
  if (!WriteSettings(env, folder, settings).ok()) return {};
  return guess;
}

// ---------------------------------------------------------------------------
// The lookup

bool FindStemForm(CWordString& ws, const Stemmer& stemmer, std::u16string_view text,
                  uint64_t* index, std::u16string* stem) {
  const std::u16string typed = Trim(text);
  // Words are compared by this key, after case mapping, so a stem that differs from the typed word
  // only in case is not taken for a new word. An empty key leaves nothing to search for.
  const std::u16string own_key = KeepLetters(ws.MapCase(typed));
  if (own_key.empty()) return false;
  // One reader serves the searches for all the stems.
  EntryReader reader(ws);
  for (const std::u16string& s : stemmer.Stems(typed)) {
    const std::u16string candidate = ws.MapCase(s);
    if (KeepLetters(candidate) == own_key || KeepLetters(candidate).empty()) continue;
    std::u16string entry;
    bool exact = false;
    const uint64_t found = ws.FindWordIn(reader, candidate, &entry, &exact);
    // An inexact result is passed over and the next stem is tried; *index and *stem are written
    // only on a hit.
    if (exact && found != kNoPosition) {
      *index = found;
      if (stem) *stem = s;
      return true;
    }
  }
  return false;
}

bool TryStems(CWordString& ws, const Stemmer* stemmer, std::u16string_view typed,
              LookupOutcome* outcome) {
  if (!stemmer) return false;
  // Two outcomes go on to the stems: a miss, and a base form when the stemmer is not English,
  // since the English rules may have cut an ending that means something else in that language.
  const bool missed = outcome->match == LookupOutcome::Match::kNone;
  const bool english_base = outcome->match == LookupOutcome::Match::kBase && !stemmer->english();
  if (!missed && !english_base) return false;
  uint64_t index = 0;
  if (!FindStemForm(ws, *stemmer, typed, &index)) return false;
  // The stem led to the entry already found, so the outcome keeps its rule and the caller is told
  // that nothing changed.
  if (outcome->match == LookupOutcome::Match::kBase && outcome->index == index) return false;
  outcome->match = LookupOutcome::Match::kBase;
  outcome->index = index;
  // For the dictionary "de_DE" the rule reads "Hunspell de_DE".
  outcome->rule = u"Hunspell " + Utf8ToUtf16(stemmer->name());
  return true;
}

LookupOutcome LookupWordWithStems(CWordString& ws, std::u16string_view typed,
                                  const Stemmer* stemmer) {
  LookupOutcome out = LookupWord(ws, typed);
  // The return value is not needed, as any change is already in `out`; with a null stemmer the
  // plain lookup stands.
  TryStems(ws, stemmer, typed, &out);
  return out;
}

}  // namespace lexara
