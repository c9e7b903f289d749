// Following the input language: a word typed in the script of another
// dictionary (Cyrillic into EngRus) is looked up there, and that dictionary
// becomes current; Latin typed into RusEng goes back.
//
// The decision is a pure function of the typed text and of what tells the
// dictionaries' scripts apart: their case strings and, for dictionaries
// whose case strings say little (imported ones keep the 26 Latin pairs),
// the scripts of a sample of their headwords.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/dict_info.h"

namespace lexara {

class CWordString;

struct ScriptProfile {
  std::u16string upcase, locase;  // the record's case strings
  // ICU UScriptCode values of a sample of the headwords, the most frequent
  // first (SampleHeadwordScripts); empty when no sample was taken.
  std::vector<int> headword_scripts;
};

ScriptProfile ProfileOf(const CDictInfo& dict, std::vector<int> headword_scripts = {});

// The scripts of up to `samples` headwords spread evenly over an open word
// base, the most frequent first; Common and Inherited (digits, marks) are
// left out. Reads `samples` lines, whatever the size of the word base.
std::vector<int> SampleHeadwordScripts(CWordString& ws, int samples = 32);

// Whether a letter belongs to a dictionary's own script: it is in its case
// strings or in the script of its headwords; a Latin letter belongs only to
// dictionaries that are not of another script (most case strings hold the
// 26 Latin pairs whatever their language).
bool OwnsLetter(const ScriptProfile& dict, char32_t letter);

// The dictionary to make current for a typed text, or -1 to stay: when no
// letter of the text is the current dictionary's own, and every letter is
// the own of exactly one other dictionary, that one. When several hold
// them, came_from (the dictionary the last switch left, -1 for none) is
// taken if it is among them; otherwise the choice is left to the user.
// A text without letters stays.
int PickDictionaryByScript(std::u16string_view typed, const std::vector<ScriptProfile>& dicts,
                           int current, int came_from = -1);

}  // namespace lexara
