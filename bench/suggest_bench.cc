// lexara-suggest-bench DIR [ENTRIES]: the cost of suggestions on the bench
// word base of ENTRIES entries (one million by default; lexara-bench-gen
// makes it, or it is reused), with the files in the page cache:
//
//   build        BuildSuggestIndex once: Big.SUG from every headword
//   index/...    Suggest through Big.SUG, the word base opened in place as
//                the commands that only read open it
//   near/...     the same queries without Big.SUG (the bounded search)
//
// Queries, 300 of each kind, from a fixed seed: a headword with one edit
// (a letter changed, dropped, added or swapped with the next), with two
// edits, and random letter strings of 5 to 10 letters. Each call is timed
// on its own; the table gives the median, the 90th and 99th percentiles and
// the slowest call in milliseconds, and how many suggestions came back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/suggest.h"
#include "wordbase/word_string.h"
#include "wordbase_gen.h"

namespace {

using namespace lexara;
using Clock = std::chrono::steady_clock;

uint64_t g_state = 0x5EED5E6Full;
uint64_t Next() {
  uint64_t z = (g_state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
char16_t Letter() { return static_cast<char16_t>(u'a' + Next() % 26); }

std::u16string Edit(std::u16string w) {
  const size_t at = w.empty() ? 0 : Next() % w.size();
  switch (Next() % 4) {
    case 0:
      if (!w.empty()) w[at] = Letter();
      break;
    case 1:
      if (w.size() > 1) w.erase(at, 1);
      break;
    case 2:
      w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), Letter());
      break;
    default:
      if (at + 1 < w.size()) std::swap(w[at], w[at + 1]);
      break;
  }
  return w;
}

struct Row {
  std::string name;
  std::vector<double> ms;
  size_t found = 0;
  std::vector<std::u16string> first;  // the best suggestion of each query
  double agree = -1;                  // share of queries whose best is the index's
};

void Print(const Row& r) {
  std::vector<double> v = r.ms;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))]; };
  char agree[16] = "";
  if (r.agree >= 0) std::snprintf(agree, sizeof agree, "%.0f %%", 100 * r.agree);
  std::printf("| %-14s | %5zu | %8.3f | %8.3f | %8.3f | %8.3f | %5.2f | %6s |\n", r.name.c_str(),
              v.size(), at(0.5), at(0.9), at(0.99), v.back(),
              static_cast<double>(r.found) / v.size(), agree);
}

Row TimeQueries(CWordString& ws, const std::string& name, const std::vector<std::u16string>& qs,
                SuggestSource expect) {
  Row row;
  row.name = name;
  for (const auto& q : qs) {
    const auto t0 = Clock::now();
    const SuggestResult r = Suggest(ws, q);
    row.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    row.found += r.words.size();
    row.first.push_back(r.words.empty() ? u"" : r.words[0].headword);
    if (r.source != expect) {
      std::fprintf(stderr, "suggest-bench: %s: unexpected source for %s\n", name.c_str(),
                   Utf16ToUtf8(q).c_str());
      std::exit(1);
    }
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long entries = lexara::bench::kBenchEntries;
  if ((argc != 2 && argc != 3) || (argc == 3 && std::sscanf(argv[2], "%llu", &entries) != 1)) {
    std::fprintf(stderr, "usage: lexara-suggest-bench DATA_DIR [ENTRIES]\n");
    return 2;
  }
  lexara::bench::BenchBase base;
  std::string error;
  if (!lexara::bench::EnsureBenchBase(argv[1], &base, &error, entries)) {
    std::fprintf(stderr, "suggest-bench: %s\n", error.c_str());
    return 1;
  }
  const std::string sug = SuggestIndexPathIn(base.folder, u"Big");
  AppConfig cfg;
  if (!ReadConfig(Env::Default(), base.folder, &cfg)) return 1;

  // The index, built by the full open (as the window would).
  double build_ms = 0;
  {
    CWordString ws(Env::Default(), base.folder, &cfg);
    if (!ws.OpenWordBase()) return 1;
    const auto t0 = Clock::now();
    const Status s = BuildSuggestIndex(ws);
    build_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!s.ok()) {
      std::fprintf(stderr, "suggest-bench: %s\n", s.ToString().c_str());
      return 1;
    }
  }

  CWordString ws(Env::Default(), base.folder, &cfg);
  ws.SetReadOnly(true);
  if (!ws.OpenForReading()) return 1;
  const uint64_t count = ws.GetWordCount();
  std::vector<std::u16string> one, two, random;
  for (int k = 0; k < 300; ++k) {
    const std::u16string w = ws.GetHeadwordAt(Next() % count);
    one.push_back(Edit(w));
    two.push_back(Edit(Edit(w)));
    std::u16string r;
    for (size_t n = 5 + Next() % 6; n > 0; --n) r += Letter();
    random.push_back(r);
  }

  std::printf("%llu entries, Big.DIC %.1f MB, Big.SUG %.1f MB, built in %.0f ms\n\n",
              static_cast<unsigned long long>(count), base.dic_bytes / 1e6,
              std::filesystem::file_size(sug) / 1e6, build_ms);
  std::printf("| %-14s | %5s | %8s | %8s | %8s | %8s | %5s | %6s |\n", "queries", "calls", "median",
              "p90", "p99", "max", "words", "best");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  const char* kinds[] = {"1 edit", "2 edits", "random"};
  const std::vector<std::u16string>* sets[] = {&one, &two, &random};
  std::vector<Row> indexed;
  for (int k = 0; k < 3; ++k) {
    indexed.push_back(
        TimeQueries(ws, std::string("index/") + kinds[k], *sets[k], SuggestSource::kIndex));
    Print(indexed.back());
  }
  // "best": how often the bounded search's best word is the index's.
  std::filesystem::rename(sug, sug + ".aside");
  for (int k = 0; k < 3; ++k) {
    Row near = TimeQueries(ws, std::string("near/") + kinds[k], *sets[k], SuggestSource::kNear);
    size_t same = 0;
    for (size_t q = 0; q < near.first.size(); ++q) same += near.first[q] == indexed[k].first[q];
    near.agree = static_cast<double>(same) / near.first.size();
    Print(near);
  }
  std::filesystem::rename(sug + ".aside", sug);
  return 0;
}
