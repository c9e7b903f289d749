// Merging entry lines from a text into the open dictionary: every line whose
// headword is new is added; lines whose headword exists are skipped, so
// existing entries never change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "wordbase/word_string.h"

namespace lexara {

struct UpdateCounts {
  int32_t total = 0;    // lines with at least one code unit
  int32_t added = 0;    // entries added
  bool failed = false;  // the new lines could not be stored: nothing was added

  bool operator==(const UpdateCounts&) const = default;
};

// The lines of a text as an edit box breaks it: at LF, CR LF or a lone CR,
// each without its break. An empty text is one empty line.
std::vector<std::u16string> SplitUpdateText(std::u16string_view text);

// How UpdateFromLines decided: by one merge of the sorted keys of the text
// with the working index, or, for the inputs the merge does not cover (see
// update.cc), by a search per line.
enum class UpdateWay { kMerge, kSearch };

// Adds the lines to the working index and the entry file, reporting progress
// ("Update"). Leaves m_bModified set when something was added. Does not save.
// The outcome equals adding the lines one by one with AddEntry. The merge
// reads every entry's headword once, in order, and costs about the size of
// the dictionary plus the sorting of the text; the search per line reads
// some forty lines for each. *way (when given) tells which was taken.
UpdateCounts UpdateFromLines(CWordString& ws, const std::vector<std::u16string>& lines,
                             ProgressSink* progress, UpdateWay* way = nullptr);

// "%d -\t Total\n%d -\t new words".
std::u16string UpdateMessage(const UpdateCounts& counts);

// The whole update: UpdateFromLines, the counts message, then the save.
UpdateCounts RunUpdate(CWordString& ws, const std::vector<std::u16string>& lines,
                       ProgressSink* progress, Prompts* prompts);

}  // namespace lexara
