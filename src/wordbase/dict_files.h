// Creating, cleaning and deleting dictionaries: their records in the
// configuration state and their files in the data folder.
#pragma once

#include <string>

#include "config/config_file.h"
#include "base/env.h"
#include "base/prompts.h"

namespace lexara {

// The two sentinel lines of a new entry file (a cleaned one ends them in bare
// line feeds instead).
inline constexpr char16_t kSentinelLines[] = u"a@a\r\nz@z\r\n";

// A name that is empty after trimming, holds ".", " ", ",", ";", a path
// separator or a control character, or names one of the working files
// ("TEMP", "TEMP1", in any case), is refused.
bool IsValidDictionaryName(const std::u16string& trimmed);

// Trims the typed name, checks it ("Incorrect name!"), refuses a name that is
// a record or whose entry file exists ("Dictionary already exists!"), appends
// the record (m_nCurDict unchanged) and writes the 20-byte entry file. False
// when nothing was created or the file could not be written (the record then
// stays, as the dialog expects).
bool CreateDictionary(Env* env, const std::string& folder, AppConfig* cfg,
                      std::u16string_view typed_name, Prompts* prompts);

// Rewrites the entry file of record m_nCurDict as the 16-byte "a@a\nz@z\n"
// (where it lives, when it is a symbolic link) and removes its offset index
// file. False when the name is not a valid one, the entry file cannot be
// created or the offset index cannot be removed.
// *why, when given, is the failure (its message names the file).
bool CleanDictionaryFiles(Env* env, const std::string& folder, const AppConfig& cfg,
                          Status* why = nullptr);

// Removes the files of record m_nCurDict (the offset index only when the
// entry file went; a symbolic link, not what it leads to), removes the record
// and keeps m_nCurDict on a record. Does nothing (false) when only one record
// is left or the record's name is not a valid one.
bool DeleteDictionary(Env* env, const std::string& folder, AppConfig* cfg);

}  // namespace lexara
