/*
 * Turns the open word base into a list of ExportItems and hands that list to the StarDict or the
 * tab writer. ExportDictionary reads the entry lines one by one and has SplitEntry take each text
 * apart into headword, article and, for StarDict, the merged headwords. LeadAt decides whether a
 * bold lead counts as a headword, by undoing the escaping and checking that the import's own
 * functions give the same lead and key again. Writing starts only after the last entry has been
 * read, so a read error leaves the target untouched. WriteReplacing and OneLine are helpers
 * declared in the header for use outside these functions too.
 */
#include "formats/export.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/text.h"
#include "formats/compressed.h"
#include "formats/import.h"
#include "formats/stardict.h"
#include "formats/tab.h"
#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using source_data::ProgressPhase;

// Blocks in which the exports are written.
constexpr size_t kWriteBlock = 1 << 20;

// One pass from left to right, never looking again at what it produced: "&amp;lt;" gives "&lt;",
// not "<". An '&' that starts none of the four references is copied as it is.
std::u16string UnescapeText(std::u16string_view s) {
  static constexpr std::pair<std::u16string_view, char16_t> kRefs[] = {
      {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}};
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == u'&') {
      for (const auto& [ref, c] : kRefs) {
        if (s.substr(i, ref.size()) == ref) {
          out.push_back(c);
          i += ref.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(s[i++]);
  }
  return out;
}

}  // namespace

// Writes bytes to path + ".part", syncs it and renames it to path.
Status WriteReplacing(Env* env, const std::string& path, const std::string& bytes) {
  const std::string part = path + ".part";
  std::unique_ptr<File> f;
  Status st = env->Open(part, OpenMode::kCreateFresh, &f);
  // Stops at the first failed block. Empty bytes skip the loop and still leave an empty file.
  for (size_t at = 0; st.ok() && at < bytes.size(); at += kWriteBlock)
    st = f->Write(bytes.data() + at, std::min(kWriteBlock, bytes.size() - at));
  // Synced before the rename, so that path does not come to name contents that have not reached
  // the disk.
  if (st.ok()) st = f->Sync();
  // Closed first, since some systems refuse to rename an open file.
  f.reset();
  if (st.ok()) st = env->Rename(part, path);
  // Its own result is dropped: the caller gets the error that stopped the writing.
  if (!st.ok()) env->Remove(part);
  return st;
}

// Each CR and each LF becomes a space of its own, so a CR LF pair leaves two.
std::string OneLine(std::u16string_view s) {
  std::u16string t(s);
  for (char16_t& c : t)
    if (c == u'\r' || c == u'\n') c = u' ';
  return Utf16ToUtf8(t);
}

bool ParseExportFormat(std::string_view name, ExportFormat* format) {
  if (name == "stardict")
    *format = ExportFormat::kStarDict;
  else if (name == "tab")
    *format = ExportFormat::kTab;
  else
    return false;
  return true;
}

namespace {

// Whether text holds at `at` a bold lead as an import writes it for a
// headword that folds to key: "<b>", the escaped headword, "</b>". The
// headword goes to *word, and *end is where the lead ends.
bool LeadAt(const CWordString& ws, std::u16string_view key, std::u16string_view text, size_t at,
            std::u16string* word, size_t* end) {
  constexpr std::u16string_view kOpen = u"<b>", kClose = u"</b>";
  // at may equal text.size(), as after a closing "<hr>"; beyond that substr would throw.
  if (text.substr(at, kOpen.size()) != kOpen) return false;
  const size_t close = text.find(kClose, at + kOpen.size());
  if (close == std::u16string_view::npos) return false;
  const std::u16string_view lead = text.substr(at + kOpen.size(), close - at - kOpen.size());
  if (lead.find(u'<') != std::u16string_view::npos) return false;
  // A bare '&' in the lead survives this step but fails the check below, because EscapeText would
  // make it "&amp;".
  std::u16string w = UnescapeText(lead);
  // Only a lead that an import would write again the same way, under the
  // same key.
  if (w.empty() || DisplayHeadword(w) != w || EscapeText(w) != lead ||
      ws.MapCase(KeepLetters(w)) != key)
    return false;
  *word = std::move(w);
  *end = close + kClose.size();
  return true;
}

}  // namespace

