// DSL: the text format of large bilingual dictionaries (often compressed as
// .dsl.dz), read as an import source (doc/import-export.md, "DSL").
//
//     #NAME "English-Russian"
//     #INDEX_LANGUAGE "English"
//     #CONTENTS_LANGUAGE "Russian"
//
//     cat
//     {the }cat
//     	[m1][p]n[/p] [trn]кошка[/trn][/m]
//     	[m2][ex]a ~ and a dog[/ex][/m]
//
// Lines that start at the margin are headwords (several before one body
// make one article under each), indented lines are the body. The body's
// markup becomes entry markup of checked elements and values only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/env.h"
#include "base/progress.h"
#include "formats/source.h"

namespace lexara {

// OpenSource for SourceFormat::kDsl. path is the .dsl file, plain or
// compressed (gzip or dictzip, .dsl.dz); UTF-16LE (with or without a
// byte-order mark) or UTF-8. Beside it, STEM.ann (an annotation, added to
// the information text) and STEM_abrv.dsl or STEM_abrv.dsl.dz (the
// abbreviations of the [p] labels) are read when they exist.
bool OpenDslSource(Env* env, const std::string& path, std::unique_ptr<Source>* source,
                   SourceError* error, ProgressSink* progress);

// A headword line: `\x` stands for x, `{...}` is a part that is shown but
// does not sort, `{{...}}` is a comment. Both forms trimmed.
struct DslHeadword {
  std::u16string sorted;  // what the entry's key is made of
  std::u16string shown;   // what the entry's bold lead shows
};
DslHeadword ParseDslHeadword(std::u16string_view line);

// Abbreviation -> what it stands for, as the _abrv.dsl file gives them.
using DslAbbreviations = std::map<std::u16string, std::u16string, std::less<>>;

// The body of an article (its lines as the file has them, indentation and
// line breaks included) as entry markup, appended to *out. `headword`
// stands for each `~`; `abbreviations` give the [p] labels their titles.
// False when what it appends would pass most_units code units: it stops
// there, and *out holds a part.
bool AppendDslBodyAsHtml(std::u16string_view body, std::u16string_view headword,
                         const DslAbbreviations& abbreviations, std::u16string* out,
                         size_t most_units = ~size_t{0});

// The text of DSL markup without its tags, escapes and comments (what a
// [ref] names, what an abbreviation stands for), trimmed; `~` as headword.
std::u16string DslPlainText(std::u16string_view markup, std::u16string_view headword = {});

// What a language name of #INDEX_LANGUAGE ("English", "GermanNewSpelling",
// "ru") tells: the two-letter code the word forms are chosen by, and the
// small letters of its alphabet beyond the 26 Latin ones. Both empty for a
// language this table does not know.
struct DslLanguage {
  std::string code;
  std::u16string alphabet;
};
DslLanguage LookUpDslLanguage(std::u16string_view name);

}  // namespace lexara
