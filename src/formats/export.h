// Exporting a dictionary: the open word base written out as StarDict or
// tab-separated text (the writers are in stardict.cc and tab.cc).
//
// An export writes each entry under the headword of its bold lead when that
// lead folds back to the entry's key (and the article is what follows it),
// else under the key with the whole entry text as the article; importing
// the export therefore gives the same entries back. The StarDict export
// also lets every other headword of the entry find it: the bold leads of
// the articles an import merged into the entry ("<hr><b>cat</b> ...") are
// synonyms of its word, and so are the words of entries whose article is
// the same as an earlier one (which is written once).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/status.h"

namespace lexara {

class CWordString;

enum class ExportFormat { kStarDict, kTab };
bool ParseExportFormat(std::string_view name, ExportFormat* format);

struct ExportCounts {
  uint64_t entries = 0;   // entries written
  uint64_t skipped = 0;   // entries with an empty headword
  uint64_t synonyms = 0;  // StarDict: the .syn's words
};

// The headword and the article that an export writes for an entry of ws
// (see the top of this file). With `merged`, also the headwords of the bold
// leads that follow an "<hr>" in the entry, as an import writes them ("<b>",
// the escaped headword, "</b>", then a blank, "<hr>" or the end) and that
// fold to the key, in their order, each once and none the same as
// *headword.
void SplitEntry(const CWordString& ws, std::u16string_view key, std::u16string_view text,
                std::u16string* headword, std::u16string* article,
                std::vector<std::u16string>* merged = nullptr);

// Writes the open word base ws. kStarDict: target is a folder that exists;
// NAME.ifo (version 2.4.2, sametypesequence=h), NAME.idx and NAME.dict are
// written there, NAME being the current record's name, and NAME.syn when
// there are synonyms (an older NAME.syn is removed when there are none). kTab: target is the
// file, one "headword TAB article" line per entry, UTF-8, LF. Each file is
// written under a ".part" name and renamed into place. Fails when something
// cannot be read or written, or the articles do not fit StarDict's 32-bit
// offsets (InvalidArgument).
Status ExportDictionary(CWordString& ws, ExportFormat format, const std::string& target,
                        ExportCounts* counts, ProgressSink* progress = NullProgress());

// One entry as the writers take it: UTF-8, the article on one line, and
// the other headwords that find it (the StarDict writer's synonyms; the tab
// writer does not write them).
struct ExportItem {
  std::string word, article;
  std::vector<std::string> synonyms = {};
};

// Writes bytes to path + ".part", syncs it and renames it to path.
Status WriteReplacing(Env* env, const std::string& path, const std::string& bytes);

// Text as one line of UTF-8: line breaks as spaces.
std::string OneLine(std::u16string_view s);

}  // namespace lexara