void SplitEntry(const CWordString& ws, std::u16string_view key, std::u16string_view text,
                std::u16string* headword, std::u16string* article,
                std::vector<std::u16string>* merged) {
  if (merged) merged->clear();
  std::u16string word;
  size_t end = 0;
  // For key "cat" and text "<b>Cat</b> x", end is 10, the blank there is dropped and the article
  // is "x". With anything else after the lead, the whole text stays the article, so nothing is
  // lost.
  if (LeadAt(ws, key, text, 0, &word, &end) && (end == text.size() || text[end] == u' ')) {
    *headword = std::move(word);
    *article = std::u16string(end == text.size() ? u"" : text.substr(end + 1));
  } else {
    *headword = DisplayHeadword(key);
    *article = std::u16string(text);
  }
  if (!merged) return;
  constexpr std::u16string_view kRule = u"<hr>";
  // An article may hold rules of its own; those without a fitting lead behind them are passed
  // over.
  for (size_t at = text.find(kRule); at != std::u16string_view::npos;
       at = text.find(kRule, at + kRule.size())) {
    if (!LeadAt(ws, key, text, at + kRule.size(), &word, &end)) continue;
    // The "<hr>" case is a merged article without markup, which an import writes with no blank
    // after its lead.
    if (end != text.size() && text[end] != u' ' && text.substr(end, kRule.size()) != kRule)
      continue;
    if (word == *headword || std::find(merged->begin(), merged->end(), word) != merged->end())
      continue;
    merged->push_back(std::move(word));
  }
}

Status ExportDictionary(CWordString& ws, ExportFormat format, const std::string& target,
                        ExportCounts* counts, ProgressSink* progress) {
  *counts = {};
  Env* env = ws.env();
  std::vector<ExportItem> items;
  {
    EntryReader reader(ws);
    reader.SetWindow(1 << 20);
    const uint64_t n = reader.Count();
    if (!reader.OpenEntries()) return Status::IOError("cannot read " + ws.EntryFilePath());
    ProgressPhase phase(progress, u"Exporting", n);
    items.reserve(n);
    std::u16string line, headword, article;
    std::vector<std::u16string> merged;
    for (uint64_t i = 0; i < n; ++i) {
      reader.LineAt(i, &line);
      // An empty line means a failed read here, and it ends the whole export rather than dropping
      // one entry.
      if (line.empty())
        return Status::IOError("cannot read entry " + std::to_string(i) + " of " +
                               ws.EntryFilePath());
      SplitEntry(ws, HeadwordOf(line), GetEntryText(line), &headword, &article,
                 format == ExportFormat::kStarDict ? &merged : nullptr);
      if (headword.empty()) {
        ++counts->skipped;
        continue;
      }
      // The headword needs no OneLine: on both paths of SplitEntry it has the form DisplayHeadword
      // gives, with control characters already turned into spaces.
      ExportItem item{Utf16ToUtf8(headword), OneLine(article)};
      if (format == ExportFormat::kStarDict)
        for (const std::u16string& m : merged) item.synonyms.push_back(Utf16ToUtf8(m));
      items.push_back(std::move(item));
      phase.At(i + 1);
    }
  }
  // Taken now, because the StarDict call below moves items away.
  const uint64_t counted = items.size();

  uint64_t synonyms = 0;
  const Status st =
      format == ExportFormat::kTab
          ? WriteTab(env, target, items)
          : WriteStarDict(env, target, std::move(items), ws.config()->CurrentDict(), &synonyms);
  // After a failed write, entries and synonyms stay 0, while skipped keeps what the reading
  // counted.
  if (!st.ok()) return st;
  counts->entries = counted;
  counts->synonyms = synonyms;
  return Status::OK();
}

}  // namespace lexara
