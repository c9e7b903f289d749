// The StarDict format: an ".ifo", its ".idx" (or ".idx.gz") of words and
// ranges into a ".dict" (or ".dict.dz"), and a ".syn" when present
// (doc/import-export.md).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/status.h"
#include "config/dict_info.h"
#include "formats/export.h"
#include "formats/source.h"

namespace lexara {

// OpenSource for SourceFormat::kStarDict; path is the ".ifo" file.
bool OpenStarDictSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                        SourceError* error, ProgressSink* progress);

// Writes items as the StarDict 2.4.2 dictionary NAME.ifo (sametypesequence=h),
// NAME.idx and NAME.dict in the folder `folder`, NAME and the description
// being the record's: words cut to 255 bytes, in StarDict's order; each file
// under a ".part" name renamed into place, the .ifo last. Items whose
// article is the same share one .idx record (the first in that order), the
// others' words becoming its synonyms. The synonyms, each once for its
// record and none the same as the record's word, are written as NAME.syn
// (word, a zero byte, the record's number in the .idx as a big-endian
// 32-bit number, in StarDict's order) with synwordcount in the .ifo, and
// their number put in *synonyms; without any, an older NAME.syn is removed.
Status WriteStarDict(Env* env, const std::string& folder, std::vector<ExportItem> items,
                     const CDictInfo& record, uint64_t* synonyms = nullptr);

}  // namespace lexara
