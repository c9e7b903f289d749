// Every operation that changes a dictionary, run once for every file call it
// makes with that call failing, failing from then on, or the process dying
// there (with and without the unsynced data a power failure loses). After
// each run the dictionary is opened afresh, as the next start of the program
// opens it, and every entry it held must still be there with its text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "fault_env.h"
#include "test_util.h"
#include "wordbase/dict_files.h"
#include "wordbase/entry_line.h"
#include "wordbase/update.h"
#include "wordbase/word_string.h"

namespace lexara {
namespace {

using test::Call;
using test::FaultEnv;
using test::SimulatedCrash;
using Entry = std::pair<std::u16string, std::u16string>;  // headword, entry text
using Entries = std::vector<Entry>;
using StoreResult = CWordString::StoreResult;

const std::u16string kDenied = u"Access  is Denied!\nFile T.DIC cannot be ";
// The message of a failed change: the fixed text, then the system's reason
// for it on a line of its own when it gave one.
bool Denied(const std::u16string& m, const std::u16string& what) {
  const std::u16string fixed = kDenied + what;
  return m == fixed || (m.starts_with(fixed + u"\n") && m.size() > fixed.size() + 1);
}
constexpr int64_t kFixtureTime = 1500000000;

// A small saved dictionary: sentinels, a line longer than one read probe,
// letters outside Latin.
const Entries& Fixture() {
  static const Entries entries = [] {
    std::u16string owl;
    while (owl.size() < 300) owl += u"nocturnal bird of prey, ";
    return Entries{{u"a", u"a"},
                   {u"bat", u"flying mammal"},
                   {u"cat", u"feline, kept <b>indoors</b>"},
                   {u"dog", u"canine"},
                   {u"horse", u"equine"},
                   {u"owl", TrimEnd(owl)},
                   {u"sheep", u"ovine"},
                   {u"z", u"z"},
                   {u"zebra", u"striped equine"},
                   {u"\u043a\u043e\u0442", u"\u043a\u043e\u0448\u043a\u0430"}};
  }();
  return entries;
}

std::u16string LineOf(const Entry& e) { return e.first + u"@" + e.second; }

std::string DicBytes(const Entries& entries) {
  std::vector<std::u16string> lines;
  for (const auto& e : entries) lines.push_back(LineOf(e));
  return test::Utf16Lines(lines, u"\r\n");
}

// The offset index of CR LF lines, with its end record.
std::string IndexBytes(const Entries& entries) {
  std::vector<uint64_t> offsets{0};
  for (const auto& e : entries) offsets.push_back(offsets.back() + (LineOf(e).size() + 2) * 2);
  std::string out(offsets.size() * 8, '\0');
  std::memcpy(out.data(), offsets.data(), out.size());
  return out;
}

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// --- what the reopened dictionary may hold -------------------------------------------

struct Allowed {
  enum Presence { kRequired, kOptional, kAbsent } presence = kRequired;
  std::vector<std::u16string> texts;
};
using Expectation = std::map<std::u16string, Allowed>;

Expectation FixtureExpectation() {
  Expectation e;
  for (const auto& [h, t] : Fixture()) e[h] = {Allowed::kRequired, {t}};
  return e;
}

// One change the operation (or its preparation) makes.
struct Change {
  enum Kind { kAdd, kEdit, kDelete } kind;
  std::u16string head, text;
};

// stored: the change was reported done (nullopt: unknown, the process died
// during it). saved: a save reported success after it.
void Apply(const Change& c, std::optional<bool> stored, std::optional<bool> saved, Expectation* e) {
  switch (c.kind) {
    case Change::kAdd:
      // Once stored, a line is durable: the next open recovers it if no save
      // took it in.
      (*e)[c.head] = {stored == true ? Allowed::kRequired : Allowed::kOptional, {c.text}};
      break;
    case Change::kEdit:
      // A failed edit may still have appended its line, which the recovery
      // then takes as the newest.
      if (stored == true)
        (*e)[c.head] = {Allowed::kRequired, {c.text}};
      else
        (*e)[c.head].texts.push_back(c.text);
      break;
    case Change::kDelete:
      // Only a save makes a deletion last.
      if (stored == true && saved == true)
        (*e)[c.head] = {Allowed::kAbsent, {}};
      else if (stored != false)
        (*e)[c.head].presence = Allowed::kOptional;
      break;
  }
}

bool TextAllowed(const Allowed& a, const std::u16string& text) {
  return std::find(a.texts.begin(), a.texts.end(), text) != a.texts.end();
}

// What is wrong with the open dictionary against e; empty when nothing is.
// skip_find: a headword whose search may land on the line a crash cut short
// (it stays beside the entry it would have replaced).
std::string Problems(CWordString& ws, EntryReader& reader, const Entries& listed,
                     const Entries& in_file, const Expectation& e,
                     const std::u16string* skip_find = nullptr) {
  std::string out;
  std::map<std::u16string, std::u16string> by_head(listed.begin(), listed.end());
  for (const auto& [head, allowed] : e) {
    auto it = by_head.find(head);
    if (allowed.presence == Allowed::kAbsent) {
      if (it != by_head.end()) out += "  " + U8(head) + " should be gone\n";
      continue;
    }
    if (it == by_head.end()) {
      if (allowed.presence == Allowed::kRequired) out += "  " + U8(head) + " is missing\n";
      continue;
    }
    if (!TextAllowed(allowed, it->second))
      out += "  " + U8(head) + " holds \"" + U8(it->second) + "\"\n";
    std::u16string text;
    bool exact = false;
    ws.FindWordIn(reader, head, &text, &exact);
    if ((!exact || text != it->second) && !(skip_find && *skip_find == head))
      out += "  " + U8(head) + " is not found by FindWord\n";
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    if (!e.contains(listed[i].first)) out += "  unexpected entry " + U8(LineOf(listed[i])) + "\n";
    if (i > 0 && listed[i].first <= listed[i - 1].first)
      out += "  " + U8(listed[i].first) + " is out of order\n";
  }
  if (in_file != listed) out += "  the entry file's lines differ from the indexed entries\n";
  return out;
}

// Entry lines of a file; false when it ends in half a code unit. A last
// line without a line feed counts as a line: whether it is a whole entry is
// for the expectation to tell.
bool ParseEntryFile(const std::string& bytes, Entries* entries) {
  entries->clear();
  if (bytes.size() % 2 != 0) return false;
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), bytes.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find(u'\n', start);
    if (lf == std::u16string::npos) lf = text.size();
    std::u16string_view line(text.data() + start, lf - start);
    entries->push_back({GetHeadword(line), GetEntryText(line)});
    start = lf + 1;
  }
  return true;
}

