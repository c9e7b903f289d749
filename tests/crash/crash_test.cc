// The crash driver killed with SIGKILL at random moments of its work. After
// every kill the dictionary is opened as the next start of the program opens
// it: every entry it held before must be there with its text, and whatever
// the driver had finished before the kill must be there too.
//
// LEXARA_CRASH_SEED and LEXARA_CRASH_RUNS change the seed of the delays and
// the number of kills.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/config_file.h"
#include "crash_plan.h"
#include "test_util.h"
#include "wordbase/entry_line.h"
#include "wordbase/journal.h"
#include "wordbase/word_string.h"

namespace lexara::crash {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr uint32_t kDefaultSeed = 20261218;
constexpr int kDefaultRuns = 40;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

struct DriverRun {
  bool killed = false;
  int exit_code = -1;  // when it ended by itself
  Seconds took{};
  std::string steps;  // what it reported done, one step a line
  bool Reached(const std::string& step) const {
    return ("\n" + steps).find("\n" + step + "\n") != std::string::npos;
  }
};

// Runs the driver on the dictionary in dir, its steps written to log; kills
// it after kill_after unless it ends before.
DriverRun RunDriver(const std::string& dir, const std::string& log,
                    std::optional<Seconds> kill_after) {
  DriverRun run;
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
    ::execl(LEXARA_CRASH_DRIVER, "lexara_crash_driver", dir.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return run;
  }
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, kill_after ? WNOHANG : 0);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return run;
    }
    if (kill_after && Clock::now() - start >= *kill_after) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    const timespec pause{0, 100000};  // 0.1 ms
    ::nanosleep(&pause, nullptr);
  }
  run.took = Clock::now() - start;
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.steps = test::ReadFile(log);
  return run;
}

// What each headword may hold after a run: the allowed texts, and whether it
// must be there (or must be gone: no texts).
struct Allowed {
  bool required = true;
  std::vector<std::u16string> texts;
};
using Expectation = std::map<std::u16string, Allowed>;

// Built from the steps the driver finished before it died.
Expectation Expected(const DriverRun& run) {
  const bool updated = run.Reached(kUpdated), saved = run.Reached(kSaved);
  Expectation e;
  for (const auto& [w, t] : FixtureEntries()) e[w] = {true, {t}};
  for (int i = 0; i < kUpdateNew; ++i) e[UpdateWord(i)] = {updated, {UpdateText(UpdateWord(i))}};
  for (int i = 0; i < kStoredAdds; ++i)
    e[AddedWord(i)] = {run.Reached(AddedStep(i)), {UpdateText(AddedWord(i))}};
  for (int i = 0; i < kEdits; ++i) {
    const std::u16string w = EditedWord(i);
    // Stored edits survive a kill: the next open takes the newest line.
    if (run.Reached(EditedStep(i)))
      e[w].texts = {EditedText(w)};
    else
      e[w].texts.push_back(EditedText(w));
  }
  // A deletion lasts only once it is saved.
  e[DeletedWord()] = {false, saved ? std::vector<std::u16string>{} : e[DeletedWord()].texts};
  // An undone edit or add is gone once the undo is done; the next open
  // rebuilds the state of the last finished step.
  if (!run.Reached(kUndoneEdit)) e[UndoneEditWord()].texts.push_back(UndoneText(UndoneEditWord()));
  e[UndoneAddWord()] = {false, {}};
  if (!run.Reached(kUndoneAdd)) e[UndoneAddWord()].texts = {UndoneText(UndoneAddWord())};
  return e;
}

