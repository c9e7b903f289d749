// A damaged offset index under a sound entry file. The first byte of the
// input picks one of a few fixed entry files and how an entry is added; the
// rest is Fuzz.DAT, dated after Fuzz.DIC, so that going by the file times
// it is up to date. The word base is opened, searched, one new entry is
// added (as the update adds it, or as the word editor stores it) and saved.
// Whatever the offset index held, no entry is lost:
//  - the open succeeds (the entry file is all it needs), and the entry file
//    still holds every line of the original (up to its first empty line,
//    where indexing stops) when the save begins;
//  - a save that succeeds leaves an entry file of exactly those lines and
//    the added one, each once, in headword order, each ended by one CR LF,
//    and indexes that point at its lines in order;
//  - a save that refuses leaves every file as it was before the save, with
//    the changes still marked;
//  - after the open, a search finds every headword of the original file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "fuzz_util.h"
#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using fuzz::ScratchFolder;

constexpr int64_t kEntryFileTime = 1500000000;
constexpr int64_t kIndexFileTime = kEntryFileTime + 10;

std::u16string U(std::string_view ascii) { return Utf8ToUtf16(ascii); }

// Headwords in ascending order, all letters and small, so that the search
// key of each is the headword itself.
const char* const kWords[] = {"a",    "able", "bat", "cat",  "cater", "dog",  "ear",  "fig", "gum",
                              "hat",  "ink",  "jam", "kite", "lamp",  "moon", "nut",  "owl", "pen",
                              "quiz", "rat",  "sun", "tea",  "urn",   "vase", "wolf", "yak", "z"};
constexpr size_t kWordCount = std::size(kWords);

std::u16string Line(size_t k, std::string_view sep = "@") {
  return U(std::string(kWords[k]) + std::string(sep) + "<b>" + kWords[k] + "</b> entry " +
           std::to_string(k));
}

// The entry files, as UTF-16 text with their line ends.
std::u16string Sorted() {
  std::u16string t;
  for (size_t k = 0; k < kWordCount; ++k) t += Line(k) + u"\r\n";
  return t;
}

std::u16string Unsorted() {
  std::u16string t;
  for (size_t k = 0; k < kWordCount; ++k) t += Line(k * 10 % kWordCount) + u"\r\n";
  return t;
}

// Equal headwords next to each other, and bare line feeds and extra CRs.
std::u16string Duplicates() {
  std::u16string t;
  for (size_t k = 0; k < kWordCount; ++k) {
    t += Line(k) + (k % 3 == 0 ? u"\n" : k % 3 == 1 ? u"\r\r\n" : u"\r\n");
    if (k == 3 || k == 14) t += U(std::string(kWords[k]) + "@another " + kWords[k]) + u"\r\n";
    if (k == 3) t += U("cat@a third cat\n");
  }
  return t;
}

// A first line without a separator (its headword is empty), and lines that
// use U+0001 because they hold no "@".
std::u16string OtherSeparators() {
  std::u16string t = U("a line without a headword\r\n");
  for (size_t k = 0; k < kWordCount; ++k) t += Line(k, k % 4 == 1 ? "\x01" : "@") + u"\r\n";
  return t;
}

std::u16string NoFinalLineFeed() {
  std::u16string t = Sorted();
  t.resize(t.size() - 2);
  return t;
}

// Lines behind an empty line are not part of the dictionary.
std::u16string EmptyLine() {
  std::u16string t;
  for (size_t k = 0; k < kWordCount; ++k) {
    if (k == 20) t += u"\n";
    t += Line(k) + u"\r\n";
  }
  return t;
}

using Fixture = std::u16string (*)();
const Fixture kFixtures[] = {Sorted,          Unsorted,        Duplicates,
                             OtherSeparators, NoFinalLineFeed, EmptyLine};
constexpr size_t kFixtureCount = std::size(kFixtures);

// New headwords: before, among and behind the others.
const char* const kAdded[] = {"ant", "mole", "zoo"};
constexpr size_t kAddedCount = std::size(kAdded);

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

