#include "formats/import.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <utility>

#include "base/text.h"
#include "config/dict_info.h"
#include "formats/compressed.h"
#include "wordbase/dict_files.h"
#include "wordbase/entry_line.h"
#include "wordbase/leftovers.h"
#include "wordbase/offset_index.h"
#include "wordbase/paths.h"

namespace lexara {
namespace {

using source_data::ProgressPhase;

// Blocks in which the entry file and the exports are written.
constexpr size_t kWriteBlock = 1 << 20;

// --- writing -------------------------------------------------------------

// An article as its entry shows it, appended to *line: <b>headword</b>,
// then a space and the article's markup when it has any (without a first
// line that says the headword again: key is the headword's search key,
// made by folding). shown is scratch storage.
bool AppendArticle(Source* source, size_t article, std::u16string_view key,
                   const KeyFolding& folding, std::u16string* line, std::u16string* shown,
                   SourceError* fault) {
  const SourceArticle& a = source->articles()[article];
  shown->assign(source->ShownHeadword(article));
  for (char16_t& c : *shown)
    if (c < 0x20 || c == 0x7F) c = u' ';  // as DisplayHeadword shows it
  std::u16string_view trimmed(*shown);
  while (!trimmed.empty() && IsSpace(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && IsSpace(trimmed.back())) trimmed.remove_suffix(1);
  *line += u"<b>";
  AppendEscaped(trimmed, line);
  *line += u"</b> ";
  const size_t at = line->size();
  if (!source->AppendArticleText(article, {a.headword, key, &folding}, line, fault)) return false;
  if (line->size() == at) line->pop_back();  // no markup, no space
  return true;
}

// A key for a message: UTF-8, cut to 64 units.
std::string key_text(std::u16string_view key) {
  return Utf16ToUtf8(key.substr(0, 64)) + (key.size() > 64 ? "..." : "");
}

// Writes units as UTF-16LE.
Status WriteUnits(File* f, const std::u16string& units, std::string* bytes) {
  if constexpr (std::endian::native == std::endian::little)
    return f->Write(units.data(), units.size() * sizeof(char16_t));
  bytes->resize(units.size() * 2);
  char* p = bytes->data();
  for (char16_t c : units) {
    *p++ = static_cast<char>(c & 0xFF);
    *p++ = static_cast<char>(c >> 8);
  }
  return f->Write(bytes->data(), bytes->size());
}

// Writes the planned entries as key@text CR LF lines of UTF-16LE, as a save
// does, reading the articles of each entry as it is written, and makes the
// file durable; folding made the plan's keys. The lines are gathered in code
// units and written whenever they reach kWriteBlock bytes.
Status WriteEntryLines(Env* env, const std::string& path, Source* source, const EntryPlan& plan,
                       const KeyFolding& folding, uint64_t most_bytes,
                       const std::string& source_path, ProgressSink* progress) {
  ProgressPhase phase(progress, u"Writing", plan.entries);
  std::unique_ptr<File> f;
  Status st = env->Open(path, OpenMode::kCreateFresh, &f);
  const auto write_fault = [&] {
    return Status::FromSystem(st.code(), "cannot write " + path + ": " + st.message(), st.reason());
  };
  if (!st.ok()) return write_fault();
  std::u16string lines, shown;
  lines.reserve(kWriteBlock / sizeof(char16_t) + 4096);
  std::string bytes;  // for a machine that is not little-endian
  const std::vector<SourceArticle>& articles = source->articles();
  std::vector<uint64_t> bodies;  // of the entry being built
  uint64_t done = 0;
  uint64_t written = 0;  // bytes of the lines before this block
  // A fault at the article that made the output too long.
  const auto too_long = [&](size_t article, const std::string& what) {
    SourceError fault = source->PlaceOf(article);
    if (fault.file.empty()) fault.file = source_path;
    fault.what = what;
    return Status::Corruption(fault.Message());
  };
  for (size_t first = 0; first < plan.items.size();) {
    const std::u16string& key = plan.items[first].key;
    const size_t entry_start = lines.size();
    lines += key;
    lines += u'@';
    size_t end = first;
    bodies.clear();
    for (; end < plan.items.size() && plan.items[end].key == key; ++end) {
      const SourceArticle& a = articles[plan.items[end].article];
      if (std::find(bodies.begin(), bodies.end(), a.body) != bodies.end())
        continue;  // its text is in the entry already
      if (!bodies.empty()) lines += u"<hr>";
      SourceError fault;
      if (!AppendArticle(source, plan.items[end].article, key, folding, &lines, &shown, &fault))
        return fault.ToStatus();
      bodies.push_back(a.body);
      const uint64_t entry_bytes = (lines.size() - entry_start) * sizeof(char16_t);
      if (entry_bytes > kMaxEntryLineBytes)
        return too_long(plan.items[end].article,
                        "an entry longer than 64 MiB, the most written (" + key_text(key) + ")");
      if (written + lines.size() * sizeof(char16_t) > most_bytes)
        return too_long(plan.items[end].article,
                        "the entries would take more than " + std::to_string(most_bytes >> 20) +
                            " MiB, the most written for this source (--max-growth raises it)");
    }
    lines += u"\r\n";
    if (lines.size() * sizeof(char16_t) >= kWriteBlock) {
      if (st = WriteUnits(f.get(), lines, &bytes); !st.ok()) return write_fault();
      written += lines.size() * sizeof(char16_t);
      lines.clear();
      // An entry that was long leaves no long buffer behind it.
      if (lines.capacity() > 2 * kWriteBlock) {
        lines.shrink_to_fit();
        lines.reserve(kWriteBlock / sizeof(char16_t) + 4096);
      }
    }
    phase.At(++done);
    first = end;
  }
  if (!lines.empty())
    if (st = WriteUnits(f.get(), lines, &bytes); !st.ok()) return write_fault();
  if (st = f->Sync(); !st.ok()) return write_fault();
  return Status::OK();
}

// Sorts the items by key, then article (they come in article order),
// through the first six code units of each key packed in two numbers, an
// order of sixteen bytes an item: most comparisons are of numbers, and only
// keys that start alike are compared in full. (No key holds a U+0000, so a
// short key packed with zeros sorts before the keys it starts.)
void SortItems(std::vector<EntryPlan::Item>* items) {
  if (items->size() > std::numeric_limits<uint32_t>::max()) {  // not in 32 bits: as they are
    std::sort(items->begin(), items->end(), [](const EntryPlan::Item& a, const EntryPlan::Item& b) {
      const int c = a.key.compare(b.key);
      return c != 0 ? c < 0 : a.article < b.article;
    });
    return;
  }
  struct Sortable {
    uint64_t head;   // code units 0..3
    uint32_t head2;  // 4 and 5
    uint32_t item;
  };
  static_assert(sizeof(Sortable) == 16);
  std::vector<Sortable> order(items->size());
  for (size_t k = 0; k < order.size(); ++k) {
    const std::u16string& key = (*items)[k].key;
    const auto unit = [&](size_t i) -> uint64_t { return i < key.size() ? key[i] : 0; };
    order[k] = {unit(0) << 48 | unit(1) << 32 | unit(2) << 16 | unit(3),
                static_cast<uint32_t>(unit(4) << 16 | unit(5)), static_cast<uint32_t>(k)};
  }
  std::sort(order.begin(), order.end(), [&](const Sortable& a, const Sortable& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.head2 != b.head2) return a.head2 < b.head2;
    const int c = (*items)[a.item].key.compare((*items)[b.item].key);
    return c != 0 ? c < 0 : a.item < b.item;
  });
  // The items put in that order where they are, one cycle of the
  // permutation at a time (a place that is done gets its own number).
  for (size_t k = 0; k < order.size(); ++k) {
    if (order[k].item == k) continue;
    EntryPlan::Item held = std::move((*items)[k]);
    size_t to = k;
    for (size_t from = order[to].item; from != k; from = order[to].item) {
      (*items)[to] = std::move((*items)[from]);
      order[to].item = static_cast<uint32_t>(to);
      to = from;
    }
    (*items)[to] = std::move(held);
    order[to].item = static_cast<uint32_t>(to);
  }
}

// Writes the offset index of the entry file at entries_path to index_path
// and makes it durable, after checking that the file reads back as the
// `entries` lines, in order, that were written.
Status WriteScratchIndex(Env* env, const std::string& entries_path, const std::string& index_path,
                         uint64_t entries, ProgressSink* progress) {
  std::vector<uint64_t> records;
  uint64_t first_unordered = kNoPosition;
  {
    std::unique_ptr<File> dic;
    Status st = env->Open(entries_path, OpenMode::kRead, &dic);
    if (st.ok()) st = ScanEntryLines(dic.get(), progress, &records, &first_unordered);
    if (!st.ok())
      return Status::FromSystem(st.code(), "cannot read " + entries_path + ": " + st.message(),
                                st.reason());
  }
  if (records.size() != entries + 1 || first_unordered != kNoPosition)
    return Status::Corruption(entries_path + " holds " + std::to_string(records.size() - 1) +
                              " lines, " + std::to_string(entries) +
                              " entries in order were written");
  std::string bytes;
  bytes.reserve(records.size() * 8);
  for (uint64_t r : records)
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<char>(r >> (8 * b) & 0xFF));
  std::unique_ptr<File> dat;
  Status st = env->Open(index_path, OpenMode::kCreateFresh, &dat);
  if (st.ok()) st = dat->Write(bytes.data(), bytes.size());
  if (st.ok()) st = dat->Sync();
  if (!st.ok())
    return Status::FromSystem(st.code(), "cannot write " + index_path + ": " + st.message(),
                              st.reason());
  return Status::OK();
}

bool HasRecord(const AppConfig& cfg, const std::u16string& name) {
  for (const CDictInfo& d : cfg.m_arrDicts)
    if (d.m_strName == name) return true;
  return false;
}

}  // namespace

