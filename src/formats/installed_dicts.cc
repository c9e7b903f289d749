/*
 * Scans folders for dictd and StarDict dictionaries, gives each a one-line title, and picks a free
 * name to import one under. FindInstalledDicts takes files by suffix, checks that their companion
 * files exist, and then reads a title out of the dictionary itself. The two formats differ on
 * failure: a dictd title that cannot be read falls back to the file stem, while an .ifo that fails
 * its check drops the dictionary. One set of resolved paths is shared by all the roots, so a file
 * reached twice is listed once. ImportNameFor later works from the stem, not from the title.
 */
#include "formats/installed_dicts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "base/text.h"
#include "formats/compressed.h"
#include "formats/reader_util.h"
#include "wordbase/dict_files.h"
#include "wordbase/paths.h"

namespace lexara {

namespace {

namespace fs = std::filesystem;
using source_data::EndsWith;
using Got = source_data::StreamReader::Got;

// How far into a dictd index its 00-database-short line is looked for: the
// 00-database lines sort near the top, wherever the index's order puts
// other lines before them.
constexpr int kTitleLines = 4096;
// A longer line is passed over, but still counts towards kTitleLines.
constexpr size_t kTitleLineBytes = 4096;
constexpr uint64_t kTitleArticleBytes = 64 * 1024;
// Counted in UTF-16 units, not characters.
constexpr size_t kTitleUnits = 200;

// The regular files (after links) of a folder whose names end in suffix,
// by name.
std::vector<std::string> FilesEndingIn(const std::string& dir, std::string_view suffix) {
  std::vector<std::string> files;
  std::error_code ec;
  // A folder that cannot be opened sets ec and the loop never runs; an error midway ends it and
  // keeps the files gathered so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Kept apart from ec, so that one entry that cannot be examined does not end the whole scan.
    std::error_code file_ec;
    // The name must be longer than the suffix: a file called just ".index" would leave an empty
    // stem.
    if (name.size() > suffix.size() && EndsWith(name, suffix) &&
        fs::is_regular_file(it->path(), file_ec))
      files.push_back(it->path().string());
  }
  // Directory iteration has no set order; sorting keeps the list the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

// The folder and the folders in it (after links), by name.
std::vector<std::string> FolderAndSubfolders(const std::string& dir) {
  std::vector<std::string> dirs;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return dirs;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dir_ec;
    if (fs::is_directory(it->path(), dir_ec)) dirs.push_back(it->path().string());
  }
  std::sort(dirs.begin(), dirs.end());
  // Put in after the sort, so the folder itself comes before its subfolders.
  dirs.insert(dirs.begin(), dir);
  return dirs;
}

// A title as one line: control characters as spaces, trimmed, not too long.
std::u16string OneLine(std::u16string text) {
  for (char16_t& c : text)
    if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) c = u' ';
  text = Trim(text);
  if (text.size() > kTitleUnits) {
    text.resize(kTitleUnits);
    // Not half of a surrogate pair.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    // The cut may have fallen just behind a blank, so the end is trimmed once more.
    text = TrimEnd(text);
  }
  return text;
}

// Matches both spellings of the headword, with and without dashes; case matters.
bool IsShortNameHeadword(std::string_view headword) {
  return headword == "00-database-short" || headword == "00databaseshort";
}

// The text of dictd's 00-database-short article: its first line that is not
// empty and not the headword itself (dictfmt writes the headword as the
// article's first line).
std::u16string ShortNameOf(std::string_view article) {
  const std::u16string text = source_data::DecodeSourceText(article);
  // "<=" lets an empty last line have its turn; start then becomes size + 1, which ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = Trim(std::u16string_view(text).substr(start, end - start));
    if (!line.empty() && !IsShortNameHeadword(Utf16ToUtf8(line))) return OneLine(line);
    start = end + 1;
  }
  return {};
}

