// The update from text. Adding the lines one by one (search, append, insert
// the offset into the working index) would rewrite the whole working index
// for every line, and every search reads some forty lines of the entry file.
// The update merges instead: the keys of the lines are sorted and laid beside
// the working index in one pass through it, which tells for every key whether
// it is there and between which two entries it goes; the new working index is
// then built in one pass and the new lines appended at once, in the order of
// the text.
//
// The merge decides exactly as the search per line does, provided the search
// sees everything in order: the search keys of the entries do not decrease,
// every key of the text is its own search key (the case strings map no
// letter onto a non-letter or onto a letter they map again), and the headwords
// beside the place of a new key lie on the proper sides of it (the placement
// behind equal headwords compares headwords, not keys). Any other input is
// searched line by line as before, over a view of the pending additions (the
// PendingIndex below) that reproduces every step of adding them one by one.
#include "wordbase/update.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "base/text.h"

namespace lexara {
namespace {

constexpr size_t kMaxLineUnits = 999;
constexpr size_t kMaxHeadwordUnits = 40;
// The read window of the merge pass when the entry file cannot be mapped.
constexpr size_t kMergeWindow = size_t{1} << 20;

// Counts per gap (gap g lies before original entry g; gap N after the last),
// with prefix sums over weight(g) = count(g) + (g < N ? 1 : 0).
class GapTree {
 public:
  explicit GapTree(uint64_t originals) : n_(originals), tree_(originals + 2, 0) {
    // Every gap but the last carries its original entry: weight 1. Build in
    // linear time.
    for (uint64_t g = 0; g < n_; ++g) tree_[g + 1] += 1;
    for (uint64_t i = 1; i < tree_.size(); ++i) {
      uint64_t parent = i + (i & (~i + 1));
      if (parent < tree_.size()) tree_[parent] += tree_[i];
    }
    log_ = 1;
    while ((log_ << 1) < tree_.size()) log_ <<= 1;
  }

  void Add(uint64_t gap) {
    for (uint64_t i = gap + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += 1;
  }

  // The gap whose block holds virtual position v, and how many positions
  // of the blocks before it come first.
  void Locate(uint64_t v, uint64_t* gap, uint64_t* before) const {
    uint64_t pos = 0, sum = 0;
    for (uint64_t step = log_; step > 0; step >>= 1) {
      uint64_t next = pos + step;
      if (next < tree_.size() && sum + tree_[next] <= v) {
        pos = next;
        sum += tree_[next];
      }
    }
    *gap = pos;  // tree index pos+1 is the first whose prefix exceeds v
    *before = sum;
  }

 private:
  uint64_t n_;
  std::vector<uint64_t> tree_;
  uint64_t log_;
};

class PendingIndex : public LineSource {
 public:
  PendingIndex(CWordString& ws, std::vector<uint64_t> originals, uint64_t file_end)
      : reader_(ws),
        originals_(std::move(originals)),
        tree_(originals_.size()),
        gaps_(),
        next_offset_(file_end) {}

  uint64_t Count() override { return originals_.size() + added_.size(); }
  bool OpenLines() override { return reader_.OpenEntries(); }

  void LineAt(uint64_t v, std::u16string* line) override {
    uint64_t gap, item;
    if (Resolve(v, &gap, &item)) {
      *line = added_[item].line;
      return;
    }
    if (!reader_.OpenEntries() || !reader_.LineAtOffset(originals_[gap], line)) line->clear();
  }

  // Inserts before the entry now at position v (v = Count(): at the end).
  void Insert(uint64_t v, std::u16string line) {
    uint64_t gap, at;
    if (v >= Count()) {
      gap = originals_.size();
      at = GapItems(gap).size();
    } else {
      Where(v, &gap, &at);
    }
    const uint32_t id = static_cast<uint32_t>(added_.size());
    const uint64_t offset = next_offset_;
    next_offset_ += (line.size() + 2) * 2;
    added_.push_back({std::move(line), offset});
    auto& items = gaps_[gap];
    items.insert(items.begin() + static_cast<ptrdiff_t>(at), id);
    tree_.Add(gap);
  }

