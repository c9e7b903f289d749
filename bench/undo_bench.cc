// lexara-undo-bench DIR [ENTRIES]: undo and redo, the edit log and the
// journal on a copy of the bench word base (lexara-bench-gen makes it in
// DIR, or it is reused; the copy goes to DIR/undo-work/ and is removed at
// the end). The copy is opened with OpenWordBase as the window opens it,
// with the files in the page cache.
//
//   edit            StoreEntry in edit mode of a random entry (its line and
//                   its edit log record appended and synced)
//   undo edit       Undo of that edit (one edit log record, synced)
//   redo edit       Redo of it
//   delete          DeleteCurrentEntry of a random entry
//   undo delete     Undo of it
//   update 10k      UpdateFromLines of 10,000 lines, 5,000 of them new
//   undo update     Undo of that update (one pass over the working index)
//   redo update     Redo of it
//   save, journal   SaveChanges after 1,000 edits and deletes: the lines
//                   they dropped appended to the journal, then the save
//   journal list    ReadJournalRecords of the 1,000 records
//
// Each row but the last two runs 15 times; the table gives the median, the
// fastest and the slowest in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/env.h"
#include "base/text.h"
#include "config/config_file.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"
#include "wordbase_gen.h"

namespace {

using namespace lexara;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRuns = 15;

uint64_t Splitmix(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Ms(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void Print(const char* name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("| %-16s | %8.2f | %8.2f | %8.2f |\n", name, v[v.size() / 2], v.front(), v.back());
}

bool Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "undo-bench: %s failed\n", what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long entries = lexara::bench::kBenchEntries;
  if ((argc != 2 && argc != 3) || (argc == 3 && std::sscanf(argv[2], "%llu", &entries) != 1)) {
    std::fprintf(stderr, "usage: lexara-undo-bench DATA_DIR [ENTRIES]\n");
    return 2;
  }
  lexara::bench::BenchBase base;
  std::string error;
  if (!lexara::bench::EnsureBenchBase(argv[1], &base, &error, entries)) {
    std::fprintf(stderr, "undo-bench: %s\n", error.c_str());
    return 1;
  }
  const std::string work = base.folder + "undo-work/";
  fs::remove_all(work);
  fs::create_directory(work);
  for (const char* name : {"Big.DIC", "Big.DAT", "Lexara.cfg"}) {
    fs::copy_file(base.folder + name, work + name);
    fs::last_write_time(work + name, fs::last_write_time(base.folder + name));
  }
  AppConfig cfg;
  if (!ReadConfig(Env::Default(), work, &cfg)) return 1;
  CWordString ws(Env::Default(), work, &cfg);
  if (!Check(ws.OpenWordBase(), "the open")) return 1;
  const uint64_t n = ws.GetWordCount();
  std::printf("%llu entries\n\n| %-16s | %8s | %8s | %8s |\n|---|---:|---:|---:|\n",
              static_cast<unsigned long long>(n), "row", "median", "fastest", "slowest");

  uint64_t rng = 20261219;
  std::vector<double> edit, undo_edit, redo_edit, del, undo_del;
  for (int r = 0; r < kRuns; ++r) {
    ws.m_nCurrent = Splitmix(&rng) % n;
    const std::u16string head = ws.GetHeadwordAt(ws.m_nCurrent);
    uint64_t at = 0;
    auto t0 = Clock::now();
    const bool stored =
        ws.StoreEntry(true, head, u"<b>bench</b> edit", &at) == CWordString::StoreResult::kStored;
    edit.push_back(Ms(t0));
    t0 = Clock::now();
    const bool undone = ws.Undo().ok();
    undo_edit.push_back(Ms(t0));
    t0 = Clock::now();
    const bool redone = ws.Redo().ok();
    redo_edit.push_back(Ms(t0));
    ws.m_nCurrent = Splitmix(&rng) % ws.GetWordCount();
    t0 = Clock::now();
    const bool deleted = ws.DeleteCurrentEntry();
    del.push_back(Ms(t0));
    t0 = Clock::now();
    const bool restored = ws.Undo().ok();
    undo_del.push_back(Ms(t0));
    if (!Check(stored && undone && redone && deleted && restored, "an edit or its undo")) return 1;
  }
  Print("edit", edit);
  Print("undo edit", undo_edit);
  Print("redo edit", redo_edit);
  Print("delete", del);
  Print("undo delete", undo_del);

  std::vector<double> update, undo_update, redo_update;
  for (int r = 0; r < kRuns; ++r) {
    std::vector<std::u16string> lines;
    for (int k = 0; k < 10000; ++k) {
      std::u16string w;
      if (k % 2 == 0) {
        w = ws.GetHeadwordAt(Splitmix(&rng) % ws.GetWordCount());  // there: skipped
      } else {
        w = u"zz";
        for (int c = 0; c < 13; ++c) w += static_cast<char16_t>(u'a' + Splitmix(&rng) % 26);
      }
      lines.push_back(w + u"@<i>n.</i> bench");
    }
    auto t0 = Clock::now();
    const UpdateCounts c = UpdateFromLines(ws, lines, NullProgress());
    update.push_back(Ms(t0));
    t0 = Clock::now();
    const bool undone = ws.Undo().ok();
    undo_update.push_back(Ms(t0));
    t0 = Clock::now();
    const bool redone = ws.Redo().ok();
    redo_update.push_back(Ms(t0));
    if (!Check(c.added >= 4990 && undone && redone && ws.Undo().ok(), "the update or its undo"))
      return 1;
  }
  Print("update 10k", update);
  Print("undo update", undo_update);
  Print("redo update", redo_update);

  // A session that drops 1,000 saved lines, then its save.
  if (!Check(ws.SaveChanges(), "the first save")) return 1;
  for (int k = 0; k < 1000; ++k) {
    ws.m_nCurrent = Splitmix(&rng) % ws.GetWordCount();
    uint64_t at = 0;
    const bool ok = k % 2 == 0 ? ws.DeleteCurrentEntry()
                               : ws.StoreEntry(true, ws.GetHeadwordAt(ws.m_nCurrent), u"again",
                                               &at) == CWordString::StoreResult::kStored;
    if (!Check(ok, "a session edit")) return 1;
  }
  auto t0 = Clock::now();
  if (!Check(ws.SaveChanges(), "the save with the journal")) return 1;
  Print("save, journal", {Ms(t0)});
  std::vector<JournalRecord> records;
  t0 = Clock::now();
  if (!Check(ws.ReadJournalRecords(&records).ok() && records.size() > 990, "the journal")) return 1;
  Print("journal list", {Ms(t0)});
  std::printf("\njournal: %llu bytes\n",
              static_cast<unsigned long long>(fs::file_size(ws.JournalPath())));
  fs::remove_all(work);
  return 0;
}