// Opens the dictionary as the next start does and checks it. Empty when
// nothing is wrong.
// killed: the driver was killed, and the one line it was appending may have
// been cut short. No byte is ever cut off an entry file, so that line stays
// as an entry of its own (a start of a line the driver writes), beside the
// entry it would have replaced.
std::string Verify(const std::string& dir, const Expectation& e, bool killed, bool saved) {
  AppConfig cfg = test::OneDictConfig(kDictName);
  test::RecordingPrompts prompts;
  CWordString ws(Env::Default(), dir, &cfg, NullProgress(), &prompts);
  if (!ws.OpenWordBase()) return "the dictionary does not open\n";
  std::string out;
  if (ws.m_bModified) out += "the recovery did not save\n";
  EntryReader reader(ws);
  std::vector<std::u16string> raw, lines;
  for (uint64_t i = 0, n = reader.Count(); i < n; ++i) {
    raw.push_back(reader.Line(i));
    lines.push_back(TrimEnd(raw.back()));
  }
  std::vector<std::u16string> whole_lines;
  for (const auto& [head, allowed] : e)
    for (const auto& text : allowed.texts) whole_lines.push_back(head + u"@" + text);
  auto cut_short = [&](const std::u16string& line) {
    const std::u16string head = GetHeadword(line);
    const std::u16string start =
        head.empty() ? GetEntryText(line) : head + u"@" + GetEntryText(line);
    for (const auto& w : whole_lines)
      if (w.size() > start.size() && w.starts_with(start)) return true;
    return false;
  };
  std::map<std::u16string, std::u16string> found;
  std::optional<std::u16string> torn_head;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string head = GetHeadword(lines[i]), text = GetEntryText(lines[i]);
    if (killed && !torn_head && cut_short(lines[i])) {
      torn_head = head;
      continue;
    }
    auto it = e.find(head);
    if (it == e.end()) {
      out += "unexpected entry " + U8(lines[i]) + "\n";
    } else if (std::find(it->second.texts.begin(), it->second.texts.end(), text) ==
               it->second.texts.end()) {
      out += U8(head) + " holds \"" + U8(text) + "\"\n";
    }
    if (i > 0 && head <= GetHeadword(lines[i - 1]) && !(torn_head && *torn_head == head))
      out += U8(head) + " is out of order\n";
    found[head] = text;
  }
  for (const auto& [head, allowed] : e) {
    if (!allowed.required) continue;
    std::u16string text;
    bool exact = false;
    ws.FindWordIn(reader, head, &text, &exact);
    if (!found.contains(head))
      out += U8(head) + " is missing\n";
    else if ((!exact || text != found[head]) && !(torn_head && *torn_head == head))
      out += U8(head) + " is not found by FindWord\n";
  }
  // Every entry of the fixture is in the dictionary as it was, or in the
  // journal: a save writes what it drops there before the new file takes
  // the old one's place.
  std::vector<JournalRecord> journal;
  if (!ws.ReadJournalRecords(&journal).ok()) out += "the journal cannot be read\n";
  std::set<std::u16string> kept(lines.begin(), lines.end());
  for (const JournalRecord& r : journal) kept.insert(r.line);
  for (const auto& [w, t] : FixtureEntries())
    if (!kept.contains(w + u"@" + t)) out += U8(w) + "@" + U8(t) + " is lost\n";
  if (saved)
    for (const JournalRecord& r : journal)
      if (GetHeadword(r.line) == UndoneEditWord() || GetHeadword(r.line) == UndoneAddWord())
        out += "the journal holds the undone " + U8(r.line) + "\n";
  // The entry file holds exactly the indexed lines, each ending in a line feed.
  const std::string bytes = test::ReadFile(dir + U8(kDictName) + ".DIC");
  std::u16string file(bytes.size() / 2, u'\0');
  std::memcpy(file.data(), bytes.data(), file.size() * 2);
  std::u16string indexed;
  for (const auto& l : raw) indexed += l + u"\n";
  if (bytes.size() % 2 != 0 || file != indexed)
    out += "the entry file does not hold exactly the indexed lines\n";
  return out;
}

std::string FirstLines(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? text : text.substr(0, at) + "...\n";
}