// --- public --------------------------------------------------------------

std::u16string DisplayHeadword(std::u16string_view headword) {
  std::u16string h(headword);
  for (char16_t& c : h)
    if (c < 0x20 || c == 0x7F) c = u' ';
  return Trim(h);
}

bool ParseCaseMode(std::string_view name, CaseMode* mode) {
  if (name == "auto")
    *mode = CaseMode::kAuto;
  else if (name == "latin")
    *mode = CaseMode::kLatin;
  else
    return false;
  return true;
}

void ChooseCaseStrings(const std::vector<SourceArticle>& articles, CaseMode mode,
                       std::u16string* upcase, std::u16string* locase,
                       std::u16string_view alphabet) {
  *upcase = kDefaultUpCase;
  *locase = kDefaultLoCase;
  if (mode != CaseMode::kAuto) return;
  const auto single_unit = [](UChar32 c) { return c < 0xD800 || (c > 0xDFFF && c <= 0xFFFF); };
  std::vector<bool> seen(0x10000, false);
  for (const SourceArticle& a : articles)
    for (char16_t c : a.headword) seen[c] = true;
  for (char16_t c : alphabet) seen[c] = true;
  // The capitals that fold a letter of the headwords: the capital of a
  // small letter, and a capital itself (whose small letter may be missing
  // from the headwords; a typed one finds it all the same).
  std::vector<bool> capital(0x10000, false);
  for (UChar32 c = 0; c < 0x10000; ++c) {
    if (!seen[c] || !single_unit(c)) continue;
    if (u_isupper(c)) capital[c] = true;
    if (const UChar32 up = u_toupper(c); up != c && single_unit(up)) capital[up] = true;
  }
  // Each as the pair of it and its small letter, in the order of the small
  // letters; a capital already among the Latin pairs keeps its place there.
  std::vector<std::pair<char16_t, char16_t>> pairs;  // small, capital
  for (UChar32 c = 0; c < 0x10000; ++c) {
    if (!capital[c]) continue;
    const UChar32 small = u_tolower(c);
    if (small == c || !single_unit(small)) continue;
    if (upcase->find(static_cast<char16_t>(c)) != std::u16string::npos) continue;
    pairs.emplace_back(static_cast<char16_t>(small), static_cast<char16_t>(c));
  }
  std::sort(pairs.begin(), pairs.end());
  for (const auto& [small, cap] : pairs) {
    if (upcase->size() >= kMaxCaseStringLength) break;
    upcase->push_back(cap);
    locase->push_back(small);
  }
}