// A dictd number: base64 digits, most significant first.
bool DictdNumber(std::string_view digits, uint64_t* value) {
  // Each digit is worth its place in this string: "Bc" is 1 * 64 + 28 = 92.
  constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Ten digits of 6 bits make 60 bits, so v cannot overflow.
  if (digits.empty() || digits.size() > 10) return false;
  uint64_t v = 0;
  for (char c : digits) {
    const size_t d = kDigits.find(c);
    if (d == std::string_view::npos) return false;
    v = v * 64 + d;
  }
  *value = v;
  return true;
}

// Looks for the index line "headword TAB offset TAB length" of the short name, then reads that
// stretch of the data file. Anything that goes wrong gives an empty title, which the caller
// replaces with the stem.
std::u16string DictdTitle(Env* env, const std::string& index, const std::string& data) {
  std::unique_ptr<source_data::StreamReader> reader;
  uint64_t size = 0;
  SourceError error;
  if (!source_data::OpenPlainReader(env, index, &reader, &size, &error)) return {};
  std::string line;
  uint64_t offset = 0, length = 0;
  bool found = false;
  for (int n = 0; n < kTitleLines && !found; ++n) {
    const Got got = reader->ReadUntil('\n', kTitleLineBytes, &line, &error);
    if (got == Got::kEnd || got == Got::kError) return {};
    if (got == Got::kTooLong) continue;
    std::string_view l(line);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    const size_t tab1 = l.find('\t');
    if (tab1 == std::string_view::npos || !IsShortNameHeadword(l.substr(0, tab1))) continue;
    const size_t tab2 = l.find('\t', tab1 + 1);
    // Once the headword has matched, a malformed line ends the search; later lines are not tried.
    if (tab2 == std::string_view::npos) return {};
    const size_t tab3 = l.find('\t', tab2 + 1);
    // The length runs to the third tab, or to the end of the line when there is none; further
    // columns are ignored.
    const std::string_view len_digits = l.substr(
        tab2 + 1, tab3 == std::string_view::npos ? std::string_view::npos : tab3 - tab2 - 1);
    if (!DictdNumber(l.substr(tab1 + 1, tab2 - tab1 - 1), &offset) ||
        !DictdNumber(len_digits, &length) || length == 0 || length > kTitleArticleBytes)
      return {};
    found = true;
  }
  if (!found) return {};
  std::unique_ptr<source_data::ArticleData> article;
  if (!source_data::OpenArticleData(env, data, &article, &error)) return {};
  size_t past_end = 0;
  if (!article->Prepare({{offset, length}}, &past_end, &error) || past_end != 1) return {};
  std::string bytes;
  if (!article->Read(offset, length, &bytes, &error)) return {};
  return ShortNameOf(bytes);
}

// The bookname of a StarDict .ifo; false when the file is not an .ifo.
bool StarDictTitle(Env* env, const std::string& ifo_path, std::u16string* title) {
  // The size is checked first, so that an oversized file is never read into memory.
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!env->Open(ifo_path, OpenMode::kRead, &f).ok() || !f->Size(&size).ok() ||
      size > source_data::kMaxIfoBytes)
    return false;
  f.reset();
  std::string ifo;
  if (!ReadWholeFile(env, ifo_path, &ifo).ok()) return false;
  // A byte order mark would make the comparison of the first line below fail.
  if (ifo.starts_with("\xEF\xBB\xBF")) ifo.erase(0, 3);
  title->clear();
  for (size_t start = 0; start < ifo.size();) {
    size_t end = ifo.find('\n', start);
    if (end == std::string::npos) end = ifo.size();
    std::string_view line = std::string_view(ifo).substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the first line is checked, and it must match exactly once a trailing CR is off.
    if (start == 0 && line != "StarDict's dict ifo file") return false;
    // If bookname occurs more than once, the last one counts. With none the title stays empty, and
    // the result is still true.
    if (line.starts_with("bookname=")) *title = OneLine(Utf8ToUtf16(line.substr(9)));
    start = end + 1;
  }
  // An empty file never enters the loop, so its first line was not checked.
  return !ifo.empty();
}

// The path must end in suffix, as those from FilesEndingIn do; the subtraction relies on it.
std::string Stem(const std::string& path, std::string_view suffix) {
  const std::string name = fs::path(path).filename().string();
  return name.substr(0, name.size() - suffix.size());
}

