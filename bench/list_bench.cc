// lexara-list-bench DIR [ENTRIES]: the word list's page fill on the bench
// word base of DIR (made with ENTRIES entries, default one million, when it
// is not there), timed call by call:
//
//   keys            ReadHeadwords of a page of 40 lines at a random place:
//                   the search keys, as the list once showed them
//   written         ReadWrittenHeadwords of the same pages: what the list
//                   shows now (the bench entries have no bold lead, so
//                   each line is looked at and its key kept)
//   written, leads  the same lines with an import's lead put before each
//                   text ("<b>KEY</b> "): the lead is read and folded, in
//                   memory, on top of the page's reads of "keys"
//   SetPosition     the whole move of the window's list: the page filled
//                   into a list view, the line selected, the entry shown,
//                   the written headword copied to the edit box
//
// The lines give the median, p90, p99 and the maximum in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/headword_form.h"
#include "wordbase/word_string.h"
#include "wordbase_gen.h"

namespace {

using namespace lexara;
using Clock = std::chrono::steady_clock;

constexpr int kPage = 40;
constexpr int kCalls = 2000;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Report(const char* what, std::vector<double> t) {
  std::sort(t.begin(), t.end());
  auto at = [&](double q) { return t[static_cast<size_t>(q * static_cast<double>(t.size() - 1))]; };
  std::printf("%-16s %6zu calls  median %8.1f us  p90 %8.1f  p99 %8.1f  max %8.1f\n", what,
              t.size(), at(0.5), at(0.9), at(0.99), t.back());
}

uint64_t state = 0x5EED1157ull;
uint64_t Next() {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A list of kPage lines that keeps what it is given, as the window's does.
class PageView : public WordListView {
 public:
  void SetScrollRange(uint64_t) override {}
  void SetScrollPos(uint64_t) override {}
  bool HasList() const override { return true; }
  int ListClientHeight() const override { return kPage * 10; }
  int LineHeight() const override { return 10; }
  void ClearList() override {
    lines.clear();
    selected = -1;
  }
  void AppendLine(const std::u16string& headword) override { lines.push_back(headword); }
  void SelectLine(int line) override {
    selected = line >= 0 && static_cast<size_t>(line) < lines.size() ? line : -1;
  }
  int SelectedLine() const override { return selected; }
  void SetMainText(const std::u16string& text) override { main = text; }
  std::u16string PasteText() const override { return {}; }
  void SetPasteText(const std::u16string&) override {}
  void ShowEntry(const std::u16string& text) override { entry = text; }
  void SuppressNextChange() override {}

  std::vector<std::u16string> lines;
  int selected = -1;
  std::u16string main, entry;
};

}  // namespace

int main(int argc, char** argv) {
  unsigned long long entries = lexara::bench::kBenchEntries;
  if ((argc != 2 && argc != 3) || (argc == 3 && std::sscanf(argv[2], "%llu", &entries) != 1)) {
    std::fprintf(stderr, "usage: lexara-list-bench DATA_DIR [ENTRIES]\n");
    return 2;
  }
  lexara::bench::BenchBase base;
  std::string error;
  if (!lexara::bench::EnsureBenchBase(argv[1], &base, &error, entries)) {
    std::fprintf(stderr, "list-bench: %s\n", error.c_str());
    return 1;
  }
  AppConfig cfg;
  if (!ReadConfig(Env::Default(), base.folder, &cfg)) return 1;
  CWordString ws(Env::Default(), base.folder, &cfg);
  if (!ws.OpenWordBase()) return 1;
  const uint64_t count = ws.GetWordCount();
  const CDictInfo& dict = cfg.CurrentDict();
  std::printf("%llu entries, Big.DIC %.1f MB, pages of %d lines\n\n",
              static_cast<unsigned long long>(count), base.dic_bytes / 1e6, kPage);

  std::vector<uint64_t> tops;
  for (int k = 0; k < kCalls; ++k) tops.push_back(Next() % (count - kPage));

  std::vector<std::u16string> words;
  std::vector<double> keys, written, leads, moves;
  size_t differ = 0;
  for (uint64_t top : tops) {
    auto t0 = Clock::now();
    ws.ReadHeadwords(&words, top, top + kPage);
    keys.push_back(Micros(Clock::now() - t0));
    std::vector<std::u16string> shown;
    t0 = Clock::now();
    ws.ReadWrittenHeadwords(&shown, top, top + kPage);
    written.push_back(Micros(Clock::now() - t0));
    if (shown != words) ++differ;
  }
  // The lines of the pages, each with an import's lead; the lead's folding
  // is what a page of imported entries adds to its reads.
  for (uint64_t top : tops) {
    std::vector<std::u16string> lines;
    for (uint64_t i = top; i < top + kPage; ++i) {
      const std::u16string line = Trim(ws.ReadEntryLine(i));
      const std::u16string key(line.substr(0, line.find(u'@')));
      lines.push_back(key + u"@<b>" + key + u"</b> " + line.substr(key.size() + 1));
    }
    const auto t0 = Clock::now();
    for (const std::u16string& line : lines)
      if (WrittenHeadword(line, dict.m_strUpCase, dict.m_strLoCase).empty()) ++differ;
    leads.push_back(Micros(Clock::now() - t0) + keys[leads.size()]);
  }
  PageView view;
  ws.SetListView(&view);
  for (uint64_t top : tops) {
    const auto t0 = Clock::now();
    ws.SetPosition(top, true);
    moves.push_back(Micros(Clock::now() - t0));
    if (view.lines.size() != static_cast<size_t>(kPage) || view.main.empty()) ++differ;
  }
  Report("keys", keys);
  Report("written", written);
  Report("written, leads", leads);
  Report("SetPosition", moves);
  if (differ != 0) {
    std::fprintf(stderr, "list-bench: %zu pages came out wrong\n", differ);
    return 1;
  }
  return 0;
}
