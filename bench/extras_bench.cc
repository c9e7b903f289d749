// lexara-extras-bench DIR [ENTRIES]: what the lookup features beside the
// lookup flow cost per keystroke, on the bench word base of DIR (made with
// ENTRIES entries, default one million, when it is not there):
//
//   other dictionaries   OtherDicts::Search over ten other dictionaries of
//                        the same size, for every prefix of the words of
//                        1000words.txt as they are typed (the others are
//                        hard links O0 .. O9 to Big.DIC and Big.DAT, so all
//                        ten are in the page cache, as the base is)
//   stems, miss          TryStems after LookupWord found nothing: en_US on
//                        letter strings Hunspell does not know and on real
//                        inflected words whose stems the base lacks, ru_RU
//                        on Russian words (the Hunspell dictionary loaded
//                        once before, its load time reported)
//
// Every call is timed on its own; the lines give the median, p90, p99 and
// the maximum in microseconds.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/lookup.h"
#include "wordbase/other_dicts.h"
#include "wordbase/stems.h"
#include "wordbase/word_string.h"
#include "wordbase_gen.h"

namespace {

using namespace lexara;
using Clock = std::chrono::steady_clock;

constexpr int kOtherDicts = 10;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Report(const char* what, std::vector<double> t) {
  if (t.empty()) return;
  std::sort(t.begin(), t.end());
  auto at = [&](double q) { return t[static_cast<size_t>(q * static_cast<double>(t.size() - 1))]; };
  std::printf("%-44s %7zu calls  median %8.1f us  p90 %8.1f  p99 %8.1f  max %8.1f\n", what,
              t.size(), at(0.5), at(0.9), at(0.99), t.back());
}

std::vector<std::string> ReadWords(const std::string& path) {
  std::vector<std::string> words;
  std::ifstream in(path);
  for (std::string w; std::getline(in, w);)
    if (!w.empty()) words.push_back(w);
  return words;
}

// Real words whose stems a base of random letter strings lacks.
const char* const kEnglish[] = {"walking", "houses",  "children", "running", "happier", "studies",
                                "flies",   "knives",  "better",   "written", "taken",   "mice",
                                "geese",   "wolves",  "hoping",   "caring",  "stopped", "tried",
                                "boxes",   "watches", "leaves",   "making",  "larger",  "quickly"};
const char* const kRussian[] = {"кошки",  "столы",   "книги",    "собаками", "домов",
                                "читает", "говорил", "людей",    "городах",  "словами",
                                "делала", "новыми",  "красивая", "окнами",   "детей"};

}  // namespace

