// Files of the data folder that are out of bounds: nested too deep, grown
// far past what this program writes. Each command that reads them runs in
// bounded memory, keeps the file as it is and says so once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "config/settings.h"
#include "peak_memory.h"
#include "test_util.h"

namespace lexara {
namespace {

using test::CliResult;
using test::RunCli;
using test::ScratchDir;

namespace fs = std::filesystem;

// What the grown side files add: far more than any command may hold.
constexpr uint64_t kGrowth = uint64_t{256} << 20;
// What a command on a small dictionary may reach at its peak. The address
// sanitizer's shadow memory and quarantine dwarf it: there only the
// answers are checked.
constexpr long kCeilingKib = 160 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

// lexara-cli in a process of its own, with its output and peak memory.
struct Measured {
  test::ChildRun run;
  std::string out, err;
};
Measured MeasureCli(const ScratchDir& data, const std::vector<std::string>& args) {
  ScratchDir io;
  std::vector<std::string> argv = {LEXARA_CLI_PATH, "--data-dir", data.path()};
  argv.insert(argv.end(), args.begin(), args.end());
  Measured m;
  m.run = test::RunProgram(argv, io.File("out"), io.File("err"));
  m.out = test::ReadFile(io.File("out"));
  m.err = test::ReadFile(io.File("err"));
  return m;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BoundedInputs, SettingsNestedTooDeepAreDamagedNotACrash) {
  ScratchDir dir, src;
  ASSERT_EQ(RunCli(dir, {"new", "Fr"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"--dict", "Fr", "add", "maison", "house"}).status, 0);
  const std::string deep = "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  test::WriteFile(dir.File(kSettingsFileName), deep);
  test::WriteFile(dir.File("Fr.MISSED"), "{\"words\": [{\"time\": 1, \"word\": \"zzq\"}]}");
  test::WriteFile(src.File("t.tab"), "chat\tcat\n");
  const std::vector<std::vector<std::string>> commands = {
      {"--dict", "Fr", "lookup", "zzq"},
      {"--dict", "Fr", "lookup", "--all", "zzq"},
      {"--dict", "Fr", "misses"},
      {"import", "tab", src.File("t.tab"), "Tab"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[2]);
    const CliResult r = RunCli(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, kSettingsFileName), 1u) << r.err;
    EXPECT_EQ(test::ReadFile(dir.File(kSettingsFileName)), deep);
  }
}

// The journal is read from its end a record at a time: a run of bytes
// without a line feed, at its end (a sparse tail) or between records, is
// passed over, and the records on both sides are listed and restored.
TEST(BoundedInputs, AJournalIsReadARecordAtATime) {
  ScratchDir dir;
  ASSERT_EQ(RunCli(dir, {"new", "Zoo"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"add", "cat", "feline"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"add", "dog", "canine"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"edit", "1", "cat", "small feline"}).status, 0);
  const std::string journal = dir.File("Zoo.JOURNAL");
  const std::string older = test::ReadFile(journal);
  ASSERT_FALSE(older.empty());
  // A hole of zeros after the first record, then the second one.
  fs::resize_file(journal, older.size() + kGrowth);
  ASSERT_EQ(RunCli(dir, {"edit", "2", "dog", "big canine"}).status, 0);
  ASSERT_GT(fs::file_size(journal), kGrowth);
  fs::resize_file(journal, fs::file_size(journal) + kGrowth);  // and a sparse tail
  const std::string before = test::ReadFile(dir.File("Zoo.DIC"));

  Measured m = MeasureCli(dir, {"journal"});
  ASSERT_EQ(m.run.status, 0) << m.err;
  if (kMeasuresMemory) {
    EXPECT_LT(m.run.peak_kib, kCeilingKib);
  }
  const std::vector<nlohmann::json> records = test::JsonLines(m.out);
  ASSERT_EQ(records.size(), 2u) << m.out;
  EXPECT_EQ(records[0]["text"], "canine");
  EXPECT_EQ(records[1]["text"], "feline");
  EXPECT_EQ(test::ReadFile(dir.File("Zoo.DIC")), before);

  m = MeasureCli(dir, {"restore", "2"});
  ASSERT_EQ(m.run.status, 0) << m.err;
  if (kMeasuresMemory) {
    EXPECT_LT(m.run.peak_kib, kCeilingKib);
  }
  EXPECT_EQ(test::JsonLines(RunCli(dir, {"lookup", "cat"}).out)[0]["entry"], "feline");
  EXPECT_EQ(MeasureCli(dir, {"restore", "4"}).run.status, 2);
}

// A suggestion index grown past what its records can hold is damaged
// before any of it is mapped: the lookup suggests from the word base.
TEST(BoundedInputs, ASuggestionIndexOutOfBoundsIsNeverMapped) {
  ScratchDir dir;
  ASSERT_EQ(RunCli(dir, {"new", "Zoo"}).status, 0);
  for (const char* w : {"walk", "wall", "want", "word"})
    ASSERT_EQ(RunCli(dir, {"add", w, "x"}).status, 0);
  ASSERT_EQ(RunCli(dir, {"reindex"}).status, 0);
  const std::string sug = dir.File("Zoo.SUG");
  ASSERT_TRUE(fs::exists(sug));
  fs::resize_file(sug, fs::file_size(sug) + kGrowth);
  const Measured m = MeasureCli(dir, {"lookup", "wlak"});
  ASSERT_EQ(m.run.status, 0) << m.err;
  if (kMeasuresMemory) {
    EXPECT_LT(m.run.peak_kib, kCeilingKib);
  }
  const std::vector<nlohmann::json> lines = test::JsonLines(m.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].dump().find("walk"), std::string::npos) << m.out;
}

}  // namespace
}  // namespace lexara
