// lexara-window-bench: the word editor's single-entry operations as the
// window makes them, timed in-process through the core.
//
//   lexara-window-bench SOURCE_DIR WORK_DIR [--count N] [--save]
//
// SOURCE_DIR holds a bench word base (lexara-bench-gen). Its entry file,
// offset index and Lexara.cfg are copied into WORK_DIR (emptied first, the
// modification times kept so that the index is not taken for outdated), the
// copy is opened with OpenWordBase and every file is synced, so that no
// write-back of the copy falls into a timed call. Then, on the open copy:
//
//   add     N x StoreEntry in add mode, a headword that no bench base holds
//   edit    N x StoreEntry in edit mode: m_nCurrent a random entry, its own
//           headword with a new text
//   delete  N x DeleteCurrentEntry of a random entry
//
// Each call is timed on its own; nothing is saved in between, as in the
// window, which saves when it closes. With --save the closing SaveChanges is
// timed too. The results are checked (the count, the added keys, the edited
// texts) and printed as one JSON object:
//
//   {"entries": E, "count": N, "add": {"median_ms": .., "p90_ms": .., "max_ms": ..},
//    "edit": {..}, "delete": {..}, "save_ms": S, "open_ms": O}
//
// WORK_DIR is removed at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/word_string.h"
#include "wordbase_gen.h"

namespace {

using namespace lexara;
using Clock = std::chrono::steady_clock;

uint64_t Splitmix(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The bench headwords are 3 to 14 letters long; 15 letters are never one.
std::u16string NewHeadword(uint64_t* rng) {
  std::u16string w(15, u'a');
  for (char16_t& c : w) c = static_cast<char16_t>(u'a' + Splitmix(rng) % 26);
  return w;
}

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Calls {
  std::vector<double> ms;
  // The value below which a fraction q of the calls lie (nearest rank).
  double Quantile(double q) const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    size_t k = static_cast<size_t>(q * static_cast<double>(v.size()) + 0.5);
    k = std::min(v.size() - 1, k == 0 ? 0 : k - 1);
    return v[k];
  }
  double Median() const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::string Json() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "{\"median_ms\": %.3f, \"p90_ms\": %.3f, \"max_ms\": %.3f}",
                  Median(), Quantile(0.9), *std::max_element(ms.begin(), ms.end()));
    return buf;
  }
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "lexara-window-bench: %s\n", why.c_str());
  return 1;
}

bool Exists(CWordString& ws, const std::u16string& key, std::u16string* entry) {
  bool exact = false;
  ws.FindWord(key, entry, &exact);
  return exact;
}