std::string Describe(const Entries& entries) {
  std::string out;
  for (const auto& e : entries) out += "    " + U8(LineOf(e)).substr(0, 60) + "\n";
  return out;
}

// Opens the dictionary in folder as the next start of the program does, and
// once more when that changed the files (the second start sees what the
// first one's recovery left), and checks it against one of the alternatives.
// Empty when it matches.
//
// torn: lines being appended when the run died. No byte is ever cut off an
// entry file, so the start of one of them (a line cut short) may stand as an
// entry of its own, beside the entry it would have replaced.
std::string VerifyReopened(const std::string& folder, const std::vector<Expectation>& alts,
                           const std::vector<std::u16string>& torn = {}) {
  auto files = [&] {
    return test::ReadFile(folder + "T.DIC") + '|' + test::ReadFile(folder + "T.DAT");
  };
  std::string before = files();
  for (int start = 1; start <= 2; ++start) {
    AppConfig cfg = test::OneDictConfig(u"T");
    test::RecordingPrompts prompts;
    CWordString ws(Env::Default(), folder, &cfg, NullProgress(), &prompts);
    if (!ws.OpenWordBase()) return "the dictionary does not open";
    if (ws.m_bModified) return "the recovery did not save";
    EntryReader reader(ws);
    Entries listed, in_file;
    for (uint64_t i = 0, n = reader.Count(); i < n; ++i) {
      const std::u16string line = TrimEnd(reader.Line(i));
      listed.push_back({GetHeadword(line), GetEntryText(line)});
    }
    if (!ParseEntryFile(test::ReadFile(folder + "T.DIC"), &in_file))
      return "the entry file ends in half a code unit";
    std::string all;
    bool matched = false;
    for (const Expectation& e : alts) {
      std::string p = Problems(ws, reader, listed, in_file, e);
      if (p.empty()) {
        matched = true;
        break;
      }
      all += p;
    }
    // The same without the one line that a crash cut short.
    auto is_torn = [&](const Entry& entry) {
      // A line cut inside its headword has no separator: all of it is text.
      const std::u16string line = entry.first.empty() ? entry.second : LineOf(entry);
      for (const std::u16string& t : torn)
        if (t.starts_with(line)) return true;
      return false;
    };
    for (size_t i = 0; !matched && i < listed.size(); ++i) {
      if (!is_torn(listed[i])) continue;
      Entries fewer = listed, fewer_in_file = in_file;
      fewer.erase(fewer.begin() + static_cast<ptrdiff_t>(i));
      auto at = std::find(fewer_in_file.begin(), fewer_in_file.end(), listed[i]);
      if (at != fewer_in_file.end()) fewer_in_file.erase(at);
      for (const Expectation& e : alts) {
        if (Problems(ws, reader, fewer, fewer_in_file, e, &listed[i].first).empty()) {
          matched = true;
          break;
        }
      }
    }
    if (!matched)
      return "start " + std::to_string(start) + ":\n" + all + "  entries:\n" + Describe(listed);
    const std::string after = files();
    if (after == before) break;
    before = after;
  }
  return "";
}

