// Tab-separated text: one "headword TAB article" line per article, UTF-8
// (doc/import-export.md).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/status.h"
#include "formats/export.h"
#include "formats/source.h"

namespace lexara {

// OpenSource for SourceFormat::kTab; path is the file.
bool OpenTabSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                   SourceError* error, ProgressSink* progress);

// Writes items as the file path: one "headword TAB article" line each,
// UTF-8, LF, under a ".part" name renamed into place.
Status WriteTab(Env* env, const std::string& path, const std::vector<ExportItem>& items);

}  // namespace lexara
