// XDXF dictionaries: one XML file (plain, gzip or dictzip: ".xdxf",
// ".xdxf.dz") holding the articles <ar>, each with its keys <k>, in the old
// "visual" layout (the text of an article as it is shown, its line breaks
// kept) or the "logical" one (<def> blocks, whose white space is folded).
// doc/import-export.md describes what becomes of each element.
//
// The XML is read by a reader of our own that takes no risks: the five
// predefined entities and numeric character references only, a DOCTYPE
// skipped and never resolved (nothing is fetched, no entity is defined),
// UTF-8 only, elements nested at most kMaxXdxfDepth deep.
#pragma once

#include <memory>
#include <string>

#include "base/env.h"
#include "base/progress.h"
#include "formats/source.h"

namespace lexara {

inline constexpr size_t kMaxXdxfDepth = 256;

// OpenSource for SourceFormat::kXdxf; path is the .xdxf file. The whole
// document is checked here (well-formed, UTF-8, known entities); the
// index holds the keys, the abbreviations and where each article is, and
// the articles are read again when their entries are written. info() is
// the full name and the description, lines apart; language() lang_from.
bool OpenXdxfSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                    SourceError* error, ProgressSink* progress);

}  // namespace lexara
