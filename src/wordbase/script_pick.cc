/*
 * Decides from the letters of a typed text which dictionary should be current. An open word base
 * is sampled for the scripts of its headwords, and the ranked result goes with the case strings
 * into a ScriptProfile. The pick then works on profiles alone and reads no file. Characters that
 * are not letters take no part in either half.
 */
#include "wordbase/script_pick.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <map>

#include "base/text.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

int ScriptOf(char32_t c) {
  UErrorCode err = U_ZERO_ERROR;
  const UScriptCode s = uscript_getScript(static_cast<UChar32>(c), &err);
  return U_FAILURE(err) ? USCRIPT_INVALID_CODE : s;
}

// Neutral codes tell no dictionary from another, so they neither count in a sample nor mark a
// dictionary as non-Latin.
bool IsNeutral(int script) {
  return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN ||
         script == USCRIPT_INVALID_CODE;
}

// The letters of a text as code points.
std::vector<char32_t> Letters(std::u16string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, text.size(), c);
    if (u_isalpha(c)) out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

bool InStrings(const ScriptProfile& d, char32_t c) {
  for (const std::u16string* s : {&d.upcase, &d.locase})
    for (char32_t x : Letters(*s))
      if (x == c) return true;
  return false;
}

// Written in a script other than Latin, by its case strings or headwords.
bool OfAnotherScript(const ScriptProfile& d) {
  for (int s : d.headword_scripts)
    if (!IsNeutral(s) && s != USCRIPT_LATIN) return true;
  for (const std::u16string* str : {&d.upcase, &d.locase})
    for (char32_t c : Letters(*str)) {
      const int s = ScriptOf(c);
      if (!IsNeutral(s) && s != USCRIPT_LATIN) return true;
    }
  return false;
}

}  // namespace

ScriptProfile ProfileOf(const CDictInfo& dict, std::vector<int> headword_scripts) {
  return {dict.m_strUpCase, dict.m_strLoCase, std::move(headword_scripts)};
}

std::vector<int> SampleHeadwordScripts(CWordString& ws, int samples) {
  const uint64_t n = ws.GetWordCount();
  std::map<int, int> counts;
  if (n > 0 && samples > 0) {
    const uint64_t take = std::min<uint64_t>(n, static_cast<uint64_t>(samples));
    std::vector<std::u16string> one;
    for (uint64_t k = 0; k < take; ++k) {
      const uint64_t i = take == 1 ? 0 : k * (n - 1) / (take - 1);
      ws.ReadHeadwords(&one, i, i + 1);
      if (one.empty()) continue;
      for (char32_t c : Letters(one[0])) {
        const int s = ScriptOf(c);
        if (!IsNeutral(s)) ++counts[s];
      }
    }
  }
  std::vector<std::pair<int, int>> ranked(counts.begin(), counts.end());
  // Equal counts keep the map's order, the lower script code first.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<int> scripts;
  for (const auto& [script, count] : ranked) scripts.push_back(script);
  return scripts;
}

bool OwnsLetter(const ScriptProfile& dict, char32_t letter) {
  const int script = ScriptOf(letter);
  // Must come before the case strings: a Cyrillic dictionary that lists A to Z there would
  // otherwise own those letters, and typed Latin would never leave it.
  if (script == USCRIPT_LATIN && OfAnotherScript(dict)) return false;
  if (InStrings(dict, letter)) return true;
  return std::find(dict.headword_scripts.begin(), dict.headword_scripts.end(), script) !=
         dict.headword_scripts.end();
}

int PickDictionaryByScript(std::u16string_view typed, const std::vector<ScriptProfile>& dicts,
                           int current, int came_from) {
  const std::vector<char32_t> letters = Letters(typed);
  if (letters.empty() || current < 0 || static_cast<size_t>(current) >= dicts.size()) return -1;
  const ScriptProfile& here = dicts[static_cast<size_t>(current)];
  // One own letter is enough to stay, so a Cyrillic word with a stray Latin letter does not leave
  // a Latin dictionary.
  for (char32_t c : letters)
    if (OwnsLetter(here, c)) return -1;
  std::vector<int> holders;
  for (size_t k = 0; k < dicts.size(); ++k) {
    if (static_cast<int>(k) == current) continue;
    bool all = true;
    for (char32_t c : letters) all = all && OwnsLetter(dicts[k], c);
    if (all) holders.push_back(static_cast<int>(k));
  }
  if (holders.size() == 1) return holders[0];
  // With holders 1 and 3, came_from 3 gives 3, while 2 or -1 gives -1.
  if (came_from >= 0 && std::find(holders.begin(), holders.end(), came_from) != holders.end())
    return came_from;
  return -1;
}

}  // namespace lexara
