// Importing a dictionary: a source of dictd, StarDict or tab-separated text
// (formats/source.h) read into a new word base.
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
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/prompts.h"
#include "base/status.h"
#include "config/config_file.h"
#include "formats/source.h"
#include "wordbase/keys.h"

namespace lexara {

enum class CaseMode {
  kAuto,   // the 26 Latin pairs, then the pairs of the other cased letters of the headwords
  kLatin,  // the 26 Latin pairs only
};
// "auto", "latin".
bool ParseCaseMode(std::string_view name, CaseMode* mode);

// The longest case strings an import makes: what the UpCase/LoCase dialog's
// edits hold.
inline constexpr size_t kMaxCaseStringLength = 32767;

// The case strings of a new record for these articles. kAuto appends a pair
// (capital, small letter) for the capital of every small letter of the
// headwords (u_toupper) and for every capital of the headwords (u_isupper),
// the small letter being the capital's u_tolower; each pair once, in code
// unit order of the small letters, up to kMaxCaseStringLength units. A pair
// is left out when its capital is among the Latin pairs, when the two are
// the same, or when either is not one code unit (the case strings map code
// units). So "übung" gives the pair Ü ü, and "Übung", "ÜBUNG" fold to it.
// The letters of `alphabet` (Source::alphabet()) count as letters of the
// headwords.
void ChooseCaseStrings(const std::vector<SourceArticle>& articles, CaseMode mode,
                       std::u16string* upcase, std::u16string* locase,
                       std::u16string_view alphabet = {});

// The longest information text an import gives its record: what the
// Information dialog's edit holds, so that confirming the dialog keeps it.
inline constexpr size_t kMaxInfoLength = 32767;
// info cut to kMaxInfoLength units, an ellipsis closing what was cut (never
// half a surrogate pair).
std::u16string ShortenInfo(std::u16string_view info);

// Which articles make which entry, in the order the entries are written.
struct EntryPlan {
  struct Item {
    std::u16string key;
    size_t article;  // index into the source's articles
  };
  // Keys ascending by code unit; the articles of one key in source order.
  // Articles whose key is empty are not among them.
  std::vector<Item> items;
  uint64_t entries = 0;  // distinct keys
  uint64_t merges = 0;   // articles that went into an entry made before them
  uint64_t skipped = 0;  // articles whose headword has no letter
};
EntryPlan PlanEntries(const std::vector<SourceArticle>& articles, const KeyFolding& folding);

struct ImportCounts {
  uint64_t articles = 0;  // source articles read (dictd's 00database entries not among them)
  uint64_t entries = 0;   // entries written
  uint64_t merges = 0;
  uint64_t skipped = 0;  // articles without a letter in their headword
  std::string language;  // what the source declares (Source::language())
};

// What an import may write. Each entry is at most kMaxEntryLineBytes as
// stored (64 MiB), and the entry file at most `growth` times the bytes of
// the source's text (uncompressed) plus kImportOutputMargin: articles that
// several headwords share are written under each, so the output is no
// multiple of the input by itself. A source that would pass either stops
// the import.
inline constexpr uint64_t kDefaultImportGrowth = 16;
inline constexpr uint64_t kImportOutputMargin = uint64_t{16} << 20;
struct ImportLimits {
  uint64_t growth = kDefaultImportGrowth;
};

// Creates the dictionary `name` from a source: a record as CreateDictionary
// makes it (with the chosen case strings, and the source's info() as its
// information text, shortened by ShortenInfo) appended to *cfg and made
// current when the current record has no entry file (a new folder's
// defaults), its entry file written as a save writes it and its offset index
// beside it. Both are written under scratch names (NAME.DIC.import,
// NAME.DAT.import), made durable, then "Lexara.cfg" is written and the two
// are renamed into place: a process killed at any point leaves nothing
// under the dictionary's name without its record, and the next writer
// (ClearKilledWrites, run here first too) puts the files of a written
// record in place or removes the scratch files of one that was not. A name
// that is invalid, that is a record, or whose NAME.DIC or NAME.DAT exists,
// is refused before the source is read. On any failure *cfg is unchanged
// and no record, no NAME.DIC and no NAME.DAT of the import is left in the
// folder.
//
// The source's index is read first and held (headwords, keys and where the
// texts are); the entries are then written in key order, each article read
// from the source as its entry is written. So the memory taken is the index,
// one entry and the blocks of the files, whatever the size of the texts.
//
// Not ok: InvalidArgument when the name was refused (the message has been
// shown through prompts); else the source is damaged or missing, or a write
// failed, and the message says which file and why.
Status ImportDictionary(Env* env, const std::string& folder, AppConfig* cfg, SourceFormat format,
                        const std::string& source, std::u16string_view name, CaseMode cases,
                        ProgressSink* progress, Prompts* prompts, ImportCounts* counts,
                        const ImportLimits& limits = {});

// Opens the source of ImportFromSource once the new name has been accepted.
using SourceOpener = std::function<Status(std::unique_ptr<Source>* source)>;

// ImportDictionary from a source that the caller opens: open_source runs
// after the name checks, and source_path names the source in the messages.
Status ImportFromSource(Env* env, const std::string& folder, AppConfig* cfg,
                        const SourceOpener& open_source, const std::string& source_path,
                        std::u16string_view name, CaseMode cases, ProgressSink* progress,
                        Prompts* prompts, ImportCounts* counts, const ImportLimits& limits = {});

// The headword as the bold lead of an imported entry shows it: control
// characters as spaces, trimmed.
std::u16string DisplayHeadword(std::u16string_view headword);

}  // namespace lexara