  // The new working index and the bytes to append to the entry file.
  void Finish(std::vector<uint64_t>* index, std::string* appended) const {
    index->clear();
    index->reserve(originals_.size() + added_.size());
    for (uint64_t g = 0; g <= originals_.size(); ++g) {
      auto it = gaps_.find(g);
      if (it != gaps_.end())
        for (uint32_t id : it->second) index->push_back(added_[id].offset);
      if (g < originals_.size()) index->push_back(originals_[g]);
    }
    appended->clear();
    for (const auto& a : added_) {
      const std::u16string l = a.line + u"\r\n";
      const size_t at = appended->size();
      appended->resize(at + l.size() * 2);
      std::memcpy(appended->data() + at, l.data(), l.size() * 2);
    }
  }

  bool empty() const { return added_.empty(); }
  // An original line could not be read: what was found may be wrong.
  bool failed() const { return reader_.failed(); }

 private:
  struct Added {
    std::u16string line;
    uint64_t offset;
  };

  const std::vector<uint32_t>& GapItems(uint64_t gap) const {
    static const std::vector<uint32_t> kNone;
    auto it = gaps_.find(gap);
    return it == gaps_.end() ? kNone : it->second;
  }

  // Gap of position v and the place within that gap's block (the gap's own
  // items first, then its original entry).
  void Where(uint64_t v, uint64_t* gap, uint64_t* at) {
    uint64_t before;
    tree_.Locate(v, gap, &before);
    *at = v - before;
  }

  // True with the added item at v; false when v is original entry *gap.
  bool Resolve(uint64_t v, uint64_t* gap, uint64_t* item) {
    uint64_t at;
    Where(v, gap, &at);
    const auto& items = GapItems(*gap);
    if (at < items.size()) {
      *item = items[at];
      return true;
    }
    return false;
  }

  EntryReader reader_;
  std::vector<uint64_t> originals_;
  GapTree tree_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> gaps_;
  std::vector<Added> added_;
  uint64_t next_offset_;
};

// What an update decided: the new working index and the bytes to append to
// the entry file (the new lines, each with CR LF, in the order of the text).
struct Plan {
  std::vector<uint64_t> index;
  std::string appended;
  // A line could not be read: what was decided may be wrong.
  bool failed = false;
};

// The search key of headwords, MapCase(KeepLetters(headword)), through a
// table of the code units met so far: a pass over a million headwords asks
// about each unit once and keys them without allocating.
class SearchKeys {
 public:
  explicit SearchKeys(const CWordString& ws) : ws_(ws), units_(0x10000, kUnknown) {}

  void Of(std::u16string_view head, std::u16string* key) {
    key->clear();
    for (char16_t c : head) {
      const uint32_t u = Unit(c);
      if (u == kSurrogate) {
        // A character outside the BMP is a letter or not as a whole.
        *key = ws_.MapCase(KeepLetters(head));
        return;
      }
      if (u != kDropped) key->push_back(static_cast<char16_t>(u));
    }
  }

  // HeadwordOf(line), and its key, in one pass over the headword.
  std::u16string_view OfLine(std::u16string_view line, std::u16string* key) {
    key->clear();
    bool whole = false;  // a surrogate: the headword is keyed as a whole
    for (size_t i = 0; i < line.size(); ++i) {
      const char16_t c = line[i];
      if (c == kSeparator) {
        const std::u16string_view head = line.substr(0, i);
        if (whole) Of(head, key);
        return head;
      }
      if (whole) continue;
      const uint32_t u = Unit(c);
      if (u == kSurrogate)
        whole = true;
      else if (u != kDropped)
        key->push_back(static_cast<char16_t>(u));
    }
    // No "@": the other separator, or no headword.
    const std::u16string_view head = HeadwordOf(line);
    Of(head, key);
    return head;
  }

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  static constexpr uint32_t kDropped = 0x10000;
  static constexpr uint32_t kSurrogate = 0x10001;

  uint32_t Unit(char16_t c) {
    uint32_t& u = units_[c];
    if (u == kUnknown) {
      if (c >= 0xD800 && c <= 0xDFFF)
        u = kSurrogate;
      else if (!IsLetter(c))
        u = kDropped;
      else
        u = ws_.MapCase(std::u16string_view(&c, 1))[0];  // it maps unit by unit
    }
    return u;
  }