// Copies the files of the base in `source` into the emptied `work`.
bool CopyBase(const std::string& source, const std::string& work, std::string* error) {
  namespace fs = std::filesystem;
  Env* env = Env::Default();
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  if (ec) {
    *error = "cannot make " + work;
    return false;
  }
  const std::string name = lexara::bench::kBenchDictName;
  for (const std::string& file : {name + ".DIC", name + ".DAT", std::string(kConfigFileName)}) {
    int64_t seconds = 0;
    if (!fs::copy_file(source + file, work + file, fs::copy_options::overwrite_existing, ec) ||
        ec || !env->ModTime(source + file, &seconds).ok() ||
        !env->SetModTime(work + file, seconds).ok()) {
      *error = "cannot copy " + source + file + " to " + work;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pos;
  int count = 50;
  bool save = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--count" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (arg == "--save") {
      save = true;
    } else {
      pos.push_back(arg);
    }
  }
  if (pos.size() != 2 || count < 1) {
    std::fprintf(stderr, "usage: lexara-window-bench SOURCE_DIR WORK_DIR [--count N] [--save]\n");
    return 2;
  }
  const std::string source = bench::WithSlash(pos[0]), work = bench::WithSlash(pos[1]);
  std::string error;
  if (!CopyBase(source, work, &error)) return Fail(error);

  Env* env = Env::Default();
  AppConfig cfg;
  if (!ReadConfig(env, work, &cfg)) return Fail("cannot read the configuration of " + work);
  CWordString ws(env, work, &cfg);
  const auto open0 = Clock::now();
  if (!ws.OpenWordBase()) return Fail("cannot open the word base in " + work);
  const double open_ms = Ms(Clock::now() - open0);
  for (const std::string& path : {ws.EntryFilePath(), ws.IndexFilePath(), ws.WorkingIndexPath()})
    SyncPath(path);
  SyncPath(work);

  const uint64_t entries = ws.GetWordCount();
  if (entries < static_cast<uint64_t>(count) + 3) return Fail("the word base is too small");
  const std::u16string text = Utf8ToUtf16("<i>v.</i> <b>1.</b> правка, запись ");
  uint64_t rng = 0x3D17B3Cull + entries;
  Calls add, edit, del;

  std::vector<std::u16string> added;
  for (int k = 0; k < count; ++k) {
    const std::u16string head = NewHeadword(&rng);
    const std::u16string entry = text + Utf8ToUtf16(std::to_string(k)) + u";";
    uint64_t saved = 0;
    const auto t0 = Clock::now();
    const CWordString::StoreResult r = ws.StoreEntry(false, head, entry, &saved);
    add.ms.push_back(Ms(Clock::now() - t0));
    if (r != CWordString::StoreResult::kStored) return Fail("an add was not stored");
    added.push_back(head);
  }
  if (ws.GetWordCount() != entries + count) return Fail("the adds did not add every entry");
  for (const std::u16string& head : added) {
    std::u16string entry;
    if (!Exists(ws, head, &entry)) return Fail("an added headword cannot be found");
  }

  std::vector<std::pair<std::u16string, std::u16string>> edited;
  for (int k = 0; k < count; ++k) {
    const uint64_t i = Splitmix(&rng) % ws.GetWordCount();
    const std::u16string head = ws.GetHeadwordAt(i);
    if (head.empty()) return Fail("entry " + std::to_string(i) + " has no headword");
    const std::u16string entry = text + u"edit " + Utf8ToUtf16(std::to_string(k)) + u";";
    ws.m_nCurrent = i;
    uint64_t saved = 0;
    const auto t0 = Clock::now();
    const CWordString::StoreResult r = ws.StoreEntry(true, head, entry, &saved);
    edit.ms.push_back(Ms(Clock::now() - t0));
    if (r != CWordString::StoreResult::kStored) return Fail("an edit was not stored");
    edited.emplace_back(head, entry);
  }
  if (ws.GetWordCount() != entries + count) return Fail("the edits changed the entry count");
  for (const auto& [head, entry] : edited) {
    std::u16string found;
    // An entry edited twice keeps the later text.
    const auto later = std::find_if(edited.rbegin(), edited.rend(),
                                    [&](const auto& e) { return e.first == head; });
    if (!Exists(ws, ws.MapCase(head), &found) || found != later->second)
      return Fail("an edited entry does not hold its new text");
  }

  for (int k = 0; k < count; ++k) {
    ws.m_nCurrent = Splitmix(&rng) % ws.GetWordCount();
    const auto t0 = Clock::now();
    const bool ok = ws.DeleteCurrentEntry();
    del.ms.push_back(Ms(Clock::now() - t0));
    if (!ok) return Fail("a delete failed");
  }
  if (ws.GetWordCount() != entries) return Fail("the deletes did not remove every entry");

  double save_ms = -1;
  if (save) {
    const auto t0 = Clock::now();
    const bool ok = ws.SaveChanges();
    save_ms = Ms(Clock::now() - t0);
    if (!ok || ws.m_bModified || ws.GetWordCount() != entries)
      return Fail("the save failed or changed the entry count");
  }

  std::printf(
      "{\"entries\": %llu, \"count\": %d, \"add\": %s, \"edit\": %s, \"delete\": %s, "
      "\"save_ms\": %.1f, \"open_ms\": %.1f}\n",
      static_cast<unsigned long long>(entries), count, add.Json().c_str(), edit.Json().c_str(),
      del.Json().c_str(), save_ms, open_ms);
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return 0;
}