std::u16string ShortenInfo(std::u16string_view info) {
  if (info.size() <= kMaxInfoLength) return std::u16string(info);
  size_t n = kMaxInfoLength - 1;                            // room for the ellipsis
  if (info[n - 1] >= 0xD800 && info[n - 1] <= 0xDBFF) --n;  // not half a pair
  std::u16string out = TrimEnd(info.substr(0, n));
  out += u'\u2026';
  return out;
}

EntryPlan PlanEntries(const std::vector<SourceArticle>& articles, const KeyFolding& folding) {
  EntryPlan plan;
  plan.items.reserve(articles.size());
  for (size_t k = 0; k < articles.size(); ++k) {
    std::u16string key = folding.Key(articles[k].headword);
    if (key.empty())
      ++plan.skipped;
    else
      plan.items.push_back({std::move(key), k});
  }
  SortItems(&plan.items);
  for (size_t k = 0; k < plan.items.size(); ++k)
    if (k == 0 || plan.items[k].key != plan.items[k - 1].key) ++plan.entries;
  plan.merges = plan.items.size() - plan.entries;
  return plan;
}

Status ImportDictionary(Env* env, const std::string& folder, AppConfig* cfg, SourceFormat format,
                        const std::string& source_path, std::u16string_view typed_name,
                        CaseMode cases, ProgressSink* progress, Prompts* prompts,
                        ImportCounts* counts, const ImportLimits& limits) {
  const SourceOpener open = [&](std::unique_ptr<Source>* source) {
    return OpenSource(env, format, source_path, source, progress);
  };
  return ImportFromSource(env, folder, cfg, open, source_path, typed_name, cases, progress, prompts,
                          counts, limits);
}

