// lexara-find-bench DIR [THREADS]: find in entries on the bench word base
// (one million entries, about 100 MB; lexara-bench-gen makes it, or it is
// reused), opened with OpenWordBase as the window opens it, with the files
// in the page cache.
//
//   snapshot       EntryTexts::Take: the working index copied, Big.DIC mapped
//   PHRASE         FindInEntries over that snapshot, every hit delivered
//   PHRASE, first  the same with the window's limit of 1000 hits
//   whole          Take and the search of the rare phrase, as one call
//
// THREADS: the searching threads (default: every CPU the process may run
// on, so `taskset -c 0,1` measures two cores). Each row is run 15 times;
// the table gives the median, the fastest and the slowest in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/find_in_entries.h"
#include "wordbase/word_string.h"
#include "wordbase_gen.h"

namespace {

using namespace lexara;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;

class CountingSink : public FindSink {
 public:
  void Found(const FindHit& hit) override {
    ++hits;
    bytes += hit.snippet.size();
  }
  uint64_t hits = 0, bytes = 0;
};

struct Row {
  std::string name;
  std::vector<double> ms;
  uint64_t hits = 0;
};

void Print(const Row& r) {
  std::vector<double> v = r.ms;
  std::sort(v.begin(), v.end());
  std::printf("| %-26s | %8.1f | %8.1f | %8.1f | %7llu |\n", r.name.c_str(), v[v.size() / 2],
              v.front(), v.back(), static_cast<unsigned long long>(r.hits));
}

double Ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 0;
  if ((argc != 2 && argc != 3) || (argc == 3 && std::sscanf(argv[2], "%u", &threads) != 1)) {
    std::fprintf(stderr, "usage: lexara-find-bench DATA_DIR [THREADS]\n");
    return 2;
  }
  lexara::bench::BenchBase base;
  std::string error;
  if (!lexara::bench::EnsureBenchBase(argv[1], &base, &error)) {
    std::fprintf(stderr, "find-bench: %s\n", error.c_str());
    return 1;
  }
  AppConfig cfg;
  if (!ReadConfig(Env::Default(), base.folder, &cfg)) return 1;
  CWordString ws(Env::Default(), base.folder, &cfg);
  if (!ws.OpenWordBase()) return 1;

  FindOptions options;
  options.threads = threads;
  std::printf("find-bench: %llu entries, %llu bytes, %u threads\n\n",
              static_cast<unsigned long long>(ws.GetWordCount()),
              static_cast<unsigned long long>(base.dic_bytes), threads ? threads : UsableCpus());
  std::printf("| %-26s | %8s | %8s | %8s | %7s |\n", "row", "median", "min", "max", "hits");
  std::printf("|---|---:|---:|---:|---:|\n");

  Row snap{"snapshot", {}, 0};
  std::unique_ptr<EntryTexts> texts;
  for (int k = 0; k < kRuns; ++k) {
    const auto t0 = Clock::now();
    if (!EntryTexts::Take(ws, &texts).ok()) return 1;
    snap.ms.push_back(Ms(t0));
  }
  Print(snap);

  // A rare word of the Cyrillic translations, a common one, one found
  // nowhere, a part of speech in capitals (case folded), and a phrase
  // across the markup of every entry ("adv. 1.", split by </i> and <b>).
  const struct {
    const char* name;
    std::u16string phrase;
    size_t limit;
  } queries[] = {
      {"rare (\"мяаеньл\")", U16("мяаеньл"), 0}, {"none (\"zzzzzz\")", u"zzzzzz", 0},
      {"common (\"ть\")", U16("ть"), 0},         {"common, first 1000", U16("ть"), 1000},
      {"capitals (\"ADV.\")", u"ADV.", 0},       {"across tags (\"adv. 1.\")", u"adv. 1.", 0},
  };
  for (const auto& q : queries) {
    Row row{q.name, {}, 0};
    FindOptions o = options;
    o.limit = q.limit;
    for (int k = 0; k < kRuns; ++k) {
      CountingSink sink;
      const auto t0 = Clock::now();
      const FindResult r = FindInEntries(*texts, q.phrase, o, &sink);
      row.ms.push_back(Ms(t0));
      if (!r.status.ok()) {
        std::fprintf(stderr, "find-bench: %s\n", r.status.ToString().c_str());
        return 1;
      }
      row.hits = sink.hits;
    }
    Print(row);
  }
  Row whole{"whole (snapshot + rare)", {}, 0};
  for (int k = 0; k < kRuns; ++k) {
    CountingSink sink;
    const auto t0 = Clock::now();
    FindInEntries(ws, queries[0].phrase, options, &sink);
    whole.ms.push_back(Ms(t0));
    whole.hits = sink.hits;
  }
  Print(whole);
  return 0;
}
