// What lexara-cli's commands leave in the data folder, and outside it: the
// commands that only read make and change nothing, readers run side by
// side, and no command writes through a link it meets in the folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "cli_runner.h"
#include "config/config_file.h"
#include "test_util.h"

namespace lexara {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::ReadFile;
using test::RunCli;
using test::ScratchDir;
using test::WriteFile;

// Every entry under folder (links as links, not what they lead to) with its
// bytes; a link shows as "-> target".
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    files[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : ReadFile(e.path());
  }
  return files;
}

// Two dictionaries, D (current) and E, each with its files as a writing
// command leaves them.
void MakeFolder(const ScratchDir& dir) {
  AppConfig cfg = test::OneDictConfig(u"D");
  cfg.m_arrDicts.emplace_back(u"E");
  ASSERT_TRUE(WriteConfig(Env::Default(), dir.path(), cfg));
  WriteFile(
      dir.File("D.DIC"),
      test::Utf16Lines({u"a@a", u"abc@letters", u"apple@fruit", u"mango@fruit", u"z@z"}, u"\r\n"));
  WriteFile(dir.File("E.DIC"), test::Utf16Lines({u"a@a", u"z@z"}, u"\r\n"));
  const CliResult r = RunCli(dir, {"reindex"});
  ASSERT_EQ(r.status, 0) << r.err;
}

const std::vector<std::vector<std::string>>& ReadingCommands() {
  static const std::vector<std::vector<std::string>> commands = {
      {"lookup", "abc"},
      {"lookup", "zzq"},
      {"lookup", "--all", "abc"},
      {"list"},
      {"count"},
      {"render", "abc"},
      {"grep", "fruit"},
      {"journal"},
      {"misses"},
      {"config"},
      {"import", "--formats"},
      {"--help"},
      {"lookup", "--help"},
  };
  return commands;
}

// The commands that only read create nothing, in a missing folder, in an
// empty one and beside a damaged configuration, which stays byte for byte.
TEST(CliFolder, ReadingCommandsMakeAndChangeNothing) {
  ScratchDir parent, empty, damaged;
  MakeFolder(damaged);
  // The record count claims one more than there are: damage, mended only
  // in memory.
  std::string cfg = ReadFile(damaged.File(kConfigFileName));
  cfg[0] = 3;
  WriteFile(damaged.File(kConfigFileName), cfg);
  fs::remove(damaged.File("LEXARA.lock"));
  const std::string missing = parent.File("missing");
  const auto damaged_before = Snapshot(damaged.path());
  for (const auto& args : ReadingCommands()) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    RunCli(missing, args);
    EXPECT_FALSE(fs::exists(missing));
    RunCli(empty, args);
    EXPECT_TRUE(fs::is_empty(empty.path()));
    const CliResult r = RunCli(damaged, args);
    EXPECT_EQ(Snapshot(damaged.path()), damaged_before);
    if (args[0] == "lookup" && args.size() == 2 && args[1] == "abc") {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("\"letters\""), std::string::npos) << r.out;
    }
  }
  // A command that changes only the dictionary leaves the file as well; one
  // that changes the configuration writes the mended one.
  CliResult r = RunCli(damaged, {"add", "bean", "beans"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(damaged.File(kConfigFileName)), cfg);
  r = RunCli(damaged, {"use", "E"});
  ASSERT_EQ(r.status, 0) << r.err;
  AppConfig read;
  ASSERT_EQ(LoadConfig(Env::Default(), damaged.path(), &read), ConfigLoad::kRead);
  ASSERT_EQ(read.m_arrDicts.size(), 6u);  // D, E and the four defaults
  EXPECT_EQ(read.CurrentDict().m_strName, u"E");
}

