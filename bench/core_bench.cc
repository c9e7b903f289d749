// Benchmarks of the word base core on the one-million-entry bench base
// (wordbase_gen.h), with every file already in the page cache:
//
//   BuildOffsetIndex      building NAME.DAT from the 100 MB entry file, in MB/s
//   ScanLineFeeds         the floor to compare it with: reading the same file
//                         in 1 MiB blocks and counting U+000A code units
//   FindWord/existing     one search per call, random keys that are headwords
//   FindWord/missing      random letter strings that are not headwords
//   FindWord/mixed        both kinds, alternating
//   FindBaseForm          a word whose reduction tries the most candidates
//                         and finds none
//   LookupWord            the same word through the whole lookup flow
//
// Changes of the word base, each on a copy of the bench files in a scratch
// folder beside the data folder (the copy is made outside the timed part):
//
//   UpdateAndSave         UpdateFromLines with 10,000 lines (half of them new
//                         headwords) and then SaveChanges
//   SaveWordBase          the save of the unchanged base, in MB/s of the
//                         entry file
//   CopyEntryFile         what it is compared with: the entry file copied in
//                         1 MiB blocks and synced, in MB/s
//   StoreEntry/add        one word editor save of a new headword
//   StoreEntry/edit       one word editor save replacing an entry
//
// Beside them, for comparison only, sketches of the same work done another
// way, to show what a change of the core would gain:
//
//   Sketch/OffsetIndexInPlace   the offset index built from the read blocks in
//                               place, without copying any line (the same
//                               file as BuildOffsetIndex writes, checked)
//   Sketch/FindWordIndexInMemory  FindWordIn over a line source that holds the
//                               working index in memory and keeps the entry
//                               file open
//   Sketch/FindWordMapped       FindWordIn over the entry file mapped into memory
//
// The searches time every call on its own; the counters median_us, p90_us,
// p99_us and max_us are taken over the calls of one run. Every benchmark
// runs kRepetitions times, and the "_median" rows are the medians over them.
//
// Usage: lexara_bench --data-dir=DIR [Google Benchmark flags]
// DIR is made with lexara-bench-gen when it does not hold the base yet.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/entry_line.h"
#include "wordbase/lookup.h"
#include "wordbase/update.h"
#include "wordbase/word_forms.h"
#include "wordbase/word_string.h"
#include "wordbase_gen.h"

namespace {

using namespace lexara;
using Clock = std::chrono::steady_clock;

constexpr size_t kScanBlock = 1 << 20;
constexpr size_t kKeysPerKind = 4096;
// Each benchmark runs this often; the summary takes the median of the runs.
constexpr int kRepetitions = 3;

// --- a file layer that counts reads, to pick the costliest word ---------------

class CountingFile final : public FileWrapper {
 public:
  CountingFile(std::unique_ptr<File> f, uint64_t* reads)
      : FileWrapper(std::move(f)), reads_(reads) {}
  Status Read(void* buf, size_t n, size_t* got) override {
    ++*reads_;
    return FileWrapper::Read(buf, n, got);
  }
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    ++*reads_;
    return FileWrapper::ReadAt(offset, buf, n, got);
  }

 private:
  uint64_t* reads_;
};

class CountingEnv final : public EnvWrapper {
 public:
  explicit CountingEnv(Env* target) : EnvWrapper(target) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    ++opens;
    std::unique_ptr<File> inner;
    Status s = target()->Open(path, mode, &inner);
    if (s.ok()) *file = std::make_unique<CountingFile>(std::move(inner), &reads);
    return s;
  }
  uint64_t opens = 0;
  uint64_t reads = 0;
};

// --- shared state ------------------------------------------------------------

struct Key {
  std::u16string text;
  bool exists;
};

struct Bench {
  bench::BenchBase base;
  AppConfig cfg;
  std::unique_ptr<CWordString> ws;
  std::vector<Key> existing, missing, mixed;
  std::u16string base_form_word;
  int base_form_tries = 0;
  uint64_t base_form_reads = 0;
  uint64_t base_form_opens = 0;
};