int main(int argc, char** argv) {
  unsigned long long entries = bench::kBenchEntries;
  if ((argc != 2 && argc != 3) ||
      (argc == 3 && (std::sscanf(argv[2], "%llu", &entries) != 1 || entries < 2))) {
    std::fprintf(stderr, "usage: lexara-extras-bench DATA_DIR [ENTRIES]\n");
    return 2;
  }
  bench::BenchBase base;
  std::string error;
  if (!bench::EnsureBenchBase(argv[1], &base, &error, entries)) {
    std::fprintf(stderr, "lexara-extras-bench: %s\n", error.c_str());
    return 1;
  }
  const std::string& dir = base.folder;
  AppConfig cfg;
  cfg.m_arrDicts.emplace_back(Utf8ToUtf16(bench::kBenchDictName));
  for (int k = 0; k < kOtherDicts; ++k) {
    std::string name = "O";
    name += std::to_string(k);
    for (const char* ext : {".DIC", ".DAT"}) {
      const std::string link = dir + name + ext;
      std::error_code ec;
      std::filesystem::remove(link, ec);
      std::filesystem::create_hard_link(dir + bench::kBenchDictName + ext, link, ec);
      if (ec) {
        std::fprintf(stderr, "lexara-extras-bench: cannot link %s: %s\n", link.c_str(),
                     ec.message().c_str());
        return 1;
      }
    }
    cfg.m_arrDicts.emplace_back(Utf8ToUtf16(name));
  }
  std::printf("%llu entries, %d other dictionaries of the same size\n",
              static_cast<unsigned long long>(base.entries), kOtherDicts);

  const std::vector<std::string> words = ReadWords(dir + bench::kWordsFileName);
  OtherDicts others(Env::Default(), dir);
  others.SetDictionaries(cfg, 0);
  // The first search opens the ten in place; it is timed apart.
  const auto open_start = Clock::now();
  others.Search(u"a");
  const double first = Micros(Clock::now() - open_start);
  if (!others.skipped().empty()) {
    std::fprintf(stderr, "lexara-extras-bench: %s skipped: %s\n",
                 Utf16ToUtf8(others.skipped()[0].name).c_str(), others.skipped()[0].reason.c_str());
    return 1;
  }
  std::printf("first search (opens the ten)                 %.1f us\n", first);
  std::vector<double> typing, full;
  size_t hits = 0;
  for (const std::string& w : words) {
    const std::u16string word = Utf8ToUtf16(w);
    for (size_t n = 1; n <= word.size(); ++n) {
      const auto t0 = Clock::now();
      const auto found = others.Search(word.substr(0, n));
      (n == word.size() ? full : typing).push_back(Micros(Clock::now() - t0));
      if (n == word.size()) hits += !found.empty();
    }
  }
  Report("other dictionaries, each prefix as typed", typing);
  Report("other dictionaries, whole words", full);
  std::printf("  whole words found in the others: %zu of %zu\n", hits, words.size());

  // The stems, after a lookup of the current base that found nothing.
  CWordString ws(Env::Default(), dir, &cfg);
  ws.SetReadOnly(true);
  if (!ws.OpenForReading()) {
    std::fprintf(stderr, "lexara-extras-bench: cannot open %s in place\n", bench::kBenchDictName);
    return 1;
  }
  StemmerPool pool;
  for (const char* name : {"en_US", "ru_RU"}) {
    const auto t0 = Clock::now();
    if (!pool.Get(name)) {
      std::fprintf(stderr, "lexara-extras-bench: no Hunspell %s (scripts/install-deps.sh)\n", name);
      return 1;
    }
    std::printf("loading Hunspell %-6s                       %.1f ms\n", name,
                Micros(Clock::now() - t0) / 1000);
  }
  auto stems = [&](const char* what, const Stemmer* stemmer, const std::vector<std::string>& list) {
    std::vector<double> t;
    for (int round = 0; round < 5; ++round)
      for (const std::string& w : list) {
        const std::u16string word = Utf8ToUtf16(w);
        LookupOutcome out = LookupWord(ws, word);
        if (out.match != LookupOutcome::Match::kNone) continue;
        const auto t0 = Clock::now();
        TryStems(ws, stemmer, word, &out);
        t.push_back(Micros(Clock::now() - t0));
      }
    Report(what, t);
  };
  std::vector<std::string> strings;
  for (const std::string& w : words) {
    LookupOutcome out = LookupWord(ws, Utf8ToUtf16(w));
    if (out.match == LookupOutcome::Match::kNone) strings.push_back(w);
  }
  stems("stems en_US, unknown letter strings", pool.Get("en_US"), strings);
  stems("stems en_US, real words, stems not in base", pool.Get("en_US"),
        std::vector<std::string>(std::begin(kEnglish), std::end(kEnglish)));
  stems("stems ru_RU, Russian words", pool.Get("ru_RU"),
        std::vector<std::string>(std::begin(kRussian), std::end(kRussian)));
  for (int k = 0; k < kOtherDicts; ++k)
    for (const char* ext : {".DIC", ".DAT"}) {
      std::error_code ec;
      std::filesystem::remove(dir + "O" + std::to_string(k) + ext, ec);
    }
  return 0;
}