// Readers share the folder: forty lookups at once all answer.
TEST(CliFolder, ParallelReadersNeverRefuseEachOther) {
  ScratchDir dir, io;
  MakeFolder(dir);
  ASSERT_TRUE(fs::exists(dir.File("LEXARA.lock")));
  std::string script = "for i in $(seq 40); do (" + test::ShellQuote(LEXARA_CLI_PATH) +
                       " --data-dir " + test::ShellQuote(dir.path()) +
                       " lookup abc >/dev/null 2>&1; echo $? >" + test::ShellQuote(io.path()) +
                       "rc.$i) & done; wait";
  ASSERT_EQ(std::system(script.c_str()), 0);
  int answered = 0;
  for (int i = 1; i <= 40; ++i) answered += ReadFile(io.File("rc." + std::to_string(i))) == "0\n";
  EXPECT_EQ(answered, 40);
}

// A link planted at any name of the folder, before any command: what it
// leads to outside is never written (a file stays as it was, a missing one
// stays missing).
TEST(CliFolder, NoCommandWritesThroughALink) {
  ScratchDir source_dir;
  const std::string source = source_dir.File("src.tab");
  WriteFile(source, "kiwi\tfruit\nplum\tfruit\n");
  const std::vector<std::string> names = {
      "Lexara.cfg", "Lexara.cfg.part", "Lexara.json", "Lexara.json.part", "LEXARA.lock",
      "TEMP.SUG",   "D.SUG",           "D.JOURNAL",   "D.MISSED",         "D.MISSED.part",
      "D.EDITS",    "D.DAT",           "TEMP.DAT",    "TEMP1.DAT",        "TEMP.DIC",
      "New.DIC",    "New.DAT",         "Imp.DIC",     "Imp.DAT",          "Imp.JOURNAL"};
  std::vector<std::vector<std::string>> commands = ReadingCommands();
  for (const std::vector<std::string>& c :
       std::vector<std::vector<std::string>>{{"reindex"},
                                             {"add", "bean", "beans"},
                                             {"edit", "2", "apple", "red fruit"},
                                             {"delete", "3"},
                                             {"misses", "--clear"},
                                             {"use", "E"},
                                             {"new", "New"},
                                             {"import", "tab", source, "Imp"},
                                             {"batch"}})
    commands.push_back(c);

  struct Case {
    std::string name;
    bool dangling;
  };
  std::vector<Case> cases;
  for (const std::string& name : names)
    for (bool dangling : {false, true}) cases.push_back({name, dangling});

  ScratchDir model;
  MakeFolder(model);
  fs::remove(model.File("D.SUG"));  // so that the reindex writes one
  ASSERT_EQ(RunCli(model, {"count"}).out, "5\n");
  // The cases are independent; a few run at a time.
  std::vector<std::string> failures(cases.size());
  auto run_case = [&](size_t k) {
    const Case& c = cases[k];
    for (const auto& args : commands) {
      ScratchDir dir, outside;
      fs::copy(model.path(), dir.path(), fs::copy_options::recursive);
      const std::string victim = outside.File("victim");
      // A file that stood at the name (the configuration) is what the
      // victim holds, so that commands get as far as writing it.
      const std::string bytes =
          fs::exists(dir.File(c.name)) ? ReadFile(dir.File(c.name)) : "precious";
      fs::remove(dir.File(c.name));
      if (!c.dangling) WriteFile(victim, bytes);
      fs::create_symlink(victim, dir.File(c.name));
      const CliResult r = RunCli(dir, args, "add\tpear\tfruit\ndelete\t1\n");
      const bool kept = c.dangling ? !fs::exists(victim) && !fs::is_symlink(victim)
                                   : fs::exists(victim) && ReadFile(victim) == bytes;
      if (!kept) {
        std::string line;
        for (const auto& a : args) line += " " + a;
        failures[k] += c.name + (c.dangling ? " (dangling)" : "") + ":" + line + ": " + r.err;
      }
      // Nothing else appeared outside either.
      if (Snapshot(outside.path()).size() != (c.dangling ? 0u : 1u))
        failures[k] += c.name + ": a file was made outside\n";
    }
  };
  std::vector<std::thread> workers;
  constexpr size_t kWorkers = 4;
  for (size_t w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (size_t k = w; k < cases.size(); k += kWorkers) run_case(k);
    });
  for (std::thread& t : workers) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

}  // namespace
}  // namespace lexara