// The same file reached by another path already listed.
bool Seen(std::set<std::string>* seen, const std::string& path) {
  // Asking also records the path, so a second call for the same file returns true. A path that
  // cannot be resolved is compared as it stands.
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  return !seen->insert(ec ? path : canonical.string()).second;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

InstalledRoots DefaultInstalledRoots() {
  InstalledRoots roots;
  roots.dictd.push_back("/usr/share/dictd");
  roots.stardict.push_back("/usr/share/stardict/dic");
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset; it would otherwise give a path relative to the working
  // directory.
  if (home && *home) roots.stardict.push_back(WithSlash(home) + ".stardict/dic");
  return roots;
}

std::vector<InstalledDict> FindInstalledDicts(Env* env, const InstalledRoots& roots) {
  std::vector<InstalledDict> found;
  std::set<std::string> seen;
  for (const std::string& root : roots.dictd) {
    for (const std::string& index : FilesEndingIn(root, ".index")) {
      const std::string base = index.substr(0, index.size() - 6);
      const std::string data = source_data::FirstExisting(env, base, {".dict.dz", ".dict"});
      // Seen comes last, so an index without data is not recorded, and a link to it from a folder
      // that has the data can still be listed.
      if (data.empty() || Seen(&seen, index)) continue;
      InstalledDict d;
      d.format = SourceFormat::kDictd;
      d.path = index;
      d.stem = Stem(index, ".index");
      d.title = DictdTitle(env, index, data);
      if (d.title.empty()) d.title = OneLine(Utf8ToUtf16(d.stem));
      found.push_back(std::move(d));
    }
  }
  for (const std::string& root : roots.stardict) {
    for (const std::string& dir : FolderAndSubfolders(root)) {
      for (const std::string& ifo : FilesEndingIn(dir, ".ifo")) {
        const std::string base = ifo.substr(0, ifo.size() - 4);
        // Both the index and the data must be there, under either name, before the .ifo is opened.
        if (source_data::FirstExisting(env, base, {".idx", ".idx.gz"}).empty() ||
            source_data::FirstExisting(env, base, {".dict", ".dict.dz"}).empty())
          continue;
        InstalledDict d;
        d.format = SourceFormat::kStarDict;
        d.path = ifo;
        d.stem = Stem(ifo, ".ifo");
        // The title is read first, so only files that pass as an .ifo are recorded as seen.
        if (!StarDictTitle(env, ifo, &d.title) || Seen(&seen, ifo)) continue;
        if (d.title.empty()) d.title = OneLine(Utf8ToUtf16(d.stem));
        found.push_back(std::move(d));
      }
    }
  }
  return found;
}

// A stem "my.dict" becomes "my-dict", or "my-dict-2" if that is taken.
std::u16string ImportNameFor(Env* env, const std::string& folder, const AppConfig& cfg,
                             const InstalledDict& dict) {
  std::u16string base = Utf8ToUtf16(dict.stem);
  for (char16_t& c : base) {
    switch (c) {
      case u'.':
      case u' ':
      case u',':
      case u';':
      case u'/':
      case u'\\':
        c = u'-';
        break;
      default:
        if (c < 0x20 || c == 0x7F) c = u'-';
    }
  }
  if (!IsValidDictionaryName(base)) base = u"Dictionary";
  // Files in the folder count even when cfg has no record of them, so a new name does not fall on
  // files already there.
  const auto taken = [&](const std::u16string& name) {
    for (const CDictInfo& d : cfg.m_arrDicts)
      if (d.m_strName == name) return true;
    return env->Exists(EntryFilePathIn(folder, name)) || env->Exists(IndexFilePathIn(folder, name));
  };
  if (!taken(base)) return base;
  // Numbering starts at 2, as the plain name stands for the first, and stops at the first free
  // number.
  for (int n = 2;; ++n) {
    const std::u16string name = base + u"-" + Utf8ToUtf16(std::to_string(n));
    if (!taken(name)) return name;
  }
}

}  // namespace lexara