// Every entry the fixture held is in the dictionary with its text, or, as
// it stood, in the journal: what a save drops is kept there first.
std::string JournalProblems(const std::string& folder) {
  AppConfig cfg = test::OneDictConfig(u"T");
  CWordString ws(Env::Default(), folder, &cfg);
  ws.SetReadOnly(true);
  if (!ws.OpenWordBase()) return "the dictionary does not open";
  std::set<std::u16string> lines;
  for (uint64_t i = 0, n = ws.GetWordCount(); i < n; ++i)
    lines.insert(TrimEnd(ws.ReadEntryLine(i)));
  std::vector<JournalRecord> journal;
  if (!ws.ReadJournalRecords(&journal).ok()) return "the journal cannot be read";
  for (const JournalRecord& r : journal) lines.insert(r.line);
  std::string out;
  for (const Entry& e : Fixture())
    if (!lines.contains(LineOf(e)))
      out +=
          "  " + U8(LineOf(e)).substr(0, 60) + " is neither in the dictionary nor in the journal\n";
  return out;
}

// --- one run ------------------------------------------------------------------------

// The folder of one run: in memory where the system has a folder there. What
// a power failure keeps is modelled by the fault layer, so thousands of runs
// need not wait for the disk.
class RunDir {
 public:
  RunDir() {
    std::error_code ec;
    const std::string base = std::filesystem::is_directory("/dev/shm", ec)
                                 ? std::string("/dev/shm")
                                 : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/lexara-fault-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl + "/";
  }
  ~RunDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

struct Session {
  RunDir dir;
  AppConfig cfg = test::OneDictConfig(u"T");
  FaultEnv env;
  test::RecordingPrompts prompts;
  CWordString ws{&env, dir.path(), &cfg, NullProgress(), &prompts};

  std::string WorkingIndex() const { return test::ReadFile(dir.File(kWorkingIndexName)); }
  void Select(const std::u16string& head) {
    std::u16string text;
    bool exact = false;
    ws.m_nCurrent = ws.FindWord(head, &text, &exact);
    ASSERT_TRUE(exact) << U8(head);
  }
};

// Whether the operation's changes were done and saved.
struct Outcome {
  bool stored = false;
  bool saved = false;
  bool open = true;  // the dictionary stays open for the user to go on
};

// A save: SaveChanges true clears m_bModified; false keeps it and shows why.
bool CheckedSave(Session& s) {
  const size_t before = s.prompts.messages.size();
  const bool was_modified = s.ws.m_bModified;
  const bool ok = s.ws.SaveChanges();
  if (ok) {
    EXPECT_FALSE(s.ws.m_bModified);
  } else {
    EXPECT_TRUE(s.ws.m_bModified);
    EXPECT_TRUE(was_modified);
    EXPECT_GT(s.prompts.messages.size(), before);
    if (s.prompts.messages.size() > before) {
      const std::u16string& m = s.prompts.messages.back();
      EXPECT_TRUE(Denied(m, u"changed") || Denied(m, u"renamed")) << U8(m);
    }
  }
  return ok;
}

// StoreEntry; a failure shows its message and leaves the working index as
// it was, byte for byte.
StoreResult CheckedStore(Session& s, bool edit, const std::u16string& head,
                         const std::u16string& text) {
  const std::string index = s.WorkingIndex();
  const size_t before = s.prompts.messages.size();
  uint64_t at = 0;
  const StoreResult r = s.ws.StoreEntry(edit, head, text, &at);
  if (r == StoreResult::kFailed) {
    EXPECT_EQ(s.WorkingIndex(), index) << "working index changed by a failed store";
    EXPECT_EQ(s.prompts.messages.size(), before + 1);
    if (!s.prompts.messages.empty()) {
      EXPECT_TRUE(Denied(s.prompts.messages.back(), u"changed")) << U8(s.prompts.messages.back());
    }
  }
  if (r == StoreResult::kStored) {
    EXPECT_TRUE(s.ws.m_bModified);
  }
  return r;
}

enum class Fault { kNone, kFailOnce, kFailFrom, kCrash, kPowerLoss, kPowerLossAfter };

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kNone:
      return "runs without a fault";
    case Fault::kPowerLossAfter:
      return "loses power after the operation";
    case Fault::kFailOnce:
      return "fails";
    case Fault::kFailFrom:
      return "fails from then on";
    case Fault::kCrash:
      return "crashes";
    case Fault::kPowerLoss:
      return "loses power";
  }
  return "";
}

struct Scenario {
  const char* name;
  // Lines of an unsaved session behind the saved ones, its index stale.
  Entries unsaved = {};
  // Behind those, a line the crash cut short: no line break, text cut.
  std::u16string unfinished = {};
  // The saved file's last line has no line break, as files of other
  // programs may end.
  bool no_final_break = false;
  bool open_first = true;
  std::function<void(Session&)> prepare = {};  // after the open, without faults
  std::vector<Change> prepared = {};           // what prepare stores
  std::function<Outcome(Session&)> run = {};   // the operation under test
  std::vector<Change> changes = {};            // what run stores when it succeeds
  bool cleans = false;
  bool discards = false;  // run undoes the prepared changes when it succeeds
  // What run changes beyond `changes`, given whether it was stored and saved.
  std::function<void(std::optional<bool>, std::optional<bool>, Expectation*)> expect = {};
};

