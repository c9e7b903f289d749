// Files of the data folder that are out of bounds: nested too deep, grown
// far past what this program writes. Each command that reads them runs in
// bounded memory, keeps the file as it is and says so once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "config/settings.h"
#include "test_util.h"

namespace lexara {
namespace {

using test::CliResult;
using test::RunCli;
using test::ScratchDir;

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

}  // namespace
}  // namespace lexara
