// Importing a file of any format: the format told by the file's name and
// contents, read by a reader of our own (formats/source.h) when there is
// one, else converted by pyglossary (the Debian package python3-pyglossary,
// found on PATH when it runs) into tab-separated text in a private
// temporary folder, which the tab reader then imports. doc/import-export.md
// describes both.
//
// pyglossary runs without a shell, its arguments passed as they are (the
// source as an absolute path, so that no name reads as an option), with an
// environment of its own (PATH, a HOME and TMPDIR in the temporary folder,
// a UTF-8 locale) and a time limit, after which its whole process group is
// killed. The temporary folder is removed on every path.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/progress.h"
#include "base/prompts.h"
#include "base/status.h"
#include "config/config_file.h"
#include "formats/import.h"

namespace lexara {

// The package that brings the converter, named in the message when it is
// missing.
inline constexpr const char* kConverterPackage = "python3-pyglossary";
inline constexpr const char* kConverterProgram = "pyglossary";

struct ImportFormat {
  std::string name;         // a FORMAT of `lexara-cli import`, or pyglossary's name
  std::string description;  // "XDXF (.xdxf)"
  std::string extensions;   // ".xdxf .xdxf.dz", blank apart; may be empty
  bool native = false;      // read by our own reader
};

// The formats with a reader of our own: dictd, stardict, tab, xdxf (and
// dsl when that reader is built in).
std::vector<ImportFormat> NativeImportFormats();

struct ConverterSetup {
  // Where the converter is looked for (a PATH value); the process's PATH
  // when empty.
  std::string search_path;
  // The folder that holds the private temporary folder; $TMPDIR or /tmp
  // when empty.
  std::string temp_root;
  std::chrono::milliseconds time_limit{std::chrono::minutes(30)};
  // What the import of any source may write.
  ImportLimits limits;
};

// The formats the installed pyglossary reads, as its --help lists them.
// NotFound (whose message names the package) when it is not installed.
Status ListConverterFormats(const ConverterSetup& setup, std::vector<ImportFormat>* formats);

// The FORMAT name of the reader of our own that reads path ("dictd",
// "stardict", "tab", "xdxf", "dsl"), by its name and then its first bytes;
// "" when none does.
std::string DetectImportFormat(Env* env, const std::string& path);

// ImportDictionary of a file that pyglossary reads: converted into a tab
// file in a private temporary folder (progress from pyglossary's own
// output), imported as tab text, the folder removed. A converter that is
// missing (NotFound, the message naming the package), fails or runs past
// the time limit (IOError, saying so and what it wrote last) leaves
// nothing behind, and *cfg unchanged.
Status ImportConverted(Env* env, const std::string& folder, AppConfig* cfg,
                       const std::string& source, std::u16string_view name, CaseMode cases,
                       ProgressSink* progress, Prompts* prompts, ImportCounts* counts,
                       const ConverterSetup& setup = {});

// DetectImportFormat, then ImportDictionary with that reader, or
// ImportConverted for a file none of ours reads. *format is the FORMAT
// name used ("pyglossary" for the converter).
Status ImportAuto(Env* env, const std::string& folder, AppConfig* cfg, const std::string& source,
                  std::u16string_view name, CaseMode cases, ProgressSink* progress,
                  Prompts* prompts, ImportCounts* counts, std::string* format,
                  const ConverterSetup& setup = {});

// One line of pyglossary's tab output as the lines of our tab format, each
// "headword TAB entry markup" with its LF, appended to *out: the ##info
// lines dropped, its escapes (\n \t \\ \|) undone, each headword of a
// '|'-separated list a line of its own, the text made checked markup
// (AppendPangoAsHtml, its line breaks and <br> as <br>). False for a line
// that holds no headword and text.
bool ConvertedTabLine(std::string_view line, std::string* out);

}  // namespace lexara