const Change kFollowUp{Change::kAdd, u"quail", u"small game bird"};

using Tear = FaultEnv::Tear;

std::string RunLabel(Fault fault, Call kind, int k, Tear tear) {
  if (fault == Fault::kNone || fault == Fault::kPowerLossAfter) return FaultName(fault);
  return std::string(CallName(kind)) + " #" + std::to_string(k) + " " + FaultName(fault) +
         (tear == Tear::kHalf        ? " (half written)"
          : tear == Tear::kAllButOne ? " (but its last byte written)"
                                     : "");
}

// Runs the scenario with one fault, then checks the dictionary as the next
// start finds it. `kind` and `k` name the call that faults. Returns what is
// wrong with the dictionary, empty when nothing is; the checks of the
// session itself report on their own.
std::string RunOnce(const Scenario& sc, Fault fault, Call kind, int k, Tear tear,
                    test::CallCounts* counts) {
  const std::string label = RunLabel(fault, kind, k, tear);
  SCOPED_TRACE(label);
  Session s;
  std::string dic = DicBytes(Fixture()), dat = IndexBytes(Fixture());
  if (sc.no_final_break) {
    dic.resize(dic.size() - 4);
    const uint64_t end = dic.size();
    std::memcpy(dat.data() + dat.size() - 8, &end, 8);
  }
  test::WriteFile(s.dir.File("T.DIC"),
                  dic + DicBytes(sc.unsaved) + test::Utf16Bytes(sc.unfinished));
  test::WriteFile(s.dir.File("T.DAT"), dat);
  // Fixed times, so that every run makes the same calls.
  Env::Default()->SetModTime(s.dir.File("T.DIC"), kFixtureTime);
  Env::Default()->SetModTime(s.dir.File("T.DAT"), kFixtureTime - (sc.unsaved.empty() ? 0 : 1));
  if (sc.open_first && !s.ws.OpenWordBase()) return "the fixture does not open";
  if (sc.prepare) sc.prepare(s);
  if (testing::Test::HasFatalFailure()) return "the preparation failed";

  s.env.ResetCounts();
  s.env.set_tear(tear);
  s.env.set_pass_syncs(false);
  switch (fault) {
    case Fault::kNone:
    case Fault::kPowerLossAfter:
      break;
    case Fault::kFailOnce:
      s.env.FailCall(kind, k);
      break;
    case Fault::kFailFrom:
      s.env.FailFrom(kind, k);
      break;
    case Fault::kCrash:
    case Fault::kPowerLoss:
      s.env.CrashAt(kind, k);
      break;
  }
  std::optional<Outcome> outcome;
  try {
    outcome = sc.run(s);
  } catch (const SimulatedCrash&) {
  }
  if (counts) *counts = s.env.counts();
  const bool planned = fault != Fault::kNone && fault != Fault::kPowerLossAfter;
  if (planned) {
    EXPECT_GT(s.env.faults_injected(), 0) << "the call was not reached";
  }
  if (!planned) {
    EXPECT_TRUE(outcome && outcome->stored) << "fails without a fault";
  }
  if (fault == Fault::kCrash || fault == Fault::kPowerLoss) {
    EXPECT_FALSE(outcome);
  }

  // The user goes on working after a reported failure: one more word and a
  // save, without faults (opening the dictionary again first when it was
  // cleaned or could not be opened).
  std::optional<bool> follow_stored, follow_saved;
  if (outcome && (fault == Fault::kFailOnce || fault == Fault::kFailFrom)) {
    s.env.ClearFaults();
    const bool open = (!sc.cleans && outcome->open) || s.ws.OpenWordBase();
    follow_stored =
        open && CheckedStore(s, false, kFollowUp.head, kFollowUp.text) == StoreResult::kStored;
    follow_saved = open && CheckedSave(s);
  }
  if (fault == Fault::kPowerLoss || fault == Fault::kPowerLossAfter) s.env.DropUnsyncedData();

  // What must be there.
  std::optional<bool> stored, saved;
  if (outcome) {
    stored = outcome->stored;
    saved = outcome->saved || follow_saved == true;
  }
  std::vector<Expectation> alts;
  Expectation e = FixtureExpectation();
  if (sc.cleans) {
    Expectation cleaned{{u"a", {Allowed::kRequired, {u"a"}}}, {u"z", {Allowed::kRequired, {u"z"}}}};
    alts.push_back(cleaned);
    if (stored != true) alts.push_back(e);
  } else {
    for (const Change& c : sc.prepared) {
      if (!sc.discards)
        Apply(c, true, saved, &e);
      else if (stored != true)
        Apply(c, std::nullopt, std::nullopt, &e);
    }
    for (const Change& c : sc.changes) Apply(c, stored, saved, &e);
    // A line cut short stays, to be seen and mended.
    if (!sc.unfinished.empty())
      e[GetHeadword(sc.unfinished)] = {Allowed::kRequired, {GetEntryText(sc.unfinished)}};
    alts.push_back(e);
  }
  if (sc.expect)
    for (Expectation& alt : alts) sc.expect(stored, saved, &alt);
  for (Expectation& alt : alts) Apply(kFollowUp, follow_stored.value_or(false), true, &alt);

  std::vector<std::u16string> torn;
  if (fault == Fault::kCrash || fault == Fault::kPowerLoss) {
    for (const Change& c : sc.changes)
      if (c.kind != Change::kDelete) torn.push_back(LineOf({c.head, c.text}));
  }
  if (!sc.unfinished.empty()) torn.push_back(sc.unfinished);
  std::string problems = VerifyReopened(s.dir.path(), alts, torn);
  if (problems.empty() && !sc.cleans) problems = JournalProblems(s.dir.path());
  if (problems.empty()) return "";
  std::string messages;
  for (const auto& m : s.prompts.messages) messages += " [" + U8(m) + "]";
  return label + (outcome ? outcome->stored ? ", reported done" : ", reported failed" : ", died") +
         (follow_saved == true ? ", saved later" : "") + "\n  messages:" + messages + "\n" +
         problems;
}

