// The dictd format: a ".index" of headwords and base64 ranges into a
// ".dict.dz" (dictzip) or ".dict" beside it (doc/import-export.md).
#pragma once

#include <memory>
#include <string>

#include "base/env.h"
#include "base/progress.h"
#include "formats/source.h"

namespace lexara {

// OpenSource for SourceFormat::kDictd; path is the ".index" file.
bool OpenDictdSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                     SourceError* error, ProgressSink* progress);

}  // namespace lexara