// The dictionary before the driver: the fixture saved and opened once.
class CrashTest : public testing::Test {
 protected:
  void SetUp() override {
    fixture_ = root_.path() + "fixture/";
    fs::create_directory(fixture_);
    std::vector<std::u16string> lines;
    for (const auto& [w, t] : FixtureEntries()) lines.push_back(w + u"@" + t);
    test::WriteFile(fixture_ + U8(kDictName) + ".DIC", test::Utf16Lines(lines, u"\r\n"));
    AppConfig cfg = test::OneDictConfig(kDictName);
    CWordString ws(Env::Default(), fixture_, &cfg);
    ASSERT_TRUE(ws.OpenWordBase());
    ASSERT_EQ(ws.GetWordCount(), static_cast<uint64_t>(kFixtureEntries));
  }

  // A fresh copy of the fixture, file times and all.
  std::string CopyFixture(const std::string& name) {
    const std::string dir = root_.path() + name + "/";
    fs::create_directory(dir);
    for (const auto& f : fs::directory_iterator(fixture_)) {
      const fs::path to = dir / f.path().filename();
      fs::copy_file(f.path(), to);
      fs::last_write_time(to, fs::last_write_time(f.path()));
    }
    return dir;
  }

  test::ScratchDir root_;
  std::string fixture_;
};

TEST_F(CrashTest, KilledAnywhereTheDictionaryKeepsEveryEntry) {
  // A whole run first: it must do all it does, and gives the span of the kills.
  const std::string whole = CopyFixture("whole");
  const DriverRun full = RunDriver(whole, root_.path() + "whole.txt", std::nullopt);
  ASSERT_EQ(full.exit_code, 0) << "the driver fails on its own; its steps:\n" << full.steps;
  ASSERT_TRUE(full.Reached(kSaved));
  const std::string problems = Verify(whole, Expected(full), false, true);
  ASSERT_TRUE(problems.empty()) << "after a whole run:\n" << FirstLines(problems, 20);
  fs::remove_all(whole);

  const uint32_t seed = static_cast<uint32_t>(EnvInt("LEXARA_CRASH_SEED", kDefaultSeed));
  const int runs = EnvInt("LEXARA_CRASH_RUNS", kDefaultRuns);
  // Run r dies at a random moment of the r-th of `runs` equal spans of the
  // whole run, so that every part of the work sees its kills.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string delays;
  int failing = 0;
  std::map<std::string, int> last_steps;  // how far the killed runs got
  for (int r = 0; r < runs; ++r) {
    const std::string dir = CopyFixture("run" + std::to_string(r));
    const Seconds after(full.took.count() * (r + unit(random)) / runs);
    const DriverRun run = RunDriver(dir, root_.path() + "run.txt", after);
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", after.count() * 1000);
    delays += std::string(delays.empty() ? "" : ", ") + ms;
    if (!run.killed && run.exit_code != 0) {
      ADD_FAILURE() << "run " << r << ": the driver failed on its own, exit " << run.exit_code;
      continue;
    }
    const size_t cut = run.steps.rfind('\n', run.steps.size() >= 2 ? run.steps.size() - 2 : 0);
    ++last_steps[run.steps.empty() ? "nothing"
                                   : run.steps.substr(cut == std::string::npos ? 0 : cut + 1)];
    const std::string p = Verify(dir, Expected(run), run.killed, run.Reached(kSaved));
    if (!p.empty() && ++failing <= 3) {
      std::string steps = run.steps;
      for (char& c : steps) c = c == '\n' ? ' ' : c;
      ADD_FAILURE() << "seed " << seed << ", run " << r << ", killed after " << ms << " ms ("
                    << (run.killed ? "killed" : "ended") << "; steps done: " << steps << ")\n"
                    << FirstLines(p, 20) << "delays so far (ms): " << delays;
    }
    fs::remove_all(dir);
  }
  std::string spread;
  for (auto& [step, n] : last_steps) {
    std::string name = step;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    spread += " " + name + " " + std::to_string(n);
  }
  std::printf("whole run %.0f ms; last step done before the kill:%s\n", full.took.count() * 1000,
              spread.c_str());
  EXPECT_EQ(failing, 0) << "seed " << seed << ", the driver's whole run took "
                        << full.took.count() * 1000 << " ms; delays (ms): " << delays;
}

}  // namespace
}  // namespace lexara::crash