void PrintTo(const Scenario& sc, std::ostream* os) { *os << sc.name; }

class FaultTest : public testing::TestWithParam<Scenario> {};

TEST_P(FaultTest, NoFailureOrCrashLosesAnEntry) {
  const Scenario& sc = GetParam();
  test::CallCounts counts{};
  std::string problems = RunOnce(sc, Fault::kNone, Call::kOpen, 0, Tear::kNothing, &counts);
  ASSERT_TRUE(problems.empty() && !HasFailure()) << "without a fault:\n" << problems;
  std::vector<std::string> failing;
  problems = RunOnce(sc, Fault::kPowerLossAfter, Call::kOpen, 0, Tear::kNothing, nullptr);
  if (!problems.empty()) failing.push_back(problems);
  // Every call of every kind, in every way it can go wrong.
  for (Call kind : test::kAllCalls) {
    for (int k = 1; k <= counts[static_cast<int>(kind)]; ++k) {
      for (Fault f : {Fault::kFailOnce, Fault::kFailFrom, Fault::kCrash, Fault::kPowerLoss}) {
        for (Tear tear : {Tear::kNothing, Tear::kHalf, Tear::kAllButOne}) {
          if (tear != Tear::kNothing && kind != Call::kWrite) continue;
          problems = RunOnce(sc, f, kind, k, tear, nullptr);
          if (!problems.empty()) failing.push_back(problems);
        }
      }
    }
  }
  // The first in full; of the others, what went wrong first.
  if (!failing.empty()) {
    std::string others;
    for (size_t i = 1; i < failing.size(); ++i) {
      const std::string& f = failing[i];
      const size_t start = f.find("start ");
      const size_t line = f.find('\n', start == std::string::npos ? 0 : f.find('\n', start) + 1);
      others +=
          "\n" + f.substr(0, f.find('\n')) + ":" +
          (start == std::string::npos ? f.substr(f.rfind('\n'))
                                      : f.substr(f.find('\n', start), line - f.find('\n', start)));
    }
    ADD_FAILURE() << sc.name << ": " << failing.size() << " runs lose entries. The first:\n"
                  << failing[0] << "The others:" << others;
  }
}

// --- the operations ----------------------------------------------------------------

// The update from text with its save (RunUpdate), its messages checked.
Outcome RunCheckedUpdate(Session& s) {
  const std::vector<std::u16string> lines = {
      u"emu@flightless bird", u"cat@a different text",   u"Gnu@wildebeest", u"",
      u"@no headword",        u"yak@long-haired bovine", u"ant@insect"};
  const UpdateCounts want{6, 4};
  const bool modified = s.ws.m_bModified;
  const UpdateCounts got = RunUpdate(s.ws, lines, NullProgress(), &s.prompts);
  const auto& m = s.prompts.messages;
  bool saved = !s.ws.m_bModified;
  if (got == want) {
    EXPECT_FALSE(m.empty() || m[0] != UpdateMessage(want)) << "no counts message";
    if (!saved && !m.empty()) {
      EXPECT_TRUE(Denied(m.back(), u"changed") || Denied(m.back(), u"renamed")) << U8(m.back());
    }
  } else {
    EXPECT_EQ(got.total, 6);
    EXPECT_EQ(got.added, 0);
    EXPECT_EQ(m, (std::vector<std::u16string>{kDenied + u"changed", UpdateMessage({6, 0})}));
    EXPECT_EQ(s.ws.m_bModified, modified);
    saved = false;
  }
  return Outcome{got == want, saved};
}

