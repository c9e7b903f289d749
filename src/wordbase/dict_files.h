// Creating, cleaning and deleting dictionaries: their records in the
// configuration state and their files in the data folder.
#pragma once

#include <string>

#include "base/env.h"
#include "base/prompts.h"
#include "base/status.h"
#include "config/config_file.h"

namespace lexara {

// The two sentinel lines of a new entry file (a cleaned one ends them in bare
// line feeds instead).
inline constexpr char16_t kSentinelLines[] = u"a@a\r\nz@z\r\n";

// A name that is empty after trimming, holds ".", " ", ",", ";", a path
// separator or a control character, or names one of the working files
// ("TEMP", "TEMP1", in any case), is refused.
bool IsValidDictionaryName(const std::u16string& trimmed);

// The longest name a dictionary may have, in UTF-8 bytes: its files, the
// longest of which adds ".JOURNAL" and a suffix of up to eight bytes, must
// fit a file name of 255 bytes.
inline constexpr size_t kMaxDictionaryNameBytes = 239;

// Trims the typed name, checks it ("Incorrect name!", also for a name too
// long for its files), refuses a name that is a record or whose entry file
// exists ("Dictionary already exists!"), removes the suggestion index, edit
// log, missed words, favourites and journal an earlier dictionary of that name left
// behind, writes the 20-byte entry file and then appends the record
// (m_nCurDict unchanged). Not ok when nothing was created: InvalidArgument
// for a refused name, or the file's failure, the message shown through
// prompts either way; no record is added and no part of a file is left.
Status CreateDictionary(Env* env, const std::string& folder, AppConfig* cfg,
                        std::u16string_view typed_name, Prompts* prompts);

// The record CreateDictionary appends for name: no information text, the
// default case strings and a new dictionary's fonts.
CDictInfo NewDictionaryRecord(std::u16string_view name);

// Removes the suggestion index, edit log, missed words, favourites and
// journal that an earlier dictionary of this name left behind; true when one was removed.
bool RemoveLeftSideFiles(Env* env, const std::string& folder, std::u16string_view name);

// What cleaning a dictionary did: ok, or the failure (its message names the
// file) and the step it stopped at.
struct CleanResult {
  enum class Step {
    kNone,         // nothing failed
    kName,         // the record's name is not a valid one; nothing was touched
    kEntryFile,    // the entry file could not be rewritten; it is as it was
    kOffsetIndex,  // the entry file is cleaned, its offset index not removed
  };
  Status status;
  Step failed_step = Step::kNone;

  bool ok() const { return status.ok(); }
};

// Rewrites the entry file of record m_nCurDict as the 16-byte "a@a\nz@z\n"
// (where it lives, when it is a symbolic link) and removes its offset index
// file, its suggestion index and its edit log (the missed words, the
// favourites and the journal stay). Fails when the name is not a valid one, the entry file cannot
// be created or the offset index cannot be removed (NotFound when it is missing).
CleanResult CleanDictionaryFiles(Env* env, const std::string& folder, const AppConfig& cfg);

// Removes the files of record m_nCurDict (the offset index, the suggestion
// index, the edit log, the missed words and the favourites only when the
// entry file went; a
// symbolic link, not what it leads to), moves its journal aside as
// NAME.JOURNAL.deleted (replacing an older one) with them, removes the record
// and keeps m_nCurDict on a record. Does nothing (InvalidArgument) when only
// one record is left or the record's name is not a valid one.
Status DeleteDictionary(Env* env, const std::string& folder, AppConfig* cfg);

}  // namespace lexara