  const CWordString& ws_;
  std::vector<uint32_t> units_;
};

void AppendLine(std::u16string_view line, std::string* bytes) {
  const size_t at = bytes->size();
  bytes->resize(at + (line.size() + 2) * 2);
  std::memcpy(bytes->data() + at, line.data(), line.size() * 2);
  std::memcpy(bytes->data() + at + line.size() * 2, u"\r\n", 4);
}

enum class LineKind { kEmpty, kLongHeadword, kKeyed };

// What the update takes from one line of the text: nothing from an empty
// line; a headword over 40 units is skipped; else the key of the headword
// (empty when it has no letters) and the entry text without line feeds.
LineKind TakeLine(SearchKeys& keys, std::u16string_view line, std::u16string* key,
                  std::u16string* text) {
  if (line.size() > kMaxLineUnits) line = line.substr(0, kMaxLineUnits);
  if (line.empty()) return LineKind::kEmpty;
  const std::u16string_view head = HeadwordOf(line);
  if (head.size() > kMaxHeadwordUnits) return LineKind::kLongHeadword;
  keys.Of(head, key);
  text->clear();
  for (char16_t c : GetEntryText(line))
    if (c != u'\n') text->push_back(c);
  return LineKind::kKeyed;
}

// The search per line over the pending view, with its progress.
Plan SearchEachLine(CWordString& ws, const std::vector<std::u16string>& lines,
                    uint64_t first_offset, ProgressSink* progress, UpdateCounts* counts) {
  SearchKeys keys(ws);
  PendingIndex index(ws, ws.working_index(), first_offset);
  std::u16string entry, key, text, stored;
  for (uint64_t k = 0; k < lines.size(); ++k) {
    const LineKind kind = TakeLine(keys, lines[k], &key, &text);
    if (kind != LineKind::kEmpty) ++counts->total;
    if (kind == LineKind::kLongHeadword) continue;  // skips the step too
    if (kind == LineKind::kKeyed && !key.empty()) {
      // An empty key counts as present, also in an empty dictionary. The
      // one search both tells whether the word is there and where a new one
      // goes.
      bool exact = false;
      const uint64_t p = ws.FindWordIn(index, key, &entry, &exact);
      if (!exact) {
        // Behind every entry with an equal headword, as AddEntry places it.
        uint64_t i = p == 0 ? 0 : p - 1;
        for (; i < index.Count(); ++i) {
          index.LineAt(i, &stored);
          if (key.compare(HeadwordOf(stored)) < 0) break;
        }
        if (i > index.Count()) i = index.Count();
        index.Insert(i, key + u"@" + text);
        ++counts->added;
      }
    }
    if (k % 100 == 0) progress->StepIt();
  }
  Plan plan;
  index.Finish(&plan.index, &plan.appended);
  plan.failed = index.failed();
  return plan;
}

// A line of the text that the search would be asked about.
struct Keyed {
  std::u16string key, text;
};

// A new entry: line keyed[line], to go before original entry gap (the
// number of original entries: behind the last).
struct Place {
  uint32_t line;
  uint64_t gap;
};

// The places of the new keys among n >= 2 original entries, in key order;
// false when the search per line might decide otherwise (see the top of this
// file) or an entry could not be read.
//
// Over entries whose search keys do not decrease, the search finds every key
// that is there; for a key that is not there it returns the first entry with
// a greater search key (the last entry when there is none), and the
// placement scans the headwords from the entry before that one. When the
// headword before the gap is not greater than the key and the one after it
// is greater, the scan stops at the gap, and the search keys stay in order
// for the lines that follow. A new entry placed earlier passes both tests
// as a neighbour (its headword is its key), so the original neighbours
// decide.
bool PlaceKeys(CWordString& ws, SearchKeys& keys, const std::vector<uint64_t>& originals,
               const std::vector<Keyed>& keyed, std::vector<Place>* places) {
  std::u16string folded;
  for (const Keyed& line : keyed) {
    keys.Of(line.key, &folded);
    if (folded != line.key) return false;  // the search would look for another key
  }
  // The first line of every key, in key order: a later line with the same
  // key finds the entry of the first.
  struct Sorted {
    std::u16string_view key;
    uint32_t line;
  };
  std::vector<Sorted> order;
  order.reserve(keyed.size());
  for (size_t k = 0; k < keyed.size(); ++k)
    order.push_back({keyed[k].key, static_cast<uint32_t>(k)});
  std::sort(order.begin(), order.end(), [](const Sorted& a, const Sorted& b) {
    const int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.line < b.line;
  });
  order.erase(std::unique(order.begin(), order.end(),
                          [](const Sorted& a, const Sorted& b) { return a.key == b.key; }),
              order.end());

  EntryReader reader(ws);
  reader.SetWindow(kMergeWindow);
  if (!reader.OpenEntries()) return false;
  const uint64_t n = originals.size();
  for (uint64_t offset : originals)
    if (offset % 2 != 0) return false;  // such a line is not read as a view
  auto headword_at = [&](uint64_t j, std::u16string* head) {
    std::u16string_view line;
    reader.LineViewAt(originals[j], &line);
    head->assign(HeadwordOf(line));
  };
  std::u16string search_key, last_key, head, before;
  size_t c = 0;
  for (uint64_t j = 0; j < n; ++j) {
    std::u16string_view line;
    reader.LineViewAt(originals[j], &line);
    const std::u16string_view view = keys.OfLine(line, &search_key);
    if (j > 0 && search_key < last_key) return false;
    const std::u16string_view key_j = search_key;
    // The keys above the one of entry j-1, up to that of entry j.
    if (c < order.size() && order[c].key.compare(key_j) <= 0) {
      head.assign(view);  // the view lasts until the next read
      if (j > 0) headword_at(j - 1, &before);
      for (; c < order.size() && order[c].key.compare(key_j) <= 0; ++c) {
        const std::u16string_view key = order[c].key;
        if (key == key_j) continue;  // there
        if (key.compare(head) >= 0 || (j > 0 && key.compare(before) < 0)) return false;
        places->push_back({order[c].line, j});
      }
    }
    last_key.swap(search_key);
  }
  if (c < order.size()) {
    // Behind the last entry: the scan starts at the entry before the last.
    headword_at(n - 1, &head);
    headword_at(n - 2, &before);
    for (; c < order.size(); ++c) {
      const std::u16string_view key = order[c].key;
      if (key.compare(head) < 0 || key.compare(before) < 0) return false;
      places->push_back({order[c].line, n});
    }
  }
  return !reader.failed();
}

// The update by one merge of the sorted keys with the working index. False
// (and nothing set) for an input the merge does not decide; *steps: the
// progress steps the lines take.
bool MergeLines(CWordString& ws, const std::vector<std::u16string>& lines, uint64_t first_offset,
                UpdateCounts* counts, int* steps, Plan* plan) {
  SearchKeys keys(ws);
  UpdateCounts merged;
  int taken = 0;
  std::vector<Keyed> keyed;
  std::u16string key, text;
  for (uint64_t k = 0; k < lines.size(); ++k) {
    const LineKind kind = TakeLine(keys, lines[k], &key, &text);
    if (kind != LineKind::kEmpty) ++merged.total;
    if (kind == LineKind::kLongHeadword) continue;
    if (kind == LineKind::kKeyed && !key.empty())
      keyed.push_back({std::move(key), std::move(text)});
    if (k % 100 == 0) ++taken;
  }
  if (keyed.size() > UINT32_MAX) return false;

  const std::vector<uint64_t>& originals = ws.working_index();
  const uint64_t n = originals.size();
  std::vector<Place> places;  // in key order
  // The scan needs two neighbours: fewer entries are searched line by line.
  if (n < 2 || !PlaceKeys(ws, keys, originals, keyed, &places)) return false;

  // Offsets and lines in the order of the text, as the lines are appended.
  std::vector<uint32_t> by_text(places.size());
  std::iota(by_text.begin(), by_text.end(), 0);
  std::sort(by_text.begin(), by_text.end(),
            [&](uint32_t a, uint32_t b) { return places[a].line < places[b].line; });
  std::vector<uint64_t> offsets(places.size());
  Plan made;
  uint64_t next = first_offset;
  std::u16string line;
  for (uint32_t p : by_text) {
    const Keyed& k = keyed[places[p].line];
    line.assign(k.key).append(u"@").append(k.text);
    offsets[p] = next;
    next += (line.size() + 2) * 2;
    AppendLine(line, &made.appended);
  }
  made.index.reserve(n + places.size());
  size_t p = 0;
  for (uint64_t g = 0; g <= n; ++g) {
    for (; p < places.size() && places[p].gap == g; ++p) made.index.push_back(offsets[p]);
    if (g < n) made.index.push_back(originals[g]);
  }
  merged.added = static_cast<int32_t>(places.size());
  *counts = merged;
  *steps = taken;
  *plan = std::move(made);
  return true;
}

}  // namespace

std::vector<std::u16string> SplitUpdateText(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' || text[i] == u'\r') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

std::u16string UpdateMessage(const UpdateCounts& counts) {
  return Utf8ToUtf16(std::to_string(counts.total) + " -\t Total\n" + std::to_string(counts.added) +
                     " -\t new words");
}

UpdateCounts UpdateFromLines(CWordString& ws, const std::vector<std::u16string>& lines,
                             ProgressSink* progress_sink, UpdateWay* way) {
  ProgressScope progress(progress_sink);
  const uint64_t l = lines.size();
  progress->SetRange(0, static_cast<int>(l / 100));
  progress->SetStep(1);
  progress->SetStatusText(u"Update");

  // Without the working index the lines would make a dictionary of their own,
  // and the save would write only those.
  const bool have_index = ws.has_working_index();
  std::unique_ptr<File> dic;
  uint64_t file_end = 0;
  // A last line without its line break is ended first, as AppendEntryLine
  // does.
  // A file of odd length (a line cut short) is made whole first.
  unsigned char last[2] = {'\n', 0};
  bool tail_read = true;
  if (ws.env()->Open(ws.EntryFilePath(), OpenMode::kRead, &dic).ok() && dic->Size(&file_end).ok() &&
      file_end >= 1) {
    const size_t tail = file_end % 2 != 0 ? 1 : 2;
    size_t got = 0;
    tail_read = dic->ReadAt(file_end - tail, last, tail, &got).ok() && got == tail;
  }
  dic.reset();
  const bool pad = file_end % 2 != 0;
  const bool run_on = last[0] != '\n' || last[1] != 0;
  const uint64_t first_offset = file_end + (pad ? 1 : 0) + (run_on ? 4 : 0);

  UpdateCounts counts;
  Plan plan;
  int steps = 0;
  if (MergeLines(ws, lines, first_offset, &counts, &steps, &plan)) {
    for (int s = 0; s < steps; ++s) progress->StepIt();
    if (way) *way = UpdateWay::kMerge;
  } else {
    plan = SearchEachLine(ws, lines, first_offset, progress_sink, &counts);
    if (way) *way = UpdateWay::kSearch;
  }
  if (counts.added == 0) return counts;

  // The lines first, made durable; then the working index that points at
  // them. Should anything fail, the dictionary stays as it was.
  std::string& appended = plan.appended;
  if (run_on) appended.insert(0, "\r\0\n\0", 4);
  if (pad) appended.insert(0, 1, '\0');
  std::unique_ptr<File> out;
  uint64_t end = 0;
  Status why;  // the system's reason, when it gave one
  bool written = have_index && tail_read && !plan.failed &&
                 (why = ws.env()->Open(ws.EntryFileWritePath(), OpenMode::kReadWrite, &out)).ok() &&
                 (why = out->SeekEnd(&end)).ok() && end == file_end;
  if (written &&
      !((why = out->Write(appended.data(), appended.size())).ok() && (why = out->Sync()).ok())) {
    out->SetLength(end);
    written = false;
  }
  out.reset();
  if (written) ws.EntryFileAppended();
  if (written) {
    // One step of undo, however many entries it added.
    written = ws.StoreUpdatedIndex(std::move(plan.index), first_offset);
    std::unique_ptr<File> scratch;
    if (!written &&
        ws.env()->Open(ws.EntryFileWritePath(), OpenMode::kWriteExisting, &scratch).ok())
      scratch->SetLength(file_end);
  }
  if (!written) {
    std::u16string message =
        u"Access  is Denied!\nFile " + ws.m_strName + u".DIC cannot be changed";
    if (!why.reason().empty()) message += u"\n" + Utf8ToUtf16(why.reason());
    ws.prompts()->ShowMessage(message);
    counts.added = 0;
    counts.failed = true;
    return counts;
  }
  ws.m_bModified = true;
  return counts;
}

UpdateCounts RunUpdate(CWordString& ws, const std::vector<std::u16string>& lines,
                       ProgressSink* progress, Prompts* prompts) {
  UpdateCounts counts = UpdateFromLines(ws, lines, progress);
  prompts->ShowMessage(UpdateMessage(counts));
  ws.SaveChanges();
  return counts;
}

}  // namespace lexara