const std::vector<Change> kUpdateAdds = {{Change::kAdd, u"emu", u"flightless bird"},
                                         {Change::kAdd, u"gnu", u"wildebeest"},
                                         {Change::kAdd, u"yak", u"long-haired bovine"},
                                         {Change::kAdd, u"ant", u"insect"}};

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> out;

  // Adds, edits and deletes in the session, then the save fails or dies.
  out.push_back({
      .name = "SaveAfterChanges",
      .prepare =
          [](Session& s) {
            ASSERT_EQ(CheckedStore(s, false, u"Emu", u"flightless bird"), StoreResult::kStored);
            ASSERT_EQ(CheckedStore(s, false, u"ant", u"insect"), StoreResult::kStored);
            s.Select(u"dog");
            ASSERT_EQ(CheckedStore(s, true, u"dog", u"loyal canine"), StoreResult::kStored);
            s.Select(u"horse");
            ASSERT_TRUE(s.ws.DeleteCurrentEntry());
          },
      .prepared = {{Change::kAdd, u"emu", u"flightless bird"},
                   {Change::kAdd, u"ant", u"insect"},
                   {Change::kEdit, u"dog", u"loyal canine"},
                   {Change::kDelete, u"horse", u""}},
      .run =
          [](Session& s) {
            return Outcome{true, CheckedSave(s)};
          },
  });

  // The update from text, with its save. Existing headwords never change.
  // The same changes, then the user discards them and goes on working.
  out.push_back({
      .name = "DiscardChanges",
      .prepare =
          [](Session& s) {
            ASSERT_EQ(CheckedStore(s, false, u"Emu", u"flightless bird"), StoreResult::kStored);
            s.Select(u"dog");
            ASSERT_EQ(CheckedStore(s, true, u"dog", u"loyal canine"), StoreResult::kStored);
            s.Select(u"horse");
            ASSERT_TRUE(s.ws.DeleteCurrentEntry());
          },
      .prepared = {{Change::kAdd, u"emu", u"flightless bird"},
                   {Change::kEdit, u"dog", u"loyal canine"},
                   {Change::kDelete, u"horse", u""}},
      .run =
          [](Session& s) {
            const bool ok = s.ws.DiscardChanges(true);
            EXPECT_FALSE(s.ws.m_bModified);
            return Outcome{ok, false};
          },
      .discards = true,
  });

  out.push_back({
      .name = "UpdateAndSave",
      .run = [](Session& s) { return RunCheckedUpdate(s); },
      .changes = kUpdateAdds,
  });

  out.push_back({
      .name = "UpdateOfAFileWithoutFinalLineBreak",
      .no_final_break = true,
      .run = [](Session& s) { return RunCheckedUpdate(s); },
      .changes = kUpdateAdds,
  });

  out.push_back({
      .name = "StoreAdd",
      .run =
          [](Session& s) {
            return Outcome{
                CheckedStore(s, false, u"Emu", u"flightless bird") == StoreResult::kStored, false};
          },
      .changes = {{Change::kAdd, u"emu", u"flightless bird"}},
  });

  out.push_back({
      .name = "StoreAddToAFileWithoutFinalLineBreak",
      .no_final_break = true,
      .run =
          [](Session& s) {
            return Outcome{
                CheckedStore(s, false, u"Emu", u"flightless bird") == StoreResult::kStored, false};
          },
      .changes = {{Change::kAdd, u"emu", u"flightless bird"}},
  });

  // An add of a headword that exists must never replace its entry.
  out.push_back({
      .name = "StoreAddOfAnExistingHeadword",
      .run =
          [](Session& s) {
            const StoreResult r = CheckedStore(s, false, u"Cat", u"a different text");
            EXPECT_NE(r, StoreResult::kStored);
            if (r == StoreResult::kExists) {
              EXPECT_EQ(s.prompts.messages.back(), u"\"cat\"\nThis word already exist!");
            }
            return Outcome{r == StoreResult::kExists, false};
          },
  });

  out.push_back({
      .name = "StoreEdit",
      .prepare = [](Session& s) { s.Select(u"dog"); },
      .run =
          [](Session& s) {
            return Outcome{CheckedStore(s, true, u"dog", u"loyal canine") == StoreResult::kStored,
                           false};
          },
      .changes = {{Change::kEdit, u"dog", u"loyal canine"}},
  });

  // An edit that changes the headword: the old entry goes, the new one comes.
  out.push_back({
      .name = "StoreEditOfTheHeadword",
      .prepare = [](Session& s) { s.Select(u"sheep"); },
      .run =
          [](Session& s) {
            return Outcome{CheckedStore(s, true, u"Ram", u"male sheep") == StoreResult::kStored,
                           false};
          },
      .changes = {{Change::kDelete, u"sheep", u""}, {Change::kAdd, u"ram", u"male sheep"}},
  });

  out.push_back({
      .name = "DeleteCurrentEntry",
      .prepare = [](Session& s) { s.Select(u"horse"); },
      .run =
          [](Session& s) {
            const std::string index = s.WorkingIndex();
            const bool ok = s.ws.DeleteCurrentEntry();
            if (!ok) {
              EXPECT_EQ(s.WorkingIndex(), index);
            }
            EXPECT_EQ(s.ws.m_bModified, ok);
            return Outcome{ok, false};
          },
      .changes = {{Change::kDelete, u"horse", u""}},
  });

  // A save that drops entries: the journal takes them first.
  out.push_back({
      .name = "SaveWithTheJournal",
      .prepare =
          [](Session& s) {
            s.Select(u"dog");
            ASSERT_EQ(CheckedStore(s, true, u"dog", u"loyal canine"), StoreResult::kStored);
            s.Select(u"sheep");
            ASSERT_EQ(CheckedStore(s, true, u"Ram", u"male sheep"), StoreResult::kStored);
            s.Select(u"horse");
            ASSERT_TRUE(s.ws.DeleteCurrentEntry());
            s.Select(u"owl");
            ASSERT_TRUE(s.ws.DeleteCurrentEntry());
          },
      .prepared = {{Change::kEdit, u"dog", u"loyal canine"},
                   {Change::kDelete, u"sheep", u""},
                   {Change::kAdd, u"ram", u"male sheep"},
                   {Change::kDelete, u"horse", u""},
                   {Change::kDelete, u"owl", u""}},
      .run =
          [](Session& s) {
            return Outcome{true, CheckedSave(s)};
          },
  });

  // Undo of an edit and of a delete, then the save: the edit's text goes,
  // the deleted entry stays.
  out.push_back({
      .name = "UndoThenSave",
      .prepare =
          [](Session& s) {
            ASSERT_EQ(CheckedStore(s, false, u"Emu", u"flightless bird"), StoreResult::kStored);
            s.Select(u"dog");
            ASSERT_EQ(CheckedStore(s, true, u"dog", u"loyal canine"), StoreResult::kStored);
            s.Select(u"horse");
            ASSERT_TRUE(s.ws.DeleteCurrentEntry());
          },
      .prepared = {{Change::kAdd, u"emu", u"flightless bird"}},
      .run =
          [](Session& s) {
            for (int k = 0; k < 2; ++k) {
              const std::vector<uint64_t> before = s.ws.working_index();
              const Status st = s.ws.Undo();
              if (!st.ok()) {
                // A failed undo changes nothing.
                EXPECT_EQ(s.ws.working_index(), before);
                EXPECT_TRUE(s.ws.CanUndo());
                return Outcome{false, false};
              }
            }
            return Outcome{true, CheckedSave(s)};
          },
      .expect =
          [](std::optional<bool> stored, std::optional<bool> saved, Expectation* e) {
            // Undone and saved: dog's old text and horse. Else either, as far
            // as the steps before the stop went.
            (*e)[u"dog"].texts = {u"canine"};
            if (!(stored == true && saved == true)) {
              (*e)[u"dog"].texts.push_back(u"loyal canine");
              (*e)[u"horse"].presence = Allowed::kOptional;
            }
          },
  });

  // A crash or a failure at any call of an undo and a redo without a save:
  // the next open rebuilds the state of a finished step.
  out.push_back({
      .name = "UndoAndRedoUnsaved",
      .prepare =
          [](Session& s) {
            s.Select(u"dog");
            ASSERT_EQ(CheckedStore(s, true, u"dog", u"loyal canine"), StoreResult::kStored);
            ASSERT_EQ(CheckedStore(s, false, u"Emu", u"flightless bird"), StoreResult::kStored);
          },
      .run =
          [](Session& s) {
            const bool undone = s.ws.Undo().ok() && s.ws.Undo().ok();
            return Outcome{undone && s.ws.Redo().ok(), false};
          },
      .expect =
          [](std::optional<bool> stored, std::optional<bool>, Expectation* e) {
            // Done: the edit again, the add undone. Else any step between.
            (*e)[u"dog"].texts = {u"loyal canine"};
            (*e)[u"emu"] = {Allowed::kAbsent, {}};
            if (stored != true) {
              (*e)[u"dog"].texts.push_back(u"canine");
              (*e)[u"emu"] = {Allowed::kOptional, {u"flightless bird"}};
            }
          },
  });

  out.push_back({
      .name = "CleanDictionaryFiles",
      .run =
          [](Session& s) {
            return Outcome{CleanDictionaryFiles(&s.env, s.dir.path(), s.cfg).ok(), false};
          },
      .cleans = true,
  });

  // The open after a session that died with unsaved lines: an add, an edit
  // and a second add behind the saved part.
  out.push_back({
      .name = "OpenRecoversUnsavedLines",
      .unsaved = {{u"emu", u"flightless bird"}, {u"dog", u"loyal canine"}, {u"ant", u"insect"}},
      .open_first = false,
      .prepared = {{Change::kAdd, u"emu", u"flightless bird"},
                   {Change::kEdit, u"dog", u"loyal canine"},
                   {Change::kAdd, u"ant", u"insect"}},
      .run =
          [](Session& s) {
            const bool open = s.ws.OpenWordBase();
            return Outcome{true, open && !s.ws.m_bModified, open};
          },
  });
  // The same after a crash in the middle of appending a line: the line cut
  // short stays as an entry.
  out.push_back({
      .name = "OpenKeepsALineCutShortByACrash",
      .unsaved = {{u"emu", u"flightless bird"}, {u"dog", u"loyal canine"}},
      .unfinished = u"ant@ins",
      .open_first = false,
      .prepared = {{Change::kAdd, u"emu", u"flightless bird"},
                   {Change::kEdit, u"dog", u"loyal canine"}},
      .run =
          [](Session& s) {
            const bool open = s.ws.OpenWordBase();
            return Outcome{true, open && !s.ws.m_bModified, open};
          },
  });
  return out;
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultTest, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