Bench* g = nullptr;

std::string DicPath() { return g->ws->EntryFilePath(); }

// Reads a file once from start to end, so that the runs below find it in
// the page cache.
uint64_t ReadThrough(const std::string& path) {
  std::unique_ptr<File> f;
  if (!Env::Default()->Open(path, OpenMode::kRead, &f).ok()) return 0;
  std::string buf(kScanBlock, '\0');
  uint64_t total = 0;
  for (size_t got = 0;; total += got) {
    if (!f->Read(buf.data(), buf.size(), &got).ok() || got == 0) break;
  }
  return total;
}

uint64_t Splitmix(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::u16string RandomLetters(uint64_t* rng) {
  std::u16string w(3 + Splitmix(rng) % 12, u'a');
  for (char16_t& c : w) c = static_cast<char16_t>(u'a' + Splitmix(rng) % 26);
  return w;
}

bool Exists(CWordString& ws, const std::u16string& key) {
  std::u16string entry;
  bool exact = false;
  ws.FindWord(key, &entry, &exact);
  return exact;
}

void MakeKeys() {
  uint64_t rng = 0x5EA2C4ull;
  const uint64_t n = g->ws->GetWordCount();
  while (g->existing.size() < kKeysPerKind) {
    std::u16string h = g->ws->GetHeadwordAt(Splitmix(&rng) % n);
    if (!h.empty()) g->existing.push_back({h, true});
  }
  while (g->missing.size() < kKeysPerKind) {
    std::u16string w = RandomLetters(&rng);
    if (!Exists(*g->ws, w)) g->missing.push_back({w, false});
  }
  for (size_t k = 0; k < kKeysPerKind; ++k) {
    g->mixed.push_back(g->existing[k]);
    g->mixed.push_back(g->missing[k]);
  }
}

// The reduction of a word makes at most three candidate lookups; among
// words that reach three and find nothing, the one whose searches read the
// most (a key behind the last headword costs one read more) is measured.
void PickBaseFormWord() {
  static const char* const kStems[] = {"zzqx",          "qxzj",  "jqxv", "xjzq", "zzzzzzzzzzzz",
                                       "zzzzzzzzzzzzz", "aaaqx", "mmxq", "vqjz"};
  static const char* const kEndings[] = {"ves",  "'s",    "eing", "thing", "lling", "ssed",
                                         "thed", "zzest", "eest", "rrer",  "llen",  "eed"};
  CountingEnv env(Env::Default());
  CWordString ws(&env, g->base.folder, &g->cfg);
  ws.m_strName = g->cfg.CurrentDict().m_strName;
  for (const char* stem : kStems) {
    for (const char* ending : kEndings) {
      const std::u16string w = Utf8ToUtf16(std::string(stem) + ending);
      if (Exists(*g->ws, KeepLetters(w))) continue;
      int tries = 0;
      TryWordFn count = [&](std::u16string_view candidate, uint64_t* index) {
        ++tries;
        return ws.TryWord(candidate, index);
      };
      uint64_t index = 0;
      if (FindBaseForm(w, count, &index)) continue;
      env.reads = env.opens = 0;
      if (ws.FindBaseForm(w, &index)) continue;
      if (tries > g->base_form_tries ||
          (tries == g->base_form_tries && env.reads > g->base_form_reads)) {
        g->base_form_word = w;
        g->base_form_tries = tries;
        g->base_form_reads = env.reads;
        g->base_form_opens = env.opens;
      }
    }
  }
}

// Sets the distribution counters of one run from the per-call times.
void ReportCalls(benchmark::State& state, std::vector<double>* ns) {
  if (ns->empty()) return;
  std::sort(ns->begin(), ns->end());
  auto at = [&](double q) {
    size_t k = static_cast<size_t>(q * static_cast<double>(ns->size() - 1));
    return (*ns)[k] / 1000.0;
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p90_us"] = at(0.9);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = ns->back() / 1000.0;
  state.counters["calls"] = static_cast<double>(ns->size());
}

// --- benchmarks --------------------------------------------------------------

void BM_BuildOffsetIndex(benchmark::State& state) {
  for (auto _ : state) {
    if (!g->ws->BuildOffsetIndex()) {
      state.SkipWithError("BuildOffsetIndex failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g->base.dic_bytes));
}

void BM_ScanLineFeeds(benchmark::State& state) {
  std::vector<char16_t> buf(kScanBlock / 2);
  uint64_t lines = 0;
  for (auto _ : state) {
    std::unique_ptr<File> f;
    if (!Env::Default()->Open(DicPath(), OpenMode::kRead, &f).ok()) {
      state.SkipWithError("cannot open the entry file");
      return;
    }
    lines = 0;
    for (;;) {
      size_t got = 0;
      if (!f->Read(buf.data(), kScanBlock, &got).ok() || got == 0) break;
      const size_t units = got / 2;
      const char16_t* p = buf.data();
      uint64_t c = 0;
      for (size_t i = 0; i < units; ++i) c += (p[i] == u'\n');
      lines += c;
      if (got < kScanBlock) break;
    }
    benchmark::DoNotOptimize(lines);
  }
  if (lines != g->base.entries) state.SkipWithError("line count differs from the entry count");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g->base.dic_bytes));
}

// Times each call of `once` on its own (manual time) and reports the
// calls' median and tail; `once` returns an error text, or null when the call
// gave what it should.
template <typename Once>
void TimeEachCall(benchmark::State& state, Once once) {
  std::vector<double> ns;
  ns.reserve(1 << 16);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const char* error = once();
    const auto t1 = Clock::now();
    if (error) {
      state.SkipWithError(error);
      return;
    }
    const double d = std::chrono::duration<double, std::nano>(t1 - t0).count();
    state.SetIterationTime(d * 1e-9);
    ns.push_back(d);
  }
  ReportCalls(state, &ns);
}

void BM_FindWord(benchmark::State& state, const std::vector<Key>* keys) {
  std::u16string entry;
  size_t k = 0;
  TimeEachCall(state, [&]() -> const char* {
    const Key& key = (*keys)[k++ % keys->size()];
    bool exact = false;
    benchmark::DoNotOptimize(g->ws->FindWord(key.text, &entry, &exact));
    return exact != key.exists ? "FindWord gave the wrong exact flag" : nullptr;
  });
}

void BM_FindBaseForm(benchmark::State& state) {
  TimeEachCall(state, [&]() -> const char* {
    uint64_t index = 0;
    return g->ws->FindBaseForm(g->base_form_word, &index) ? "the base form word was found"
                                                          : nullptr;
  });
  state.counters["tries"] = g->base_form_tries;
  state.counters["reads"] = static_cast<double>(g->base_form_reads);
  state.counters["opens"] = static_cast<double>(g->base_form_opens);
  state.SetLabel(Utf16ToUtf8(g->base_form_word));
}

void BM_LookupWord(benchmark::State& state) {
  TimeEachCall(state, [&]() -> const char* {
    return LookupWord(*g->ws, g->base_form_word).match != LookupOutcome::Match::kNone
               ? "the base form word was found"
               : nullptr;
  });
  state.SetLabel(Utf16ToUtf8(g->base_form_word));
}

// --- changing the word base, on a copy ---------------------------------------

constexpr int kUpdateLines = 10000;
constexpr int kStoreCalls = 25;

// A scratch folder beside the data folder (so under the build folder):
// DATA-TAG/.
std::string ScratchFolder(const char* tag) {
  std::string folder = g->base.folder;
  folder.pop_back();
  return folder + "-" + tag + "/";
}

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The bench word base opened from a copy of its files.
struct ScratchBase {
  AppConfig cfg;
  std::unique_ptr<CWordString> ws;
};

// Empties `folder`, copies the entry file, the offset index and Lexara.cfg
// of the bench base into it (keeping their modification times, so that the
// index is not taken for outdated), opens the copy and syncs every file, so
// that no write-back of the copy falls into the timed part.
bool MakeScratch(const std::string& folder, ScratchBase* out, std::string* error) {
  namespace fs = std::filesystem;
  Env* env = Env::Default();
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot make " + folder;
    return false;
  }
  const std::string sources[] = {g->ws->EntryFilePath(), g->ws->IndexFilePath(),
                                 g->base.folder + kConfigFileName};
  std::vector<std::string> made;
  for (const std::string& from : sources) {
    const std::string to = folder + fs::path(from).filename().string();
    int64_t seconds = 0;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec ||
        !env->ModTime(from, &seconds).ok() || !env->SetModTime(to, seconds).ok()) {
      *error = "cannot copy " + from + " to " + folder;
      return false;
    }
    made.push_back(to);
  }
  if (!ReadConfig(env, folder, &out->cfg)) {
    *error = "cannot read the copied configuration";
    return false;
  }
  out->ws = std::make_unique<CWordString>(env, folder, &out->cfg);
  if (!out->ws->OpenWordBase() || out->ws->GetWordCount() != g->base.entries) {
    *error = "cannot open the copied word base";
    return false;
  }
  made.push_back(out->ws->WorkingIndexPath());
  for (const std::string& path : made) SyncPath(path);
  SyncPath(folder);
  return true;
}

