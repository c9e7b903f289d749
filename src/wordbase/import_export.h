// Dictionaries in and out: reading the formats of dictd, StarDict and
// tab-separated text into a new word base, and writing a word base out as
// StarDict or tab-separated text.
//
// An imported entry is stored under the key of its source headword
// (KeepLetters, then MapCase through the new record's case strings). Its
// text starts with the headword as the source spells it, in bold, then a
// space and the article:
//
//     cat@<b>Cat</b> кошка<br>кот
//
// Plain-text articles are escaped (& < > ") and their line breaks become
// <br>; HTML articles are taken as they are, with their line breaks turned
// into spaces (an entry holds no line feed). Source articles whose headwords
// fold to the same key are merged into one entry, in source order, joined
// with <hr>, each with its own bold headword.
//
// An export writes each entry under the headword of its bold lead when that
// lead folds back to the entry's key (and the article is what follows it),
// else under the key with the whole entry text as the article; importing
// the export therefore gives the same entries back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "wordbase/env.h"
#include "wordbase/progress.h"
#include "wordbase/prompts.h"

namespace lexara {

class CWordString;

enum class SourceFormat { kDictd, kStarDict, kTab };
// "dictd", "stardict", "tab".
bool ParseSourceFormat(std::string_view name, SourceFormat* format);

enum class CaseMode {
  kAuto,   // the 26 Latin pairs, then every other capital of the headwords
  kLatin,  // the 26 Latin pairs only
};
// "auto", "latin".
bool ParseCaseMode(std::string_view name, CaseMode* mode);

inline constexpr uint64_t kUniqueBody = ~uint64_t{0};

// One article of a source, in entry markup.
struct SourceArticle {
  std::u16string headword;  // as the source spells it
  std::u16string html;      // the article, escaped when it was plain text
  // Articles that share their text (dictd index lines that point at the same
  // bytes, a StarDict synonym and its word) carry the same number; an entry
  // takes a shared text once. kUniqueBody: shares with nothing.
  uint64_t body = kUniqueBody;
};

// Where a source is damaged. position is a byte offset into file, or
// kUniqueBody when the fault has no place (a missing file).
struct SourceError {
  std::string file;
  uint64_t position = kUniqueBody;
  std::string what;
  // "FILE: byte N: what" (or "FILE: what").
  std::string Message() const;
};

// Reads every article of a source, in source order. path is the dictd
// ".index" file (its ".dict.dz" or ".dict" beside it), the StarDict ".ifo"
// file (".idx" or ".idx.gz", ".dict" or ".dict.dz", and ".syn" when
// present), or the tab file. False, with *error set, when a file is missing,
// damaged or cut short.
bool ReadSource(Env* env, SourceFormat format, const std::string& path,
                std::vector<SourceArticle>* articles, SourceError* error,
                ProgressSink* progress = NullProgress());

// The case strings of a new record for these articles. kAuto appends, in
// code unit order, every capital (u_isupper) of the headwords that is not a
// Latin capital and whose small letter (u_tolower) differs from it.
void ChooseCaseStrings(const std::vector<SourceArticle>& articles, CaseMode mode,
                       std::u16string* upcase, std::u16string* locase);

// Entry markup of plain text: escaped, trimmed, line breaks (CR LF, LF, CR)
// as <br>.
std::u16string PlainTextToHtml(std::u16string_view text);
// An HTML article as one line: line breaks as spaces, trimmed.
std::u16string HtmlToLine(std::u16string_view html);
// & < > " as character references.
std::u16string EscapeText(std::u16string_view text);

struct BuiltEntries {
  // key, entry text; keys strictly ascending by code unit.
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  uint64_t merges = 0;   // articles that went into an entry made before them
  uint64_t skipped = 0;  // articles whose headword has no letter
};
// The entries of a word base made from the articles, folded with the case
// strings of ws's current record.
BuiltEntries BuildEntries(const std::vector<SourceArticle>& articles, const CWordString& ws);

struct ImportCounts {
  uint64_t articles = 0;  // source articles read (dictd's 00database entries not among them)
  uint64_t entries = 0;   // entries written
  uint64_t merges = 0;
  uint64_t skipped = 0;   // articles without a letter in their headword
};

enum class ImportResult {
  kDone,
  kRefused,  // the name is not valid or is taken; the message has been shown
  kFailed,   // a damaged source or a failed write; *error says why
};

// Creates the dictionary `name` from a source: a record as CreateDictionary
// makes it (with the chosen case strings) appended to *cfg, its entry file
// written as a save writes it (through TEMP.DIC renamed into place) and its
// offset index built, then "Lexara.cfg" written. A name that is invalid,
// that is a record, or whose NAME.DIC or NAME.DAT exists, is refused before
// the source is read. On any failure *cfg is unchanged and no record, no
// NAME.DIC and no NAME.DAT of the import is left in the folder.
ImportResult ImportDictionary(Env* env, const std::string& folder, AppConfig* cfg,
                              SourceFormat format, const std::string& source,
                              std::u16string_view name, CaseMode cases, ProgressSink* progress,
                              Prompts* prompts, ImportCounts* counts, std::string* error);

enum class ExportFormat { kStarDict, kTab };
bool ParseExportFormat(std::string_view name, ExportFormat* format);

struct ExportCounts {
  uint64_t entries = 0;  // entries written
  uint64_t skipped = 0;  // entries with an empty headword
};

// The headword and the article that an export writes for an entry of ws
// (see the top of this file).
void SplitEntry(const CWordString& ws, std::u16string_view key, std::u16string_view text,
                std::u16string* headword, std::u16string* article);

// Writes the open word base ws. kStarDict: target is a folder that exists;
// NAME.ifo (version 2.4.2, sametypesequence=h), NAME.idx and NAME.dict are
// written there, NAME being the current record's name. kTab: target is the
// file, one "headword TAB article" line per entry, UTF-8, LF. Each file is
// written under a ".part" name and renamed into place. False with *error
// set when something cannot be read or written.
bool ExportDictionary(CWordString& ws, ExportFormat format, const std::string& target,
                      ExportCounts* counts, std::string* error,
                      ProgressSink* progress = NullProgress());

}  // namespace lexara