// --- the fault layer itself ---------------------------------------------------------

TEST(FaultEnv, CountsAndFailsTheChosenCall) {
  test::ScratchDir dir;
  FaultEnv env;
  const std::string path = dir.File("f");
  ASSERT_TRUE(WriteWholeFile(&env, path, "abcdef").ok());
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.Open(path, OpenMode::kReadWrite, &f).ok());
  char buf[4];
  size_t got = 0;
  uint64_t pos = 0;
  env.FailCall(Call::kRead, 3);
  EXPECT_TRUE(f->Read(buf, 2, &got).ok());
  EXPECT_TRUE(f->ReadAt(0, buf, 2, &got).ok());
  EXPECT_TRUE(f->ReadAt(0, buf, 2, &got).IsIOError());
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(f->Read(buf, 2, &got).ok());
  EXPECT_TRUE(f->Tell(&pos).ok());
  EXPECT_TRUE(f->Seek(0).ok());
  EXPECT_TRUE(f->SeekEnd(&pos).ok());
  EXPECT_TRUE(f->SetLength(4).ok());
  EXPECT_TRUE(f->Sync().ok());
  EXPECT_TRUE(env.SyncDir(dir.path()).ok());
  f.reset();
  ASSERT_TRUE(env.Rename(path, path + "2").ok());
  ASSERT_TRUE(env.Remove(path + "2").ok());
  const test::CallCounts want = {2, 4, 1, 3, 1, 1, 1, 2};
  EXPECT_EQ(env.counts(), want);
  EXPECT_EQ(env.faults_injected(), 1);
}

