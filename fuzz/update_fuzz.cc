// The update from text on a small dictionary ("a", "cat", "z"), written
// fresh for every input. The input is read as UTF-16LE code units (an odd
// last byte is dropped), split into lines and merged. Afterwards:
//  - the split matches a plain split at LF, CR LF and lone CR;
//  - the counts add up, and the working index grew by the entries added;
//  - the working index is still in headword order, the original entries are
//    found with their texts, and every new entry has a new, non-empty key
//    taken from one of the lines and is found by it;
//  - the same lines added one by one, each searched for and added with
//    AddEntry on a copy of the dictionary, leave the same entry file, working
//    index and counts;
//  - saving keeps exactly the same lines.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "fuzz_util.h"
#include "wordbase/entry_line.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

struct Original {
  std::u16string headword, text;
};
const Original kOriginals[] = {{u"a", u"a"}, {u"cat", u"x"}, {u"z", u"z"}};

// The lines of a text broken at LF, CR LF and a lone CR.
std::vector<std::u16string> PlainSplit(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(text[i]);
    }
  }
  return lines;
}

// The lines of the working index, in its order.
std::vector<std::u16string> IndexLines(CWordString& ws) {
  EntryReader reader(ws);
  const uint64_t n = reader.Count();
  std::vector<std::u16string> lines(n);
  FUZZ_CHECK(n == 0 || reader.OpenEntries());
  for (uint64_t i = 0; i < n; ++i) FUZZ_CHECK(reader.LineAtOffset(reader.Offset(i), &lines[i]));
  return lines;
}

void CheckOrder(const std::vector<std::u16string>& lines) {
  for (size_t i = 1; i < lines.size(); ++i)
    FUZZ_CHECK(CompareHeadwords(HeadwordOf(lines[i - 1]), HeadwordOf(lines[i])) <= 0);
}

void CheckOriginals(CWordString& ws) {
  for (const Original& o : kOriginals) {
    std::u16string entry;
    bool exact = false;
    const uint64_t at = ws.FindWord(o.headword, &entry, &exact);
    FUZZ_CHECK(exact);
    FUZZ_CHECK(entry == o.text);
    FUZZ_CHECK(ws.ReadEntryLine(at) == o.headword + u"@" + o.text + u"\r");
  }
}

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The update's outcome reached the slow way: every line searched for in the
// dictionary as it stands, and a new one added with AddEntry.
UpdateCounts OneByOne(CWordString& ws, const std::vector<std::u16string>& lines) {
  UpdateCounts counts;
  for (std::u16string line : lines) {
    if (line.size() > 999) line.resize(999);
    if (line.empty()) continue;
    ++counts.total;
    const std::u16string_view head = HeadwordOf(line);
    if (head.size() > 40) continue;
    const std::u16string key = ws.MapCase(KeepLetters(head));
    std::u16string text;
    for (char16_t c : GetEntryText(line))
      if (c != u'\n') text.push_back(c);
    if (key.empty() || ws.WordExists(key)) continue;
    FUZZ_CHECK(ws.AddEntry(key, text));
    ++counts.added;
  }
  return counts;
}

}  // namespace
}  // namespace lexara

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lexara;
  const std::u16string text = fuzz::Utf16Units(data, size);

  const std::string& dir = fuzz::ScratchFolder();
  fuzz::ClearFolder(dir);
  std::u16string dic;
  for (const auto& o : kOriginals) dic += o.headword + u"@" + o.text + u"\r\n";
  fuzz::WriteBytes(dir + "Base.DIC", fuzz::Utf16Bytes(dic));
  const std::string ref_dir = dir + "ref/";
  std::filesystem::create_directory(ref_dir);
  fuzz::WriteBytes(ref_dir + "Base.DIC", fuzz::Utf16Bytes(dic));

  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(u"Base");
  static fuzz::NoSyncEnv env;
  CWordString ws(&env, dir, &cfg);
  FUZZ_CHECK(ws.OpenWordBase());
  const std::vector<std::u16string> before = IndexLines(ws);
  FUZZ_CHECK(before.size() == std::size(kOriginals));
  CheckOrder(before);

  const std::vector<std::u16string> lines = SplitUpdateText(text);
  FUZZ_CHECK(lines == PlainSplit(text));
  int32_t non_empty = 0;
  std::set<std::u16string> line_keys;
  for (const auto& l : lines) {
    if (!l.empty()) ++non_empty;
    // The update reads no further into a line than its first 999 units, so
    // a separator behind them does not count: the headword may end at an
    // earlier U+0001 instead.
    line_keys.insert(ws.MapCase(KeepLetters(HeadwordOf(std::u16string_view(l).substr(0, 999)))));
  }

  const UpdateCounts counts = UpdateFromLines(ws, lines, NullProgress());
  FUZZ_CHECK(0 <= counts.added);
  FUZZ_CHECK(counts.added <= counts.total);
  FUZZ_CHECK(static_cast<size_t>(counts.total) <= lines.size());
  FUZZ_CHECK(counts.total == non_empty);
  FUZZ_CHECK(ws.m_bModified == (counts.added > 0));

  CWordString ref(&env, ref_dir, &cfg);
  FUZZ_CHECK(ref.OpenWordBase());
  FUZZ_CHECK(OneByOne(ref, lines) == counts);
  FUZZ_CHECK(ReadBytes(ref_dir + "Base.DIC") == ReadBytes(dir + "Base.DIC"));
  FUZZ_CHECK(ref.working_index() == ws.working_index());

  const std::vector<std::u16string> after = IndexLines(ws);
  FUZZ_CHECK(after.size() == before.size() + static_cast<size_t>(counts.added));
  CheckOrder(after);
  CheckOriginals(ws);

  // The new entries: each key new, not empty, from the text, found by itself.
  std::set<std::u16string> keys;
  for (const Original& o : kOriginals) keys.insert(o.headword);
  for (const auto& line : after) {
    const std::u16string head(HeadwordOf(line));
    if (head == u"a" || head == u"cat" || head == u"z") continue;
    FUZZ_CHECK(!head.empty());
    FUZZ_CHECK(ws.MapCase(KeepLetters(head)) == head);
    FUZZ_CHECK(line_keys.count(head) == 1);
    FUZZ_CHECK(keys.insert(head).second);
    std::u16string entry;
    bool exact = false;
    const uint64_t at = ws.FindWord(head, &entry, &exact);
    FUZZ_CHECK(exact);
    FUZZ_CHECK(ws.ReadEntryLine(at) == line);
  }
  FUZZ_CHECK(keys.size() == after.size());

  if (counts.added > 0) {
    FUZZ_CHECK(ws.SaveChanges());
    FUZZ_CHECK(!ws.m_bModified);
    FUZZ_CHECK(IndexLines(ws) == after);
    CheckOriginals(ws);
  }
  return 0;
}