using FileLine = fuzz::UnitLine;

std::vector<FileLine> LinesOf(std::string_view bytes) {
  return fuzz::SplitUnitLines(
      fuzz::Utf16Units(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::u16string WithoutTrailingCr(std::u16string_view s) {
  while (!s.empty() && s.back() == u'\r') s.remove_suffix(1);
  return std::u16string(s);
}

// The lines a save must keep, without their trailing CRs: those of the
// original file up to its first empty line, and the added one.
using Expected = std::set<std::u16string>;

Expected ExpectedLines(const std::vector<FileLine>& original) {
  Expected out;
  for (const FileLine& l : original) {
    if (l.text.empty()) break;  // indexing stops here
    out.insert(WithoutTrailingCr(l.text));
  }
  return out;
}

std::string Name(std::u16string_view line) { return "[" + Utf16ToUtf8(HeadwordOf(line)) + "]"; }

// The expected lines missing from an entry file, anywhere in it.
std::string Missing(std::string_view dic, const Expected& expected) {
  std::set<std::u16string> lines;
  for (const FileLine& l : LinesOf(dic)) lines.insert(WithoutTrailingCr(l.text));
  std::string missing;
  for (const std::u16string& line : expected)
    if (!lines.contains(line)) missing += " " + Name(line);
  return missing;
}

std::vector<uint64_t> Offsets(const std::string& bytes) {
  std::vector<uint64_t> out(bytes.size() / 8);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 8);
  return out;
}

struct Files {
  std::string dic, dat, working;
  bool operator==(const Files&) const = default;
};

Files ReadFiles(const std::string& dir) {
  return {ReadBytes(dir + "Fuzz.DIC"), ReadBytes(dir + "Fuzz.DAT"),
          ReadBytes(dir + kWorkingIndexName)};
}

void CheckSaved(CWordString& ws, const std::string& dir, const Expected& expected) {
  FUZZ_CHECK(!ws.m_bModified);
  const std::string dic = ReadBytes(dir + "Fuzz.DIC");
  FUZZ_CHECK(ws.m_nSavedDicLength == dic.size());
  const std::vector<FileLine> lines = LinesOf(dic);
  // Everything that is wrong is named before the first check fails.
  std::string made_up, twice, unordered, badly_ended;
  std::set<std::u16string> saved;
  std::u16string_view previous;
  for (size_t i = 0; i < lines.size(); ++i) {
    const FileLine& l = lines[i];
    const bool crlf = l.ended && !l.text.empty() && l.text.back() == u'\r';
    const std::u16string_view text =
        std::u16string_view(l.text).substr(0, l.text.size() - (crlf ? 1 : 0));
    if (!crlf || WithoutTrailingCr(text) != text) badly_ended += " " + std::to_string(i);
    if (i > 0 && CompareHeadwords(HeadwordOf(text), HeadwordOf(previous)) < 0)
      unordered += " " + Name(text);
    previous = text;
    if (!expected.contains(std::u16string(text))) made_up += " " + Name(text);
    if (!saved.insert(std::u16string(text)).second) twice += " " + Name(text);
  }
  const std::string lost = Missing(dic, expected);
  if (!(lost + made_up + twice + unordered + badly_ended).empty())
    std::fprintf(stderr,
                 "saved entry file of %zu lines: lost:%s; made up:%s; twice:%s; out of "
                 "order:%s; lines not ended by one CR LF:%s\n",
                 lines.size(), lost.c_str(), made_up.c_str(), twice.c_str(), unordered.c_str(),
                 badly_ended.c_str());
  FUZZ_CHECK(lost.empty());
  FUZZ_CHECK(made_up.empty());
  FUZZ_CHECK(twice.empty());
  FUZZ_CHECK(unordered.empty());
  FUZZ_CHECK(badly_ended.empty());
  FUZZ_CHECK(lines.size() == expected.size());
  // Both indexes describe the new file: every line, in order.
  std::vector<uint64_t> dat = Offsets(ReadBytes(dir + "Fuzz.DAT"));
  FUZZ_CHECK(dat.size() == lines.size() + 1);
  FUZZ_CHECK(dat.back() == dic.size());
  dat.pop_back();
  const std::vector<uint64_t> working = Offsets(ReadBytes(dir + kWorkingIndexName));
  FUZZ_CHECK(working == dat);
  for (size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(dat[i] == lines[i].start);
  FUZZ_CHECK(ws.GetWordCount() == lines.size());
  FUZZ_CHECK(!Exists(ws.SaveFilePath()));
  FUZZ_CHECK(!Exists(ws.ScratchIndexPath()));
}

void Run(uint8_t selector, std::string_view dat) {
  const std::u16string text = kFixtures[selector % kFixtureCount]();
  const std::string original = fuzz::Utf16Bytes(text);
  const std::u16string added(U(kAdded[selector / kFixtureCount % kAddedCount]));
  const bool as_editor = selector / (kFixtureCount * kAddedCount) % 2 == 1;

  const std::string& dir = ScratchFolder();
  fuzz::ClearFolder(dir);
  fuzz::WriteBytes(dir + "Fuzz.DIC", original);
  fuzz::WriteBytes(dir + "Fuzz.DAT", dat);
  FUZZ_CHECK(Env::Default()->SetModTime(dir + "Fuzz.DIC", kEntryFileTime).ok());
  FUZZ_CHECK(Env::Default()->SetModTime(dir + "Fuzz.DAT", kIndexFileTime).ok());

  Expected expected = ExpectedLines(LinesOf(original));
  std::set<std::u16string> headwords;
  for (const std::u16string& line : expected)
    if (!HeadwordOf(line).empty()) headwords.insert(std::u16string(HeadwordOf(line)));
  FUZZ_CHECK(!headwords.contains(added));

  static fuzz::NoSyncEnv* const env = [] {
    auto* e = new fuzz::NoSyncEnv();
    fuzz::ReportAtExit(
        [e] { return "offset_index_fuzz: " + std::to_string(e->maps()) + " mappings handed out"; });
    return e;
  }();
  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(u"Fuzz");
  CWordString ws(env, dir, &cfg);
  FUZZ_CHECK(ws.OpenWordBase());

  // The search, looked at after the save: a loss is reported first.
  bool all_found = true;
  for (const std::u16string& head : headwords) all_found = all_found && ws.WordExists(head);
  std::u16string entry;
  bool exact = false;
  const uint64_t count = ws.GetWordCount();
  const uint64_t at = ws.FindWord(u"lake", &entry, &exact);
  FUZZ_CHECK(count == 0 ? at == kNoPosition : at < count);

  const std::u16string entry_text = u"<i>" + added + u"</i> new";
  bool stored = false;
  if (as_editor) {
    uint64_t index = 0;
    stored = ws.StoreEntry(false, added, entry_text, &index) == CWordString::StoreResult::kStored;
    if (stored) FUZZ_CHECK(index < ws.GetWordCount());
  } else {
    stored = ws.AddEntry(added, entry_text);
  }
  if (stored) expected.insert(added + u"@" + entry_text);
  // Saved even when nothing was stored: the save is what is being tried.
  ws.m_bModified = true;

  const Files before = ReadFiles(dir);
  {
    const std::string missing = Missing(before.dic, expected);
    if (!missing.empty())
      std::fprintf(stderr, "entry file before the save: lost:%s\n", missing.c_str());
    FUZZ_CHECK(missing.empty());
  }
  if (ws.SaveChanges()) {
    CheckSaved(ws, dir, expected);
  } else {
    FUZZ_CHECK(ws.m_bModified);
    FUZZ_CHECK(ReadFiles(dir) == before);
  }
  FUZZ_CHECK(all_found);
}

}  // namespace
}  // namespace lexara

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lexara::Run(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
