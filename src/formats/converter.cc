/*
 * Brings a dictionary file of any supported kind into the program, either through a built-in
 * reader or by running pyglossary and importing the tab text it writes. ImportAuto asks
 * DetectImportFormat for a reader and falls back to ImportConverted when there is none.
 * ImportConverted runs the converter in a PrivateFolder, rewrites its output line by line with
 * ConvertedTabLine, and hands the result to ImportDictionary while that folder still exists.
 * ListConverterFormats runs the same program with --help and parses the table it prints. Both runs
 * share SearchPath and ConverterEnvironment, so the program is looked up on the same PATH it is
 * given.
 */
#include "formats/converter.h"

#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "base/process.h"
#include "base/text.h"
#include "formats/compressed.h"
#include "formats/markup.h"
#include "formats/reader_util.h"

namespace lexara {
namespace {

using source_data::ProgressPhase;

// How much of pyglossary's error output a failure's message quotes.
constexpr size_t kQuotedErrorBytes = 600;
// The first bytes of a file read to tell its format.
constexpr size_t kSniffBytes = 64 * 1024;

// A folder only this process can enter, removed with all it holds.
class PrivateFolder {
 public:
  // An empty path_ means Make did not succeed, so there is nothing to remove. The error_code
  // overload keeps a failed removal from throwing out of the destructor.
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  Status Make(std::string root) {
    if (root.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      root = tmp && *tmp ? tmp : "/tmp";
    }
    if (root.back() != '/') root += '/';
    // mkdtemp overwrites the six X characters in place, so the name has to be a writable string.
    std::string name = root + "lexara-convert-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr)  // made with mode 0700
      return Status::IOError("cannot make a temporary folder in " + root);
    // Set once the folder exists, since the destructor deletes whatever path_ names. The trailing
    // slash is relied on by callers, which append file names directly.
    path_ = name + "/";
    return Status::OK();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The comparison is exact, so callers pass a name already through Lowered and tails in lower case.
bool EndsWithAny(const std::string& name, std::initializer_list<const char*> tails) {
  for (const char* t : tails)
    if (name.ends_with(t)) return true;
  return false;
}

// Text of pyglossary's output without its colour escapes.
std::string WithoutEscapes(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Skips ESC, an optional '[' with its parameters, and the letter that ends them:
    // "\x1b[31mError" gives "Error". An escape that is never ended drops the rest of the text.
    if (s[i] == '\x1b') {
      size_t k = i + 1;
      if (k < s.size() && s[k] == '[') {
        ++k;
        while (k < s.size() && !std::isalpha(static_cast<unsigned char>(s[k]))) ++k;
      }
      i = k;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

std::string MissingMessage() {
  return std::string(kConverterProgram) + " is not installed: install the package " +
         kConverterPackage + " to import this format";
}

std::string SearchPath(const ConverterSetup& setup) {
  if (!setup.search_path.empty()) return setup.search_path;
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/bin:/bin";
}

// The environment pyglossary runs in: nothing of ours but PATH.
std::vector<std::string> ConverterEnvironment(const ConverterSetup& setup,
                                              const std::string& home) {
  // home must end in a slash, because "cache" and "config" are joined to it without one.
  return {"PATH=" + SearchPath(setup),
          "HOME=" + home,
          "TMPDIR=" + home,
          "XDG_CACHE_HOME=" + home + "cache",
          "XDG_CONFIG_HOME=" + home + "config",
          "LANG=C.UTF-8",
          "LC_ALL=C.UTF-8",
          "PYTHONIOENCODING=utf-8",
          "PYTHONDONTWRITEBYTECODE=1",
          "NO_COLOR=1"};
}

// The last of the percentages ("%42.5") in pyglossary's progress output,
// in tenths; -1 when there is none.
int LastPercent(std::string_view s) {
  // Works in whole tenths: "%42.5" gives 42 * 10 + 5 = 425 and "%7" gives 70. Later matches
  // overwrite earlier ones, so the newest figure in the piece wins.
  int best = -1;
  for (size_t i = s.find('%'); i != std::string_view::npos; i = s.find('%', i + 1)) {
    size_t k = i + 1;
    int whole = 0, digits = 0;
    // Stopping after four digits keeps whole from overflowing on a long run of digits. "%1234" is
    // then over 100 and skipped, leaving the previous figure in best.
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])) && digits < 4) {
      whole = whole * 10 + (s[k++] - '0');
      ++digits;
    }
    if (digits == 0 || whole > 100) continue;
    int tenth = 0;
    if (k + 1 < s.size() && s[k] == '.' && std::isdigit(static_cast<unsigned char>(s[k + 1])))
      tenth = s[k + 1] - '0';
    best = whole * 10 + tenth;
  }
  return best;
}

// Undoes pyglossary's tab escapes in s.
std::string Unescaped(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    const char c = s[++i];
    out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
  }
  return out;
}

// <br>, <br/>, <br /> in any case as line feeds.
std::u16string BreaksAsLines(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Setting bit 0x20 folds the case of the two letters. A tag with attributes does not reach '>'
    // in the steps below and is copied unchanged.
    if (s[i] == u'<' && i + 3 < s.size() && (s[i + 1] | 0x20) == u'b' &&
        (s[i + 2] | 0x20) == u'r') {
      size_t k = i + 3;
      while (k < s.size() && s[k] == u' ') ++k;
      if (k < s.size() && s[k] == u'/') ++k;
      if (k < s.size() && s[k] == u'>') {
        out.push_back(u'\n');
        i = k;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::vector<ImportFormat> NativeImportFormats() {
  std::vector<ImportFormat> formats = {
      {"dictd", "dictd database (.index with .dict or .dict.dz)", ".index", true},
      {"stardict", "StarDict (.ifo with .idx and .dict)", ".ifo", true},
      {"tab", "headword<TAB>text lines, UTF-8", ".tab .tsv .txt", true},
      {"xdxf", "XDXF, visual and logical layout", ".xdxf .xdxf.dz .xdxf.gz", true},
  };
  // The dsl reader is optional in a build, so it is listed when ParseSourceFormat knows its name.
  if (SourceFormat f; ParseSourceFormat("dsl", &f))
    formats.push_back({"dsl", "DSL", ".dsl .dsl.dz", true});
  return formats;
}

// The list is cleared first and filled last, so it is empty whenever an error is returned.
Status ListConverterFormats(const ConverterSetup& setup, std::vector<ImportFormat>* formats) {
  formats->clear();
  const std::string program = FindProgram(kConverterProgram, SearchPath(setup));
  if (program.empty()) return Status::NotFound(MissingMessage());
  PrivateFolder home;
  if (Status st = home.Make(setup.temp_root); !st.ok()) return st;
  ProcessRun run;
  run.program = program;
  run.argv = {kConverterProgram, "--help"};
  run.environment = ConverterEnvironment(setup, home.path());
  run.folder = home.path();
  // Printing the help gets one minute at most; a shorter limit in setup still applies.
  run.time_limit = std::min(setup.time_limit, std::chrono::milliseconds(std::chrono::minutes(1)));
  std::string text;
  run.on_output = [&](std::string_view s) {
    // Bounds the memory that runaway output can take: once about 1 MiB is held, further pieces are
    // dropped.
    if (text.size() < (1 << 20)) text += s;
  };
  ProcessOutcome outcome;
  if (Status st = RunProcess(run, &outcome); !st.ok()) return st;
  if (!outcome.ok()) return Status::IOError(program + " --help failed");
  text = WithoutEscapes(text);
  // The table between "Supported input formats:" and the next heading:
  // "Name | Description | Extensions" rows under a line of dashes.
  const size_t start = text.find("Supported input formats:");
  if (start == std::string::npos) return Status::IOError(program + " --help lists no formats");
  // at is the line feed before the next line to read, so a line begins at at + 1. The loop ends at
  // the last line feed or when no more is found.
  size_t at = text.find('\n', start);
  bool rows = false;
  while (at != std::string::npos && at + 1 < text.size()) {
    const size_t end = text.find('\n', at + 1);
    const std::string line =
        text.substr(at + 1, (end == std::string::npos ? text.size() : end) - at - 1);
    at = end;
    // A line without a bar has three meanings: the rule of dashes that opens the rows, a line
    // before that rule, which is skipped, or the first line after the rows, which ends the table.
    if (line.find('|') == std::string::npos) {
      if (line.starts_with("---") || line.find("+---") != std::string::npos) {
        rows = true;
        continue;
      }
      if (rows) break;  // the end of the table
      continue;
    }
    if (!rows) continue;  // the heading row
    std::vector<std::string> cells;
    // Splits at the bars and trims the cells: "A | B | .c" gives "A", "B" and ".c". After the last
    // bar the count passed to substr is npos, which takes the rest of the line.
    for (size_t from = 0;;) {
      const size_t bar = line.find('|', from);
      cells.push_back(Utf16ToUtf8(
          Trim(Utf8ToUtf16(line.substr(from, bar == std::string::npos ? bar : bar - from)))));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    if (cells.empty() || cells[0].empty()) continue;
    formats->push_back(
        {cells[0], cells.size() > 1 ? cells[1] : "", cells.size() > 2 ? cells[2] : "", false});
  }
  if (formats->empty()) return Status::IOError(program + " --help lists no formats");
  return Status::OK();
}

std::string DetectImportFormat(Env* env, const std::string& path) {
  // The name is tried first and settles the answer without opening the file. ".txt" is not among
  // the endings tested here, so such a file is judged by its contents.
  const std::string name = Lowered(std::filesystem::path(path).filename().string());
  const auto have = [](const char* format) {
    SourceFormat f;
    return ParseSourceFormat(format, &f);
  };
  if (name.ends_with(".index")) return "dictd";
  if (name.ends_with(".ifo")) return "stardict";
  if (EndsWithAny(name, {".xdxf", ".xdxf.dz", ".xdxf.gz"})) return "xdxf";
  if (EndsWithAny(name, {".dsl", ".dsl.dz"}) && have("dsl")) return "dsl";
  if (EndsWithAny(name, {".tab", ".tsv"})) return "tab";

  // The first bytes, inflated when they are gzip.
  std::unique_ptr<source_data::ByteStream> stream;
  SourceError error;
  // A file that cannot be opened or read gives the same "" as an unknown format. ImportAuto then
  // goes to ImportConverted, which reports a missing file itself.
  if (!source_data::OpenStream(env, path, true, &stream, &error)) return "";
  std::string head(kSniffBytes, '\0');
  size_t got = 0;
  if (!stream->Read(head.data(), head.size(), &got, &error)) return "";
  head.resize(got);
  // The UTF-8 mark is skipped for the tests on text. The UTF-16 tests further down look at head
  // instead, since the byte order mark is part of what they match.
  const bool bom = head.starts_with("\xEF\xBB\xBF");
  const std::string_view text = std::string_view(head).substr(bom ? 3 : 0);
  if (text.starts_with("StarDict's dict ifo file")) return "stardict";
  // The root element may follow a declaration or comments, so it is sought anywhere in the sample,
  // but the text must also begin like XML.
  const size_t root = text.find("<xdxf");
  if (root != std::string_view::npos &&
      (text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") || text.starts_with("<xdxf")))
    return "xdxf";
  // The two UTF-16 patterns contain zero bytes, so their length of 12 is given: 2 for the mark and
  // 10 for five characters. Without it the view would end at the first zero.
  if (have("dsl") && (text.starts_with("#NAME") ||
                      head.starts_with(std::string_view("\xFF\xFE#\0N\0A\0M\0E\0", 12)) ||
                      head.starts_with(std::string_view("\xFE\xFF\0#\0N\0A\0M\0E", 12))))
    return "dsl";
  // Tab text: UTF-8 lines that each hold a tab, the last (maybe cut) aside;
  // no "##" info lines (pyglossary's own tab files have them).
  size_t lines = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    // A last line with no line feed may be cut inside a character and would fail the UTF-8 test,
    // so it is not judged. A sample with no line feed therefore counts no lines and gives "".
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line == "\r") continue;
    if (line.find('\t') == std::string_view::npos || line.starts_with("##") ||
        source_data::FirstBadUtf8(line) != std::string_view::npos)
      return "";
    ++lines;
  }
  return lines > 0 && !name.ends_with(".index") ? "tab" : "";
}

// For example, the headwords a|b\|c with the text x yield two lines, one for "a" and one for
// "b|c", both with the text x.
bool ConvertedTabLine(std::string_view line, std::string* out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.starts_with("##")) return false;
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab == 0) return false;
  std::u16string html;
  // The order matters: escapes are undone first, so that written \n and <br> are both line feeds
  // by the time the markup is made.
  AppendPangoAsHtml(BreaksAsLines(Utf8ToUtf16(Unescaped(line.substr(tab + 1)))), &html);
  const std::string text = Utf16ToUtf8(html);
  bool any = false;
  // The headwords: '|' apart, "\|" a bar of a headword.
  const std::string_view words = line.substr(0, tab);
  std::string word;
  const auto flush = [&] {
    std::string shown;
    // A tab or line break inside a headword would split the output line in the wrong place, so it
    // becomes a blank.
    for (char c : Unescaped(word)) shown.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    word.clear();
    // Blank headwords are passed over, so "a||b" gives two lines. word is cleared before this
    // return so that nothing carries over to the next headword.
    if (Trim(Utf8ToUtf16(shown)).empty()) return;
    *out += shown;
    *out += '\t';
    *out += text;
    *out += '\n';
    any = true;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    // The pair is copied with its backslash, which keeps an escaped bar from separating headwords;
    // flush undoes the escape later.
    if (words[i] == '\\' && i + 1 < words.size()) {
      word += words[i];
      word += words[++i];
    } else if (words[i] == '|') {
      flush();
    } else {
      word += words[i];
    }
  }
  // The last headword has no bar after it, so it is written here.
  flush();
  return any;
}

Status ImportConverted(Env* env, const std::string& folder, AppConfig* cfg,
                       const std::string& source, std::u16string_view name, CaseMode cases,
                       ProgressSink* progress, Prompts* prompts, ImportCounts* counts,
                       const ConverterSetup& setup) {
  *counts = {};
  const std::string program = FindProgram(kConverterProgram, SearchPath(setup));
  if (program.empty()) return Status::NotFound(MissingMessage());
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(source, ec).lexically_normal().string();
  if (ec || !env->Exists(absolute))
    return Status::IOError(source + ": cannot be read: no such file");

  // Declared at function level because import.tab lies in it and must last until ImportDictionary
  // has returned. Its destructor then cleans up on the early returns as well.
  PrivateFolder temp;
  if (Status st = temp.Make(setup.temp_root); !st.ok()) return st;
  const std::string converted = temp.path() + "converted.txt";
  const std::string tab = temp.path() + "import.tab";
  {
    // The total of 1000 matches LastPercent, which counts tenths of a percent.
    ProgressPhase phase(progress, u"Converting", 1000);
    ProcessRun run;
    run.program = program;
    run.argv = {kConverterProgram, absolute, converted, "--write-format=Tabfile", "--no-color"};
    run.environment = ConverterEnvironment(setup, temp.path());
    run.folder = temp.path();
    run.time_limit = setup.time_limit;
    std::string errors;  // its last words
    run.on_error = [&](std::string_view s) {
      errors += s;
      // Trims once more than 2400 bytes are held, back to the last 600, so the tail is kept
      // without erasing on each piece.
      if (errors.size() > 4 * kQuotedErrorBytes) errors.erase(0, errors.size() - kQuotedErrorBytes);
      if (const int tenths = LastPercent(s); tenths >= 0) phase.At(static_cast<uint64_t>(tenths));
    };
    // The copied handler captures by reference, so both streams feed the same errors string and
    // the same progress phase.
    run.on_output = run.on_error;
    ProcessOutcome outcome;
    if (Status st = RunProcess(run, &outcome); !st.ok()) return st;
    // A clean exit without an output file counts as a failure too, reported below as "wrote
    // nothing".
    if (!outcome.ok() || !env->Exists(converted)) {
      // The lines it wrote last, without the progress bar's.
      std::string said;
      for (const std::string& piece : {WithoutEscapes(errors)}) {
        for (size_t start = 0; start < piece.size();) {
          // Carriage returns end a line as well, because a progress bar redraws itself with them;
          // its pieces are then dropped by the ETA test.
          size_t end = piece.find_first_of("\r\n", start);
          if (end == std::string::npos) end = piece.size();
          const std::string line = Utf16ToUtf8(Trim(Utf8ToUtf16(piece.substr(start, end - start))));
          start = end + 1;
          if (line.empty() || line.find("ETA") != std::string::npos) continue;
          said = line;
          // said otherwise ends as the last line kept, but the first line that names an error
          // stops the search, so later chatter does not replace it.
          if (line.find("CRITICAL") != std::string::npos || line.find("Error") != std::string::npos)
            break;
        }
      }
      // The time limit is tested first, since a converter stopped for it may also show a signal.
      std::string why =
          outcome.timed_out ? "ran longer than " +
                                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                     setup.time_limit)
                                                     .count()) +
                                  " s and was stopped"
          : outcome.signal ? "was ended by signal " + std::to_string(outcome.signal)
          : outcome.ok()   ? "wrote nothing"
                           : "failed (exit status " + std::to_string(outcome.exit_status) + ")";
      if (!said.empty()) why += ": " + said.substr(0, kQuotedErrorBytes);
      return Status::IOError(source + ": " + kConverterProgram + " " + why);
    }
  }
  // Its tab text as ours, a line at a time.
  {
    std::unique_ptr<source_data::StreamReader> reader;
    uint64_t size = 0;
    SourceError error;
    if (!source_data::OpenPlainReader(env, converted, &reader, &size, &error))
      return error.ToStatus();
    std::unique_ptr<File> f;
    if (Status st = env->Open(tab, OpenMode::kCreateFresh, &f); !st.ok())
      return Status::IOError("cannot write " + tab + ": " + st.message());
    std::string line, lines;
    for (;;) {
      using Got = source_data::StreamReader::Got;
      const Got got = reader->ReadUntil('\n', kMaxArticleBytes, &line, &error);
      if (got == Got::kError) return error.ToStatus();
      if (got == Got::kEnd) break;
      if (got == Got::kTooLong)
        return Status::Corruption(source + ": an article longer than 64 MiB, the most taken");
      // The result is not needed: a line that yields no headword adds nothing to lines and is left
      // out.
      ConvertedTabLine(line, &lines);
      // Output is gathered into writes of about 1 MiB, which also bounds memory. What remains when
      // the loop ends is written after it.
      if (lines.size() >= (1 << 20) || got == Got::kCutShort) {
        if (Status st = f->Write(lines.data(), lines.size()); !st.ok())
          return Status::IOError("cannot write " + tab + ": " + st.message());
        lines.clear();
      }
      if (got == Got::kCutShort) break;
    }
    if (Status st = f->Write(lines.data(), lines.size()); !st.ok())
      return Status::IOError("cannot write " + tab + ": " + st.message());
    // Removed before the import starts, so that the converted text does not take up disk space
    // beside import.tab.
    env->Remove(converted);
  }
  // cfg is first handed on here, which is why a failure in any earlier step leaves it unchanged.
  return ImportDictionary(env, folder, cfg, SourceFormat::kTab, tab, name, cases, progress, prompts,
                          counts, setup.limits);
}

Status ImportAuto(Env* env, const std::string& folder, AppConfig* cfg, const std::string& source,
                  std::u16string_view name, CaseMode cases, ProgressSink* progress,
                  Prompts* prompts, ImportCounts* counts, std::string* format,
                  const ConverterSetup& setup) {
  *format = DetectImportFormat(env, source);
  // *format is set before either import runs, so the caller can name the format even when the
  // import fails.
  if (SourceFormat f; !format->empty() && ParseSourceFormat(*format, &f))
    return ImportDictionary(env, folder, cfg, f, source, name, cases, progress, prompts, counts,
                            setup.limits);
  *format = kConverterProgram;
  return ImportConverted(env, folder, cfg, source, name, cases, progress, prompts, counts, setup);
}

}  // namespace lexara