Status ImportFromSource(Env* env, const std::string& folder, AppConfig* cfg,
                        const SourceOpener& open_source, const std::string& source_path,
                        std::u16string_view typed_name, CaseMode cases, ProgressSink* progress,
                        Prompts* prompts, ImportCounts* counts, const ImportLimits& limits) {
  *counts = {};
  const std::u16string name = Trim(typed_name);
  if (!IsValidDictionaryName(name)) {
    prompts->ShowMessage(u"Incorrect name!");
    return Status::InvalidArgument("Incorrect name!");
  }
  // An import or save that was killed before may have left its files.
  ClearKilledWrites(env, folder, *cfg);
  const std::string entry_path = EntryFilePathIn(folder, name);
  const std::string index_path = IndexFilePathIn(folder, name);
  if (HasRecord(*cfg, name) || env->Exists(entry_path) || env->Exists(index_path)) {
    prompts->ShowMessage(u"Dictionary already exists!");
    return Status::InvalidArgument("Dictionary already exists!");
  }

  std::unique_ptr<Source> source;
  if (Status st = open_source(&source); !st.ok()) return st;
  counts->articles = source->articles().size();
  counts->language = source->language();

  // The keys are folded with the strings the new record will have.
  std::u16string upcase, locase;
  ChooseCaseStrings(source->articles(), cases, &upcase, &locase, source->alphabet());
  const std::u16string info = ShortenInfo(source->info());
  const KeyFolding folding(upcase, locase);
  EntryPlan plan = PlanEntries(source->articles(), folding);
  counts->merges = plan.merges;
  counts->skipped = plan.skipped;
  if (plan.entries == 0)
    return Status::Corruption(source_path + ": holds no article whose headword has a letter");

  // The files are written under scratch names that are no dictionary's,
  // and take the dictionary's names only once its record is written: a
  // process killed at any point leaves nothing under the name without a
  // record, and a record whose files are still under the scratch names has
  // them put in place by the next writer (ClearKilledWrites). Until the
  // record is written, whatever fails takes the scratch files with it.
  const std::string scratch_entries = ImportEntryScratchPathIn(folder, name);
  const std::string scratch_index = ImportIndexScratchPathIn(folder, name);
  const auto fail = [&](Status why) {
    env->Remove(scratch_entries);
    env->Remove(scratch_index);
    env->SyncDir(folder);
    return why;
  };
  {
    // The measure of the output: the source's text, or its file where the
    // source does not tell.
    uint64_t text_bytes = source->TextBytes();
    if (text_bytes == 0) {
      std::unique_ptr<File> f;
      if (env->Open(source_path, OpenMode::kRead, &f).ok()) f->Size(&text_bytes);
    }
    const uint64_t growth = std::max<uint64_t>(limits.growth, 1);
    const uint64_t most_bytes = text_bytes > (~uint64_t{0} - kImportOutputMargin) / growth
                                    ? ~uint64_t{0}
                                    : text_bytes * growth + kImportOutputMargin;
    source->LimitArticleUnits(kMaxEntryLineBytes / sizeof(char16_t));
    const Status written = WriteEntryLines(env, scratch_entries, source.get(), plan, folding,
                                           most_bytes, source_path, progress);
    source.reset();  // its files are closed and its index freed
    plan.items = {};
    if (!written.ok()) return fail(written);
  }
  if (Status st = WriteScratchIndex(env, scratch_entries, scratch_index, plan.entries, progress);
      !st.ok())
    return fail(st);

  AppConfig next = *cfg;
  CDictInfo record = NewDictionaryRecord(name);
  record.m_strUpCase = upcase;
  record.m_strLoCase = locase;
  record.m_strInfo = info;
  next.m_arrDicts.push_back(std::move(record));
  // A current dictionary without an entry file (a new folder's defaults)
  // gives way to the one imported, as it does to a new one.
  const bool current_missing = cfg->m_nCurDict < 0 ||
                               static_cast<size_t>(cfg->m_nCurDict) >= cfg->m_arrDicts.size() ||
                               !env->Exists(EntryFilePathIn(folder, cfg->CurrentDict().m_strName));
  if (current_missing) next.m_nCurDict = static_cast<int32_t>(next.m_arrDicts.size() - 1);
  // What an earlier dictionary of this name left is not the new one's.
  if (RemoveLeftSideFiles(env, folder, name)) env->SyncDir(folder);
  if (env->Exists(entry_path) || env->Exists(index_path))
    return fail(Status::IOError(entry_path + ": created by another program meanwhile"));

  const Status denied =
      Status::IOError("Access  is Denied!\nCan't change configuration file: \"Lexara.cfg\"!");
  if (!WriteConfig(env, folder, next)) {
    WriteConfig(env, folder, *cfg);  // the old records, as far as the disk lets us
    return fail(denied);
  }
  if (Status st = env->Rename(scratch_entries, entry_path); !st.ok()) {
    const Status why = Status::IOError("cannot rename " + scratch_entries + " to " + entry_path +
                                       ": " + st.message());
    // Without the old records on disk the record stays, and the next
    // writer puts the files in place.
    if (!WriteConfig(env, folder, *cfg)) return why;
    return fail(why);
  }
  // The offset index is only derived from the entry file: without it the
  // next open builds it again.
  if (!env->Rename(scratch_index, index_path).ok()) env->Remove(scratch_index);
  env->SyncDir(folder);
  *cfg = std::move(next);
  counts->entries = plan.entries;
  return Status::OK();
}

}  // namespace lexara
