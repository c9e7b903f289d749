// import and export: dictionaries of dictd, StarDict and tab-separated text
// brought in as new dictionaries, and dictionaries written out as StarDict
// or tab-separated text. Neither works on the open dictionary; import
// writes "Lexara.cfg".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/text.h"
#include "cli.h"
#include "formats/converter.h"
#include "formats/export.h"
#include "formats/import.h"
#include "formats/reverse.h"
#include "wordbase/stems.h"

namespace lexara::cli {
namespace {

// Returns the status it is given, so a caller can report and leave in one statement; without a
// second argument that status is kExitError.
int Fail(const std::string& why, int status = kExitError) {
  std::fprintf(stderr, "lexara-cli: %s\n", why.c_str());
  return status;
}

}  // namespace

// import --formats: ours, then what the installed pyglossary reads.
int ListImportFormats() {
  // Each line has four tab-separated fields: name, reader, description, extensions. The second
  // field tells a script which reader handles the format, so both loops must keep the same layout.
  for (const ImportFormat& f : NativeImportFormats())
    PrintLine(f.name + "\tnative\t" + f.description + "\t" + f.extensions);
  std::vector<ImportFormat> converted;
  // A converter that cannot be listed is not an error here: the native lines are already out and
  // still hold, so the reason goes to standard output in parentheses and the status stays kExitOk.
  if (Status st = ListConverterFormats({}, &converted); !st.ok()) {
    PrintLine("(" + st.message() + ")");
    return kExitOk;
  }
  for (const ImportFormat& f : converted)
    PrintLine(f.name + "\tpyglossary\t" + f.description + "\t" + f.extensions);
  return kExitOk;
}

// Every option is parsed before the import starts, so a bad value returns while the folder and
// s.config are still untouched.
int RunImport(Session& s, const Args& a) {
  if (a.Has("--formats")) {
    if (!a.positional.empty()) return Fail("import --formats takes nothing more");
    return ListImportFormats();
  }
  if (a.positional.size() != 3) return Fail("import takes FORMAT SOURCE NAME");
  ConverterSetup setup;
  if (a.Has("--time-limit")) {
    const std::string limit = a.Get("--time-limit", "");
    char* end = nullptr;
    const long seconds = std::strtol(limit.c_str(), &end, 10);
    // strtol stops at the first character it cannot use: "90" leaves end on the terminator and
    // passes, while "90s" leaves it on the "s" and is refused. Zero and negative numbers are
    // refused too.
    if (limit.empty() || *end != '\0' || seconds <= 0)
      return Fail("--time-limit is a number of seconds, not " + limit);
    setup.time_limit = std::chrono::seconds(seconds);
  }
  if (a.Has("--max-growth")) {
    const std::string growth = a.Get("--max-growth", "");
    uint64_t n = 0;
    if (!ParseU64(growth, &n) || n == 0)
      return Fail("--max-growth is a whole number from 1 on, not " + growth);
    setup.limits.growth = n;
  }
  // The starting value is never used for an import: a named format overwrites it or the command
  // fails, and auto does not pass it on.
  SourceFormat format = SourceFormat::kTab;
  const bool automatic = a.positional[0] == "auto";
  if (!automatic && !ParseSourceFormat(a.positional[0], &format))
    return Fail("FORMAT is dictd, stardict, tab, xdxf or dsl, not " + a.positional[0]);
  CaseMode cases;
  if (!ParseCaseMode(a.Get("--cases", "auto"), &cases))
    return Fail("--cases is auto or latin, not " + a.Get("--cases", ""));
  ImportCounts counts;
  std::string used;  // the reader that auto chose
  // Auto receives the whole setup, a named format only setup.limits: --max-growth reaches both
  // paths, --time-limit only auto.
  const Status imported =
      automatic ? ImportAuto(Env::Default(), s.folder, &s.config, a.positional[1],
                             Utf8ToUtf16(a.positional[2]), cases, &s.progress, &s.prompts, &counts,
                             &used, setup)
                : ImportDictionary(Env::Default(), s.folder, &s.config, format, a.positional[1],
                                   Utf8ToUtf16(a.positional[2]), cases, &s.progress, &s.prompts,
                                   &counts, setup.limits);
  if (imported.IsInvalidArgument()) return kExitRefused;  // the message has been shown
  if (!imported.ok()) return Fail(imported.message());
  // The word forms of its language through Hunspell, guessed from the script.
  Status settings_damage;
  // Relies on the import having appended its record, so that back() is the new dictionary. Damaged
  // settings lead only to a warning, since the dictionary itself is already made.
  RememberHunspellGuess(Env::Default(), s.folder, s.config, s.config.m_arrDicts.back().m_strName,
                        counts.language, kHunspellFolder, &settings_damage);
  WarnSettingsDamage(settings_damage);
  if (automatic) PrintLine("read as " + used);
  PrintLine(std::to_string(counts.articles) + " source articles, " +
            std::to_string(counts.entries) + " entries written, " + std::to_string(counts.merges) +
            " merges, " + std::to_string(counts.skipped) + " skipped without letters");
  return kExitOk;
}

int RunReverse(Session& s, const Args& a) {
  if (a.positional.size() != 2) return Fail("reverse takes NAME NEWNAME");
  ReverseOptions options;
  // Without --hunspell this is kHunspellFolder. An explicitly empty value is passed to the
  // reversal as it is, but the guess below replaces it with the default folder.
  options.hunspell_folder = a.Get("--hunspell", kHunspellFolder);
  ReverseCounts counts;
  const Status st =
      ReverseDictionary(Env::Default(), s.folder, &s.config, Utf8ToUtf16(a.positional[0]),
                        Utf8ToUtf16(a.positional[1]), options, &s.progress, &s.prompts, &counts);
  if (st.IsInvalidArgument()) return kExitRefused;  // the message has been shown
  if (!st.ok()) return Fail(st.message());
  // Unlike an import, a reversal has no source language to report, so the language argument stays
  // empty.
  RememberHunspellGuess(
      Env::Default(), s.folder, s.config, s.config.m_arrDicts.back().m_strName, {},
      options.hunspell_folder.empty() ? kHunspellFolder : options.hunspell_folder);
  PrintLine(std::to_string(counts.source_entries) + " entries read, " +
            std::to_string(counts.words) + " words, " + std::to_string(counts.forms) + " forms, " +
            std::to_string(counts.entries) + " entries written, " + std::to_string(counts.links) +
            " links" +
            (counts.stemmer.empty() ? std::string(", no stems") : ", stems of " + counts.stemmer));
  return kExitOk;
}

int RunExport(Session& s, const Args& a) {
  if (a.positional.size() != 3) return Fail("export takes stardict NAME DIR, or tab NAME FILE");
  ExportFormat format;
  if (!ParseExportFormat(a.positional[0], &format))
    return Fail("the export format is stardict or tab, not " + a.positional[0]);
  const std::u16string name = Utf8ToUtf16(a.positional[1]);
  // The choice of dictionary is made in a copy, so the session's own current dictionary stays as
  // it was. The copy is declared before ws, which is given its address, and so outlives it.
  AppConfig cfg = s.config;
  // -1 marks "not found" for the check after the loop.
  cfg.m_nCurDict = -1;
  for (size_t k = 0; k < cfg.m_arrDicts.size(); ++k)
    if (cfg.m_arrDicts[k].m_strName == name) cfg.m_nCurDict = static_cast<int32_t>(k);
  if (cfg.m_nCurDict < 0) return Fail("no dictionary " + a.positional[1]);
  const std::string& target = a.positional[2];
  if (format == ExportFormat::kStarDict) {
    std::error_code ec;
    // The error code keeps a failure from throwing. What decides is whether the folder is there
    // afterwards, so one that already existed is accepted.
    std::filesystem::create_directories(target, ec);
    if (!std::filesystem::is_directory(target)) return Fail("cannot make the folder " + target);
  }
  CWordString ws(Env::Default(), s.folder, &cfg, &s.progress, &s.prompts);
  if (!ws.OpenWordBase()) return Fail("cannot open dictionary " + a.positional[1]);
  ExportCounts counts;
  if (Status st = ExportDictionary(ws, format, target, &counts, &s.progress); !st.ok())
    return Fail(st.message());
  std::string line = std::to_string(counts.entries) + " entries exported";
  // Zero counts are left out: 12 entries with 3 synonyms and nothing skipped print "12 entries
  // exported, 3 synonyms".
  if (counts.synonyms) line += ", " + std::to_string(counts.synonyms) + " synonyms";
  if (counts.skipped) line += ", " + std::to_string(counts.skipped) + " without a headword skipped";
  PrintLine(line);
  return kExitOk;
}

}  // namespace lexara::cli