TEST(FaultEnv, FailsFromTheChosenCallOnAndTearsWrites) {
  test::ScratchDir dir;
  FaultEnv env;
  env.set_tear(FaultEnv::Tear::kHalf);
  env.FailFrom(Call::kWrite, 2);
  std::unique_ptr<File> f;
  ASSERT_TRUE(env.Open(dir.File("f"), OpenMode::kCreateTruncate, &f).ok());
  EXPECT_TRUE(f->Write("abcd", 4).ok());
  EXPECT_TRUE(f->Write("efgh", 4).IsIOError());
  EXPECT_TRUE(f->Write("ijkl", 4).IsIOError());
  f.reset();
  EXPECT_EQ(test::ReadFile(dir.File("f")), "abcdefij");
  env.ClearFaults();
  EXPECT_TRUE(WriteWholeFile(&env, dir.File("g"), "x").ok());
}

TEST(FaultEnv, CrashStopsEveryLaterCall) {
  test::ScratchDir dir;
  FaultEnv env;
  env.CrashAt(Call::kRename, 1);
  ASSERT_TRUE(WriteWholeFile(&env, dir.File("f"), "x").ok());
  EXPECT_THROW(env.Rename(dir.File("f"), dir.File("g")), SimulatedCrash);
  EXPECT_THROW(env.Remove(dir.File("f")), SimulatedCrash);
  EXPECT_TRUE(Env::Default()->Exists(dir.File("f")));
}

TEST(FaultEnv, PowerLossKeepsOnlySyncedData) {
  test::ScratchDir dir;
  test::WriteFile(dir.File("old"), "durable");
  FaultEnv env;
  {
    std::unique_ptr<File> f;
    ASSERT_TRUE(env.Open(dir.File("old"), OpenMode::kReadWrite, &f).ok());
    uint64_t end = 0;
    ASSERT_TRUE(f->SeekEnd(&end).ok());
    ASSERT_TRUE(f->Write(" synced", 7).ok());
    ASSERT_TRUE(f->Sync().ok());
    ASSERT_TRUE(f->Write(" lost", 5).ok());
  }
  ASSERT_TRUE(WriteWholeFile(&env, dir.File("new"), "never synced").ok());
  ASSERT_TRUE(env.Rename(dir.File("new"), dir.File("renamed")).ok());
  env.DropUnsyncedData();
  EXPECT_EQ(test::ReadFile(dir.File("old")), "durable synced");
  EXPECT_EQ(test::ReadFile(dir.File("renamed")), "");
}

}  // namespace
}  // namespace lexara