// The update text: kUpdateLines lines, alternately a new headword (random
// letters that are not in the base, all different) and a headword of the
// base picked at random, each with an entry text. The same on every run.
const std::vector<std::u16string>& UpdateLines() {
  static const std::vector<std::u16string> lines = [] {
    std::vector<std::u16string> out;
    std::set<std::u16string> fresh;
    uint64_t rng = 0x0BDA7E5ull;
    const uint64_t n = g->ws->GetWordCount();
    const std::u16string text = Utf8ToUtf16("<i>n.</i> <b>1.</b> обновление, слово ");
    for (int k = 0; k < kUpdateLines; ++k) {
      std::u16string head;
      if (k % 2 == 0) {
        do head = RandomLetters(&rng);
        while (fresh.count(head) != 0 || Exists(*g->ws, head));
        fresh.insert(head);
      } else {
        do head = g->ws->GetHeadwordAt(Splitmix(&rng) % n);
        while (head.empty());
      }
      out.push_back(head + u"@" + text + Utf8ToUtf16(std::to_string(k)) + u";");
    }
    return out;
  }();
  return lines;
}

void BM_UpdateAndSave(benchmark::State& state) {
  const std::vector<std::u16string>& lines = UpdateLines();
  const std::string folder = ScratchFolder("update");
  for (auto _ : state) {
    ScratchBase scratch;
    std::string error;
    if (!MakeScratch(folder, &scratch, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    CWordString& ws = *scratch.ws;
    const auto t0 = Clock::now();
    const UpdateCounts counts = UpdateFromLines(ws, lines, NullProgress());
    const bool saved = ws.SaveChanges();
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (counts.total != kUpdateLines || counts.added != kUpdateLines / 2 || !saved ||
        ws.m_bModified || ws.GetWordCount() != g->base.entries + kUpdateLines / 2) {
      state.SkipWithError("the update or the save did not do what was expected");
      return;
    }
  }
  state.counters["lines"] = kUpdateLines;
  state.counters["added"] = kUpdateLines / 2;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void BM_SaveWordBase(benchmark::State& state) {
  const std::string folder = ScratchFolder("save");
  for (auto _ : state) {
    ScratchBase scratch;
    std::string error;
    if (!MakeScratch(folder, &scratch, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    CWordString& ws = *scratch.ws;
    ws.m_bModified = true;
    const auto t0 = Clock::now();
    const bool saved = ws.SaveWordBase();
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (!saved || ws.GetEntryFileLength() != g->base.dic_bytes ||
        ws.GetWordCount() != g->base.entries) {
      state.SkipWithError("the save failed or changed the word base");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g->base.dic_bytes));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void BM_CopyEntryFile(benchmark::State& state) {
  const std::string folder = ScratchFolder("copy");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string target = folder + "copy.DIC";
  Env* env = Env::Default();
  std::vector<char> buf(kScanBlock);
  uint64_t copied = 0;
  for (auto _ : state) {
    env->Remove(target);
    SyncPath(folder);
    const auto t0 = Clock::now();
    std::unique_ptr<File> in, out;
    if (!env->Open(DicPath(), OpenMode::kRead, &in).ok() ||
        !env->Open(target, OpenMode::kCreateTruncate, &out).ok()) {
      state.SkipWithError("cannot open the files of the copy");
      return;
    }
    copied = 0;
    for (;;) {
      size_t got = 0;
      if (!in->Read(buf.data(), buf.size(), &got).ok()) break;
      if (got == 0) break;
      if (!out->Write(buf.data(), got).ok()) break;
      copied += got;
    }
    const bool synced = out->Sync().ok();
    out.reset();
    const auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    if (!synced || copied != g->base.dic_bytes) {
      state.SkipWithError("the copy failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g->base.dic_bytes));
  std::filesystem::remove_all(folder, ec);
}

// The word base the StoreEntry benchmarks change: one copy for the whole
// program; the stored entries pile up in it (25 per run of 1M entries).
std::unique_ptr<ScratchBase> g_store;

void BM_StoreEntry(benchmark::State& state, bool edit_mode) {
  if (!g_store) {
    g_store = std::make_unique<ScratchBase>();
    std::string error;
    if (!MakeScratch(ScratchFolder("store"), g_store.get(), &error)) {
      g_store.reset();
      state.SkipWithError(error.c_str());
      return;
    }
  }
  CWordString& ws = *g_store->ws;
  // Kept from run to run, so that a later run adds other headwords.
  static uint64_t add_rng = 0xADD5EEDull, edit_rng = 0xED17EEDull;
  static int stored = 0;
  const std::u16string text = Utf8ToUtf16("<i>v.</i> <b>1.</b> правка, запись ");
  std::vector<double> ns;
  for (auto _ : state) {
    std::u16string head;
    if (edit_mode) {
      const uint64_t i = Splitmix(&edit_rng) % ws.GetWordCount();
      head = ws.GetHeadwordAt(i);
      ws.m_nCurrent = i;
    } else {
      do head = RandomLetters(&add_rng);
      while (Exists(ws, head));
    }
    const std::u16string entry = text + Utf8ToUtf16(std::to_string(++stored)) + u";";
    uint64_t saved_index = 0;
    const auto t0 = Clock::now();
    const CWordString::StoreResult r = ws.StoreEntry(edit_mode, head, entry, &saved_index);
    const auto t1 = Clock::now();
    if (r != CWordString::StoreResult::kStored) {
      state.SkipWithError("StoreEntry did not store");
      return;
    }
    const double d = std::chrono::duration<double, std::nano>(t1 - t0).count();
    state.SetIterationTime(d * 1e-9);
    ns.push_back(d);
  }
  ReportCalls(state, &ns);
  state.counters["entries"] = static_cast<double>(ws.GetWordCount());
}

// --- sketches of other ways -------------------------------------------------

void AppendU64(std::string* out, uint64_t v) {
  char b[8];
  std::memcpy(b, &v, 8);
  out->append(b, 8);
}

// Unit index of the first code unit c (an ASCII character) in units
// [from, end) of p; end when there is none.
size_t FindUnit(const char16_t* p, size_t from, size_t end, char c) {
  const char* bytes = reinterpret_cast<const char*>(p);
  size_t b = from * 2;
  while (b + 1 < end * 2) {
    const void* hit = std::memchr(bytes + b, c, end * 2 - b - 1);
    if (!hit) return end;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - bytes);
    if ((at & 1) == 0 && bytes[at + 1] == 0) return at / 2;
    b = at + 1;
  }
  return end;
}

size_t FindLineFeedUnit(const char16_t* p, size_t from, size_t end) {
  return FindUnit(p, from, end, '\n');
}

// Code unit order of a[0, na) and b[0, nb), four units at a time.
int CompareUnits(const char16_t* a, size_t na, const char16_t* b, size_t nb) {
  const size_t n = std::min(na, nb);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      const size_t k = i + static_cast<size_t>(__builtin_ctzll(x ^ y) >> 4);
      return static_cast<int>(a[k]) - static_cast<int>(b[k]);
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

// Writes the offset index of dic_path to dat_path as BuildOffsetIndex does
// (every line start, then the end; an empty line ends the index), working
// on the read blocks in place: a line is never copied, the previous
// headword is a view into the block (copied only when the block moves on),
// the separator is found with memchr and headwords compare four units at a
// time.
bool BuildIndexInPlace(const std::string& dic_path, const std::string& dat_path,
                       bool* out_of_order) {
  Env* env = Env::Default();
  std::unique_ptr<File> dic, dat;
  if (!env->Open(dic_path, OpenMode::kRead, &dic).ok()) return false;
  if (!env->Open(dat_path, OpenMode::kCreateTruncate, &dat).ok()) return false;
  std::vector<char16_t> buf(kScanBlock);  // room for a block and a carried line
  size_t have = 0;                        // bytes in buf
  size_t line = 0;                        // unit where the current line starts
  size_t scanned = 0;                     // units behind `line` known to hold no line feed
  uint64_t base = 0;                      // file offset of buf[0]
  bool eof = false;
  std::string out;
  out.reserve((1 << 16) + 8);
  std::u16string previous_copy;
  const char16_t* previous = nullptr;
  size_t previous_n = 0;
  *out_of_order = false;
  AppendU64(&out, 0);
  auto check_order = [&](const char16_t* l, size_t n) {
    size_t head = FindUnit(l, 0, n, '@');
    if (head == n) head = HeadwordOf(std::u16string_view(l, n)).size();
    if (previous && !*out_of_order && CompareUnits(l, head, previous, previous_n) <= 0)
      *out_of_order = true;
    previous = l;
    previous_n = head;
  };
  for (;;) {
    const size_t units = have / 2;
    const size_t lf = FindLineFeedUnit(buf.data(), std::max(line, scanned), units);
    if (lf == units) {
      if (eof) {
        if (units > line) {  // a last line without a line feed
          check_order(buf.data() + line, units - line);
          AppendU64(&out, base + units * 2);
        }
        break;
      }
      if (previous) {
        previous_copy.assign(previous, previous_n);
        previous = previous_copy.data();
      }
      // Carry the unfinished line to the front and read the next block.
      const size_t keep = have - line * 2;
      std::memmove(buf.data(), buf.data() + line, keep);
      base += line * 2;
      have = keep;
      line = 0;
      scanned = keep / 2;
      if (buf.size() * 2 < have + kScanBlock) buf.resize((have + kScanBlock) / 2 + 1);
      size_t got = 0;
      if (!dic->Read(reinterpret_cast<char*>(buf.data()) + have, kScanBlock, &got).ok())
        return false;
      have += got;
      if (got < kScanBlock) eof = true;
      continue;
    }
    if (lf == line) break;  // an empty line: its offset already ends the index
    check_order(buf.data() + line, lf - line);
    line = lf + 1;
    scanned = line;
    AppendU64(&out, base + line * 2);
    if (out.size() >= (1 << 16)) {
      if (!dat->Write(out.data(), out.size()).ok()) return false;
      out.clear();
    }
  }
  return out.empty() || dat->Write(out.data(), out.size()).ok();
}

void BM_SketchIndexInPlace(benchmark::State& state) {
  const std::string scratch = g->base.folder + "bench-scratch.DAT";
  bool out_of_order = true;
  for (auto _ : state) {
    if (!BuildIndexInPlace(DicPath(), scratch, &out_of_order)) {
      state.SkipWithError("cannot build the index");
      return;
    }
  }
  std::string mine, theirs;
  ReadWholeFile(Env::Default(), scratch, &mine);
  ReadWholeFile(Env::Default(), g->ws->IndexFilePath(), &theirs);
  Env::Default()->Remove(scratch);
  if (mine != theirs || out_of_order) state.SkipWithError("the index differs from NAME.DAT");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g->base.dic_bytes));
}

// The working index in memory and the entry file kept open.
class MemoryIndexSource final : public LineSource {
 public:
  bool Load(const std::string& index_path, const std::string& dic_path) {
    std::string bytes;
    if (!ReadWholeFile(Env::Default(), index_path, &bytes).ok()) return false;
    offsets_.resize(bytes.size() / 8);
    std::memcpy(offsets_.data(), bytes.data(), offsets_.size() * 8);
    return Env::Default()->Open(dic_path, OpenMode::kRead, &dic_).ok();
  }
  uint64_t Count() override { return offsets_.size(); }
  bool OpenLines() override { return true; }
  void LineAt(uint64_t index, std::u16string* line) override {
    line->clear();
    const uint64_t offset = offsets_[index];
    for (size_t want = 512;; want *= 2) {
      buf_.resize(want / 2);
      size_t got = 0;
      if (!dic_->ReadAt(offset, buf_.data(), want, &got).ok()) got = 0;
      const size_t units = got / 2;
      const size_t lf = FindLineFeedUnit(buf_.data(), 0, units);
      if (lf < units || got < want) {
        line->assign(buf_.data(), lf);
        return;
      }
    }
  }

 private:
  std::vector<uint64_t> offsets_;
  std::unique_ptr<File> dic_;
  std::vector<char16_t> buf_;
};

// The working index in memory and the entry file mapped.
class MappedSource final : public LineSource {
 public:
  ~MappedSource() override {
    if (map_) ::munmap(map_, bytes_);
  }
  bool Load(const std::string& index_path, const std::string& dic_path) {
    std::string bytes;
    if (!ReadWholeFile(Env::Default(), index_path, &bytes).ok()) return false;
    offsets_.resize(bytes.size() / 8);
    std::memcpy(offsets_.data(), bytes.data(), offsets_.size() * 8);
    const int fd = ::open(dic_path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return false;
    }
    bytes_ = static_cast<size_t>(st.st_size);
    void* m = ::mmap(nullptr, bytes_, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) return false;
    map_ = m;
    return true;
  }
  uint64_t Count() override { return offsets_.size(); }
  bool OpenLines() override { return true; }
  void LineAt(uint64_t index, std::u16string* line) override {
    const auto* units = static_cast<const char16_t*>(map_);
    const size_t from = static_cast<size_t>(offsets_[index] / 2);
    const size_t end = bytes_ / 2;
    line->assign(units + from, FindLineFeedUnit(units, from, end) - from);
  }

 private:
  std::vector<uint64_t> offsets_;
  void* map_ = nullptr;
  size_t bytes_ = 0;
};

void BM_SketchFindWord(benchmark::State& state, LineSource* source) {
  std::u16string entry;
  size_t k = 0;
  TimeEachCall(state, [&]() -> const char* {
    const Key& key = g->mixed[k++ % g->mixed.size()];
    bool exact = false;
    benchmark::DoNotOptimize(g->ws->FindWordIn(*source, key.text, &entry, &exact));
    return exact != key.exists ? "FindWordIn gave the wrong exact flag" : nullptr;
  });
}

// Takes --data-dir=DIR or --data-dir DIR out of the arguments.
std::string TakeDataDir(int* argc, char** argv) {
  std::string dir;
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--data-dir=", 0) == 0) {
      dir = a.substr(11);
    } else if (a == "--data-dir" && i + 1 < *argc) {
      dir = argv[++i];
    } else {
      argv[out++] = argv[i];
    }
  }
  *argc = out;
  argv[out] = nullptr;
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = TakeDataDir(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (dir.empty()) {
    std::fprintf(stderr, "usage: lexara_bench --data-dir=DIR [benchmark flags]\n");
    return 2;
  }

  Bench state;
  g = &state;
  std::string error;
  if (!bench::EnsureBenchBase(dir, &state.base, &error)) {
    std::fprintf(stderr, "lexara_bench: %s\n", error.c_str());
    return 1;
  }
  if (!ReadConfig(Env::Default(), state.base.folder, &state.cfg)) {
    std::fprintf(stderr, "lexara_bench: cannot read %s%s\n", state.base.folder.c_str(),
                 kConfigFileName);
    return 1;
  }
  state.ws = std::make_unique<CWordString>(Env::Default(), state.base.folder, &state.cfg);
  if (!state.ws->OpenWordBase() || state.ws->GetWordCount() != state.base.entries) {
    std::fprintf(stderr, "lexara_bench: cannot open the bench word base in %s\n",
                 state.base.folder.c_str());
    return 1;
  }
  ReadThrough(state.ws->EntryFilePath());
  ReadThrough(state.ws->IndexFilePath());
  ReadThrough(state.ws->WorkingIndexPath());
  MakeKeys();
  PickBaseFormWord();
  if (state.base_form_word.empty()) {
    std::fprintf(stderr, "lexara_bench: no word for FindBaseForm\n");
    return 1;
  }

  benchmark::AddCustomContext("entries", std::to_string(state.base.entries));
  benchmark::AddCustomContext("dic_bytes", std::to_string(state.base.dic_bytes));
  benchmark::AddCustomContext("base_form_word", Utf16ToUtf8(state.base_form_word));

  benchmark::RegisterBenchmark("BuildOffsetIndex", BM_BuildOffsetIndex)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("ScanLineFeeds", BM_ScanLineFeeds)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("FindWord/existing", BM_FindWord, &state.existing)
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("FindWord/missing", BM_FindWord, &state.missing)
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("FindWord/mixed", BM_FindWord, &state.mixed)
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("FindBaseForm", BM_FindBaseForm)
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("LookupWord", BM_LookupWord)
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Repetitions(kRepetitions);

  benchmark::RegisterBenchmark("UpdateAndSave", BM_UpdateAndSave)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("SaveWordBase", BM_SaveWordBase)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("CopyEntryFile", BM_CopyEntryFile)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("StoreEntry/add", BM_StoreEntry, false)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(kStoreCalls)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("StoreEntry/edit", BM_StoreEntry, true)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(kStoreCalls)
      ->Repetitions(kRepetitions);

  MemoryIndexSource memory_source;
  MappedSource mapped_source;
  if (!memory_source.Load(state.ws->WorkingIndexPath(), state.ws->EntryFilePath()) ||
      !mapped_source.Load(state.ws->WorkingIndexPath(), state.ws->EntryFilePath())) {
    std::fprintf(stderr, "lexara_bench: cannot load the working index\n");
    return 1;
  }
  benchmark::RegisterBenchmark("Sketch/OffsetIndexInPlace", BM_SketchIndexInPlace)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("Sketch/FindWordIndexInMemory", BM_SketchFindWord,
                               static_cast<LineSource*>(&memory_source))
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("Sketch/FindWordMapped", BM_SketchFindWord,
                               static_cast<LineSource*>(&mapped_source))
      ->Unit(benchmark::kMicrosecond)
      ->UseManualTime()
      ->Repetitions(kRepetitions);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_store) {
    g_store.reset();
    std::error_code ec;
    std::filesystem::remove_all(ScratchFolder("store"), ec);
  }
  return 0;
}
