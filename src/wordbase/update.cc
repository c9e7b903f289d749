// The update from text. Adding the lines one by one (search, append, insert
// the offset into the working index) would rewrite the whole working index
// for every line. Instead the pending additions are kept in memory, grouped
// by the gap between two original entries, and every search and scan runs
// over that merged view exactly as it would run over the rewritten index;
// the lines are then appended and the working index written once.
#include "wordbase/update.h"

#include <cstring>
#include <unordered_map>

#include "base/text.h"

namespace lexara {
namespace {

constexpr size_t kMaxLineUnits = 999;
constexpr size_t kMaxHeadwordUnits = 40;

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
                             ProgressSink* progress_sink) {
  UpdateCounts counts;
  ProgressScope progress(progress_sink);
  const uint64_t l = lines.size();
  progress->SetRange(0, static_cast<int>(l / 100));
  progress->SetStep(1);
  progress->SetStatusText(u"Update");

  // Without the working index the lines would make a dictionary of their own,
  // and the save would write only those.
  const bool have_index = ws.has_working_index();
  std::vector<uint64_t> originals = ws.working_index();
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
  PendingIndex index(ws, std::move(originals), file_end + (pad ? 1 : 0) + (run_on ? 4 : 0));

  std::u16string entry;
  for (uint64_t k = 0; k < l; ++k) {
    std::u16string_view line(lines[k]);
    if (line.size() > kMaxLineUnits) line = line.substr(0, kMaxLineUnits);
    if (!line.empty()) {
      ++counts.total;
      std::u16string_view head = HeadwordOf(line);
      if (head.size() > kMaxHeadwordUnits) continue;  // skips the step too
      const std::u16string key = ws.MapCase(KeepLetters(head));
      std::u16string text;
      for (char16_t c : GetEntryText(line))
        if (c != u'\n') text.push_back(c);
      bool exact = false;
      // An empty headword counts as present, also in an empty dictionary.
      // The one search both tells whether the word is there and where a new
      // one goes.
      const uint64_t p = key.empty() ? 0 : ws.FindWordIn(index, key, &entry, &exact);
      if (!key.empty() && !exact) {
        // Behind every entry with an equal headword, as AddEntry places it.
        uint64_t i = p == 0 ? 0 : p - 1;
        std::u16string stored;
        for (; i < index.Count(); ++i) {
          index.LineAt(i, &stored);
          if (key.compare(HeadwordOf(stored)) < 0) break;
        }
        if (i > index.Count()) i = index.Count();
        index.Insert(i, key + u"@" + text);
        ++counts.added;
      }
    }
    if (k % 100 == 0) progress->StepIt();
  }
  if (index.empty()) return counts;

  // The lines first, made durable; then the working index that points at
  // them. Should anything fail, the dictionary stays as it was.
  std::vector<uint64_t> new_index;
  std::string appended;
  index.Finish(&new_index, &appended);
  if (run_on) appended.insert(0, "\r\0\n\0", 4);
  if (pad) appended.insert(0, 1, '\0');
  std::unique_ptr<File> out;
  uint64_t end = 0;
  bool written = have_index && tail_read && !index.failed() &&
                 ws.env()->Open(ws.EntryFilePath(), OpenMode::kReadWrite, &out).ok() &&
                 out->SeekEnd(&end).ok() && end == file_end;
  if (written && !(out->Write(appended.data(), appended.size()).ok() && out->Sync().ok())) {
    out->SetLength(end);
    written = false;
  }
  out.reset();
  if (written) {
    written = ws.StoreWorkingIndex(std::move(new_index));
    std::unique_ptr<File> scratch;
    if (!written && ws.env()->Open(ws.EntryFilePath(), OpenMode::kWriteExisting, &scratch).ok())
      scratch->SetLength(file_end);
  }
  if (!written) {
    ws.prompts()->ShowMessage(u"Access  is Denied!\nFile " + ws.m_strName +
                              u".DIC cannot be changed");
    counts.added = 0;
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
